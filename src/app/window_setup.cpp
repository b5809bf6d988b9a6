// Window settings: the file, the command line and the desktop's work area meet here.
#include "app/window_setup.h"

#include <cstdio>

#include "app/frame_step.h"
#include "app/harness_options.h"
#include "app/user_config.h"
#include "gfx/display.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/message_box.h"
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

int32_t FitWindowScale(int32_t wanted, int32_t workWidth, int32_t workHeight, std::string* note) {
    const int32_t fits = ChooseWindowScale(workWidth, workHeight);
    if (wanted <= 0) return fits;
    if (wanted <= fits) return wanted;
    if (note != nullptr) {
        *note = "zelvane: scale " + std::to_string(wanted) + " does not fit the " +
                std::to_string(workWidth) + "x" + std::to_string(workHeight) + " desktop; using " +
                std::to_string(fits);
    }
    return fits;
}

void ApplyKeyChoices(const char* file, const UserConfigRec& config, std::vector<std::string>* problems) {
    for (size_t i = 0; i < kUserKeyCount; ++i) {
        const UserKeyChoice& choice = config.keys[i];
        if (choice.name.empty() || KeyboardSetBinding(kUserKeyActions[i].dik, choice.name.c_str())) continue;
        if (problems == nullptr) continue;
        problems->push_back(std::string(file) + ":" + std::to_string(choice.line) + ": " +
                            kUserKeyActions[i].setting + ": no key is called '" + choice.name + "'; " +
                            kUserKeyActions[i].defaultName + " kept");
    }
}

std::string UserConfigPath = kUserConfigFile;

void ApplyWindowSettings() {
    WindowScale = 1;
    VideoSetScaling(VideoScaling::kInteger);
    PauseOnFocusLoss = false;
    VideoSetVsync(false);
    // Only a frame dump reads the kept picture, and only when the frame buffer cannot be read.
    VideoSetKeepPicture(!HarnessOptions.shots.empty());
    SetFramePacing(PacingMode::kTimer);
    // A run without a window has no presentation choices to read or keep.
    if (HarnessOptions.headless) return;
    UserConfigRec config;
    ReadOrCreateUserConfig(UserConfigPath.c_str(), &config);
    const int32_t wanted = HarnessOptions.scale > 0 ? HarnessOptions.scale : config.scale;
    int32_t w = 0, h = 0;
    int32_t scale = wanted > 0 ? wanted : 1;
    // Without a work area there is nothing to fit: a wanted scale stands as given.
    if (GetDesktopWorkArea(&w, &h)) {
        std::string note;
        scale = FitWindowScale(wanted, w, h, &note);
        if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
    }
    WindowScale = scale;
    VideoSetScaling(HarnessOptions.stretch ? VideoScaling::kStretch : config.scaling);
    std::vector<std::string> problems;
    ApplyKeyChoices(UserConfigPath.c_str(), config, &problems);
    for (const std::string& p : problems) std::fprintf(stderr, "%s\n", ValidUtf8(p).c_str());
    // Before input start-up opens the pad, so that a layout given here applies to it.
    JoystickAddMappings(kPadMappingsFile);
    PauseOnFocusLoss = config.pauseOnFocusLoss != 0;
    // Scripted and measured runs keep today's timing: their scene calls must mean what they always did.
    const HarnessOptionsRec& o = HarnessOptions;
    const bool harnessRun = !o.keysFile.empty() || !o.joyFile.empty() || o.ticks >= 0 || !o.shots.empty() ||
                            !o.traceFile.empty() || !o.timedemoFile.empty() || !o.audioLogFile.empty();
    const bool vsync = config.vsync != 0 && !harnessRun;
    VideoSetVsync(vsync);
    SetFramePacing(vsync ? config.pacing : PacingMode::kTimer);
}
