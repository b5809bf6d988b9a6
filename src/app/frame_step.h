// The main loop as one step a turn: the program's whole life between start-up and teardown is a
// driver calling FrameStep. The native driver below waits between steps for the next event or the
// next due frame, so an idle program uses no CPU; a browser page calls the same step from its
// animation frames, and headless and timedemo runs drive it without waiting (their clock is virtual).
#pragma once
#include <cstdint>

struct FrameStepResult {
    bool quit;         // the program is to end, with exitCode
    int32_t exitCode;
    // How long the driver may wait for an event before the next step: 0 none, > 0 until the earliest
    // frame gate is due, -1 until an event comes (minimised, or no scene left).
    int32_t waitMs;
};

// One turn: every pending window event to the window procedure, then, while the window is active,
// one call of the current scene (with the harness's duties around it). Never blocks.
FrameStepResult FrameStep();

// The native driver: steps until the quit, waiting between steps as each step asks. Returns the exit
// code.
int32_t RunFrameLoop();
