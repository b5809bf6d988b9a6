#include "app/stage_trial.h"

#include <cstdint>

#include "app/harness_options.h"
#include "base/random.h"
#include "frontend/title.h"
#include "state/game_status.h"
#include "state/replay.h"
#include "state/scene.h"

namespace {
bool gStarted = false;

// The stage number each --stage value sets up; the end stage sits past the last numbered one.
uint8_t StageNumberOf(int32_t stage) {
    return static_cast<uint8_t>(stage == 4 ? kEndStageNumber : stage);
}
}  // namespace

void StageTrialAfterScene() {
    if (HarnessOptions.stage == 0 || gStarted) return;
    // The loading scene has run once it hands over to the logo.
    if (CurrentScene != LogoScene) return;
    gStarted = true;
    stageNumber = StageNumberOf(HarnessOptions.stage);
    stageLoad = kStageLoadDue;
    TrialGame = 1;
    // Stage 1 seeds the generator itself; later stages would start from the clock, and a trial should
    // play the same way every time.
    SeedRandom(0);
    CurrentScene = GameStartStep;
}
