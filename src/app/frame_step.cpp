// The frame step and its native driver. Headless, the virtual clock moves 16 ms before each scene
// call, so every call is a frame and no wait is ever needed. Paced by the display, the driver calls
// the scene only when the pacer says a frame is due, and between those lets window events through.
#include "app/frame_step.h"

#include <algorithm>

#include "app/app.h"
#include "app/harness.h"
#include "app/harness_options.h"
#include "gfx/window_info.h"
#include "platform/clock.h"
#include "platform/video.h"
#include "platform/window.h"
#include "state/scene.h"

namespace {
PacingMode gPacing = PacingMode::kTimer;
}  // namespace

void SetFramePacing(PacingMode mode) {
    gPacing = mode;
}

FrameStepResult FrameStep(StepPace pace) {
    int32_t exitCode = 0;
    WindowEvent ev;
    while (PollWindowEvent(&ev)) {
        if (WindowProc(ev, &exitCode)) return FrameStepResult{true, exitCode, 0, false};
    }
    if (WindowInfo.active == 0 || CurrentScene == nullptr) {
        if (WindowInfo.active != 0) ShutdownScene(WindowInfo.window);  // no scene left: end in order
        return FrameStepResult{false, 0, -1, false};
    }
    if (HarnessOptions.ticks >= 0 && static_cast<int64_t>(SceneCallCount) >= HarnessOptions.ticks) {
        ShutdownScene(WindowInfo.window);
        return FrameStepResult{false, 0, 0, false};
    }
    if (pace == StepPace::kEventsOnly) return FrameStepResult{false, 0, 0, true};
    AdvanceVirtualClock(kFrameMs);
    HarnessBeforeScene(SceneCallCount);
    ResetFrameGates();
    SetFrameGatesPass(pace == StepPace::kFrameDue);
    CurrentScene(WindowInfo.window);
    SetFrameGatesPass(false);
    uint32_t call = SceneCallCount++;
    HarnessAfterScene(call);
    uint32_t due = 0;
    if (!EarliestFrameGate(&due)) return FrameStepResult{false, 0, 0, false};
    const int32_t wait = static_cast<int32_t>(due - ClockMs());
    return FrameStepResult{false, 0, wait > 0 ? wait : 0, true};
}

namespace {
// The wait of a step as the gate asked it. A wait that nothing can ever end (no window system) would
// hang: end in order instead.
void WaitAsAsked(const FrameStepResult& step) {
    if (step.waitMs != 0 && !WaitForWindowEvent(step.waitMs) && step.waitMs < 0)
        ShutdownScene(WindowInfo.window);
}
}  // namespace

int32_t RunFrameLoop() {
    if (gPacing == PacingMode::kTimer) {
        for (;;) {
            const FrameStepResult step = FrameStep();
            if (step.quit) return step.exitCode;
            WaitAsAsked(step);
        }
    }
    VideoPresentTiming seen = VideoTiming();
    FramePacer pacer(gPacing, seen.refreshHz);
    StepPace pace = StepPace::kFrameDue;
    for (;;) {
        if (pace == StepPace::kFrameDue && !pacer.UsesTimer()) pacer.FrameStarted(ClockUs());
        const FrameStepResult step = FrameStep(pacer.UsesTimer() ? StepPace::kGate : pace);
        if (step.quit) return step.exitCode;
        const VideoPresentTiming timing = VideoTiming();
        if (timing.opens != seen.opens) {
            // A new renderer (a switch to or from full screen) may sit on another display.
            pacer = FramePacer(gPacing, timing.refreshHz);
        } else if (timing.presents != seen.presents) {
            pacer.Presented(timing.presentedUs);
        }
        seen = timing;
        if (pacer.UsesTimer() || step.waitMs < 0) {
            WaitAsAsked(step);
            pace = StepPace::kFrameDue;
            continue;
        }
        // A scene without a gate (the start-up load) runs on at once, as under the timer.
        if (step.gated || pace == StepPace::kEventsOnly) {
            const uint64_t due = pacer.NextFrameUs();
            const uint64_t now = ClockUs();
            if (due > now) {
                const uint64_t waitUs = due - now;
                WaitForWindowEvent(static_cast<int32_t>(std::min<uint64_t>((waitUs + 999) / 1000, 1000)));
            }
            pace = ClockUs() >= due ? StepPace::kFrameDue : StepPace::kEventsOnly;
        } else {
            pace = StepPace::kFrameDue;
        }
    }
}
