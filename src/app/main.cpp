// Process entry: parses the harness options (refusing bad ones before anything opens), picks the
// platform backend (and, in a web page, the user folder and the browser's main loop), then runs the
// system's entry, or in a page hands its start-up, frames and end to the browser's loop.
#include <cstdio>
#include <string_view>

#include "app/app.h"
#include "app/frame_step.h"
#include "app/harness.h"
#include "app/user_folder.h"
#include "devices/sound/sound.h"
#include "game/collision.h"
#include "game/trace.h"
#include "platform/joystick.h"
#include "platform/platform.h"
#include "play/game_frame.h"
#if ZELVANE_WEB
#include "frontend/loading_scene.h"
#include "frontend/title.h"
#include "platform/browser.h"
#include "platform/video.h"
#include "state/scene.h"
#endif

namespace {
const char kUsage[] =
    "usage: zelvane [-C DIR | --data DIR] [--headless] [--keys FILE] [--joy FILE] [--ticks N]\n"
    "               [--shot T:FILE]... [--trace FILE] [--timedemo FILE [--verify]] [--audio-log FILE]\n"
    "               [--stage N [--from POS] [--invincible]] [--hitboxes] [--scale N] [--stretch]\n"
    "       zelvane --help | --version\n"
    "Without -C the game plays in the current folder when it holds the data (Data/, data/, Sound/,\n"
    "sound/); otherwise an installed game reads its data from PREFIX/share/games/zelvane (or the\n"
    "folder given with --data) and keeps its settings under $XDG_CONFIG_HOME/zelvane, its caches\n"
    "under $XDG_CACHE_HOME/zelvane, and its replays and screenshots under $XDG_DATA_HOME/zelvane.\n"
    "--scale N (1..8) sizes the window, --stretch fills it; the other options are for testing and\n"
    "measurement; see README.md. In a --stage game F5 starts the stage again from the data folder's\n"
    "files.\n";

#if ZELVANE_WEB
// The page times its start by three moments: the loading scene's end, and the first pictures of
// the logo and of the title.
void MarkStartUp(SceneProc scene, bool presented) {
    static bool loaded = false, logo = false, title = false;
    if (!loaded && scene == LoadingScene) {
        loaded = true;
        BrowserMark("loading done");
    } else if (!logo && presented && scene == LogoScene) {
        logo = true;
        BrowserMark("logo");
    } else if (!title && presented && scene == TitleScene) {
        title = true;
        BrowserMark("title");
    }
}

// In a page the loop is the browser's, one turn per animation frame, and the start-up is its first
// turn: a save waits for IndexedDB by returning to the page until the store is done, which a turn can
// do and main() cannot (its return would end the program with the wait still open). Headless runs
// (a timedemo) store nothing and wait for nothing, so they keep the native driver.
bool gStarted = false;
bool gRunning = false;

bool BrowserTurn(int32_t* exitCode) {
    *exitCode = 0;
    if (!gStarted) {
        gStarted = true;
        gRunning = AppStart(nullptr, 1);
        return !gRunning;
    }
    const SceneProc scene = CurrentScene;
    const uint32_t presents = VideoTiming().presents;
    const FrameStepResult step = FrameStep();
    MarkStartUp(scene, VideoTiming().presents != presents);
    *exitCode = step.exitCode;
    return step.quit;
}

int32_t BrowserEnd(int32_t exitCode) {
    const int32_t code = gRunning ? AppFinish(exitCode) : exitCode;
    PlatformQuit();
    return code;
}
#endif
}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("zelvane %s\n", ZELVANE_VERSION);
            return 0;
        }
    }
#if ZELVANE_WEB
    // Before the options, whose relative paths are taken in the working folder.
    if (!BrowserPrepareFolders()) return 1;
#endif
    int32_t rc = ParseHarnessOptions(argc, argv, &HarnessOptions);
    if (rc != 0) return rc;
    rc = ChooseFolders(&HarnessOptions);
    if (rc != 0) return rc;
    // The layers below app never see the options record: each gets its own value.
    SoundLogFile = HarnessOptions.audioLogFile;
    TraceFilePath = HarnessOptions.traceFile;
    DrawHitBoxesEachFrame = HarnessOptions.hitboxes;
    ReplayPaceKeys = HarnessOptions.timedemoFile.empty();
    ShipInvincible = HarnessOptions.invincible;
    if (!PlatformInit(HarnessOptions.headless)) return 1;
    if (!HarnessOptions.joyFile.empty()) {
        // A scripted controller is attached from the start, so input start-up finds it.
        JoystickState centred{};
        for (uint32_t& p : centred.povs) p = 0xFFFFFFFFu;
        JoystickSetScripted(&centred);
    }
#if ZELVANE_WEB
    if (!HarnessOptions.headless) BrowserRunMainLoop(BrowserTurn, BrowserEnd);
#endif
    int32_t code = AppMain(nullptr, 1);
    PlatformQuit();
    return code;
}
