// Window settings: the file, the command line and the desktop's work area meet here.
#include "app/window_setup.h"

#include "app/frame_step.h"
#include "app/harness_options.h"
#include "app/user_config.h"
#include "gfx/display.h"
#include "platform/video.h"
#include "platform/window.h"
#include "play/game_frame.h"

int32_t ChooseWindowScale(int32_t workWidth, int32_t workHeight) {
    int32_t scale = 1;
    // 64-bit: work areas are whatever the desktop reports.
    while (scale < kMaxWindowScale && int64_t{kVideoWidth} * (scale + 1) * 100 <= int64_t{workWidth} * 85 &&
           int64_t{kVideoHeight} * (scale + 1) * 100 <= int64_t{workHeight} * 85) {
        ++scale;
    }
    return scale;
}

void ApplyWindowSettings() {
    WindowScale = 1;
    VideoSetStretch(false);
    PauseOnFocusLoss = false;
    VideoSetVsync(false);
    SetFramePacing(PacingMode::kTimer);
    // A run without a window has no presentation choices to read or keep.
    if (HarnessOptions.headless) return;
    UserConfigRec config;
    if (ReadUserConfig(kUserConfigFile, &config) == 0) WriteUserConfig(kUserConfigFile, config);
    int32_t scale = HarnessOptions.scale > 0 ? HarnessOptions.scale : config.scale;
    if (scale <= 0) {
        int32_t w = 0, h = 0;
        scale = GetDesktopWorkArea(&w, &h) ? ChooseWindowScale(w, h) : 1;
    }
    WindowScale = scale;
    VideoSetStretch(HarnessOptions.stretch || config.stretch != 0);
    PauseOnFocusLoss = config.pauseOnFocusLoss != 0;
    // Scripted and measured runs keep today's timing: their scene calls must mean what they always did.
    const HarnessOptionsRec& h = HarnessOptions;
    const bool harnessRun = !h.keysFile.empty() || !h.joyFile.empty() || h.ticks >= 0 || !h.shots.empty() ||
                            !h.traceFile.empty() || !h.timedemoFile.empty() || !h.audioLogFile.empty();
    const bool vsync = config.vsync != 0 && !harnessRun;
    VideoSetVsync(vsync);
    SetFramePacing(vsync ? config.pacing : PacingMode::kTimer);
}
