// The trial game's start and its F5 restart. A restart goes through the same start step as the first
// start, so the ship's script and every stage file are read again and the game status is the one the
// first start had, and so are the script flags: the restarted stage plays as a fresh run with the
// new files would.
#include "app/stage_trial.h"

#include <cstdint>
#include <cstring>

#include "app/harness_options.h"
#include "base/random.h"
#include "devices/sound/sound.h"
#include "frontend/title.h"
#include "play/game_frame.h"
#include "play/game_init.h"
#include "script/commands.h"
#include "state/game_status.h"
#include "state/input_state.h"
#include "state/replay.h"
#include "state/scene.h"

namespace {
bool gStarted = false;
bool gRestartHeld = false;
GameStatusRec gStartStatus;
// The script flags outlive a stage (a boss's death flag stays set), so a restart puts back the start's.
int32_t gStartFlags[2][256];

// The stage number each --stage value sets up; the end stage sits past the last numbered one.
uint8_t StageNumberOf(int32_t stage) {
    return static_cast<uint8_t>(stage == 4 ? kEndStageNumber : stage);
}

void StartTrialGame() {
    stageNumber = StageNumberOf(HarnessOptions.stage);
    stageLoad = kStageLoadDue;
    TrialGame = 1;
    StageStartPosition = HarnessOptions.from;
    // Stage 1 seeds the generator itself; later stages would start from the clock, and a trial should
    // play the same way every time.
    SeedRandom(0);
    CurrentScene = GameStartStep;
}
}  // namespace

void StageTrialAfterScene() {
    if (HarnessOptions.stage == 0) return;
    if (!gStarted) {
        // The loading scene has run once it hands over to the logo.
        if (CurrentScene != LogoScene) return;
        gStarted = true;
        gStartStatus = GameStatus;
        static_assert(sizeof gStartFlags == sizeof ScriptFlags);
        std::memcpy(gStartFlags, ScriptFlags, sizeof gStartFlags);
        StartTrialGame();
        return;
    }
    // Only the trial's own game restarts: after it has gone back to the title, F5 is just a key. The
    // held state is kept across the start steps, whose calls leave the last game frame's keys behind.
    if (TrialGame == 0 || CurrentScene != GameScene) return;
    const bool down = (KeyState[kKeyTrialRestart] & 0x80) != 0;
    const bool pressed = down && !gRestartHeld;
    gRestartHeld = down;
    if (!pressed) return;
    StopAllSounds();
    ReleaseStage();
    GameStatus = gStartStatus;
    std::memcpy(ScriptFlags, gStartFlags, sizeof ScriptFlags);
    ResetReplayPosition();
    StartTrialGame();
}
