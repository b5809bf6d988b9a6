// The main loop as one step a turn: the program's whole life between start-up and teardown is a
// driver calling FrameStep. The native driver below waits between steps for the next event or the
// next due frame, so an idle program uses no CPU; a browser page calls the same step from its
// animation frames, and headless and timedemo runs drive it without waiting (their clock is virtual).
// Where a display paces, the native driver times the scene calls to its refresh (state/pacing.h).
#pragma once
#include <cstdint>

#include "state/pacing.h"

// Who decides whether this step's scene call is a frame.
enum class StepPace : uint8_t {
    kGate,        // the scene's own 16 ms gate (headless, timedemo, the browser, timer pacing)
    kFrameDue,    // the display pacing timed this call: the gates pass
    kEventsOnly,  // the display's next frame is not due: window events only, no scene call
};

struct FrameStepResult {
    bool quit;  // the program is to end, with exitCode
    int32_t exitCode;
    // How long the driver may wait for an event before the next step: 0 none, > 0 until the earliest
    // frame gate is due, -1 until an event comes (minimised, or no scene left).
    int32_t waitMs;
    bool gated;  // the scene asked a frame gate
};

// One turn: every pending window event to the window procedure, then, while the window is active,
// one call of the current scene (with the harness's duties around it). Never blocks.
FrameStepResult FrameStep(StepPace pace = StepPace::kGate);

// Called once at start-up from the window settings: whether the native driver paces by the display
// (kDisplay, where presents wait for it) or by the gate alone. Headless and harness runs keep kTimer.
void SetFramePacing(PacingMode mode);

// The native driver: steps until the quit, waiting between steps as each step asks. Returns the exit
// code.
int32_t RunFrameLoop();
