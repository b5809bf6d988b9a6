// Process entry: parses the harness options (refusing bad ones before anything opens), picks the
// platform backend, then runs the system's entry.
#include <cstdio>
#include <string_view>

#include "app/app.h"
#include "app/harness.h"
#include "app/user_folder.h"
#include "devices/sound/sound.h"
#include "game/collision.h"
#include "game/trace.h"
#include "platform/joystick.h"
#include "platform/platform.h"
#include "play/game_frame.h"

namespace {
const char kUsage[] =
    "usage: zelvane [-C DIR] [--headless] [--keys FILE] [--joy FILE] [--ticks N] [--shot T:FILE]...\n"
    "               [--trace FILE] [--timedemo FILE [--verify]] [--audio-log FILE]\n"
    "               [--stage N [--from POS] [--invincible]] [--hitboxes] [--scale N] [--stretch]\n"
    "Without -C the game plays in the current folder when it holds the data (Data/, data/, Sound/,\n"
    "sound/); otherwise an installed game reads its data from PREFIX/share/games/zelvane and writes\n"
    "under $XDG_DATA_HOME/zelvane (~/.local/share/zelvane). --scale N (1..8) sizes the window,\n"
    "--stretch fills it; the other options are for testing and measurement; see README.md. In a\n"
    "--stage game F5 starts the stage again from the data folder's files.\n";
}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    int32_t rc = ParseHarnessOptions(argc, argv, &HarnessOptions);
    if (rc != 0) return rc;
    rc = ChooseFolders(&HarnessOptions);
    if (rc != 0) return rc;
    // The layers below app never see the options record: each gets its own value.
    SoundLogFile = HarnessOptions.audioLogFile;
    TraceFilePath = HarnessOptions.traceFile;
    DrawHitBoxesEachFrame = HarnessOptions.hitboxes;
    ShipInvincible = HarnessOptions.invincible;
    if (!PlatformInit(HarnessOptions.headless)) return 1;
    if (!HarnessOptions.joyFile.empty()) {
        // A scripted controller is attached from the start, so input start-up finds it.
        JoystickState centred{};
        for (uint32_t& p : centred.povs) p = 0xFFFFFFFFu;
        JoystickSetScripted(&centred);
    }
    int32_t code = AppMain(nullptr, 1);
    PlatformQuit();
    return code;
}
