// Definitions of the game status records and the stage progress reset shared by the stage set-ups.
#include "state/game_status.h"

#include <cstring>

GameStatusRec GameStatus;
uint8_t stageNumber = 1;
uint8_t stageLoad;
int32_t frameCounter;
uint8_t AttackHeld[kAttackCount];
uint8_t TitleProgress = 0;

void ResetStageProgress(ObjRec* player) {
    StageProgressRec& sp = GameStatus.StageProgress;
    std::memset(&sp, 0, sizeof sp);
    sp.scrollSpeed = 100;
    sp.targetSpeed = 100;
    sp.bgStep = 1;
    sp.shadowScale = 2000;
    sp.player = player;
}
