// The frame step and its native driver. Headless, the virtual clock moves 16 ms before each scene
// call, so every call is a frame and no wait is ever needed.
#include "app/frame_step.h"

#include "app/app.h"
#include "app/harness.h"
#include "app/harness_options.h"
#include "gfx/window_info.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "state/scene.h"

FrameStepResult FrameStep() {
    int32_t exitCode = 0;
    WindowEvent ev;
    while (PollWindowEvent(&ev)) {
        if (WindowProc(ev, &exitCode)) return FrameStepResult{true, exitCode, 0};
    }
    if (WindowInfo.active == 0 || CurrentScene == nullptr) {
        if (WindowInfo.active != 0) ShutdownScene(WindowInfo.window);  // no scene left: end in order
        return FrameStepResult{false, 0, -1};
    }
    if (HarnessOptions.ticks >= 0 && static_cast<int64_t>(SceneCallCount) >= HarnessOptions.ticks) {
        ShutdownScene(WindowInfo.window);
        return FrameStepResult{false, 0, 0};
    }
    AdvanceVirtualClock(kFrameMs);
    HarnessBeforeScene(SceneCallCount);
    ResetFrameGates();
    CurrentScene(WindowInfo.window);
    uint32_t call = SceneCallCount++;
    HarnessAfterScene(call);
    uint32_t due = 0;
    if (!EarliestFrameGate(&due)) return FrameStepResult{false, 0, 0};
    const int32_t wait = static_cast<int32_t>(due - ClockMs());
    return FrameStepResult{false, 0, wait > 0 ? wait : 0};
}

int32_t RunFrameLoop() {
    for (;;) {
        const FrameStepResult step = FrameStep();
        if (step.quit) return step.exitCode;
        // A wait that nothing can ever end (no window system) would hang: end in order instead.
        if (step.waitMs != 0 && !WaitForWindowEvent(step.waitMs) && step.waitMs < 0)
            ShutdownScene(WindowInfo.window);
    }
}
