// Stand-ins for the game start-up, the stage set-ups, the HUD gauge and the interstitial screens,
// until their real versions land (delete this file then). A stage set-up here only rebuilds the
// three empty task lists, so that a game scene can run; every screen resumes at once.
#include <cstring>

#include "game/task_list.h"
#include "shell/app.h"
#include "shell/game_frame.h"
#include "shell/game_init.h"
#include "shell/game_screens.h"
#include "shell/game_status.h"

namespace {

void RebuildTaskLists() {
    std::memset(ObjectTaskPool, 0, sizeof ObjectTaskPool);
    std::memset(DrawTaskPool, 0, sizeof DrawTaskPool);
    std::memset(HitTaskPool, 0, sizeof HitTaskPool);
    InitTaskList(ObjectTaskPool, &ObjectTasks);
    InitTaskList(DrawTaskPool, &DrawTasks);
    InitTaskList(HitTaskPool, &HitTasks);
    ResetStageProgress(nullptr);
    GameStatus.gauge = kGaugeMax;
}

}  // namespace

int32_t GameInit(WindowHandle) {
    CurrentScene = GameScene;
    return 0;
}

void SetupStage1(WindowHandle) {
    RebuildTaskLists();
}
void SetupStage2(WindowHandle) {
    RebuildTaskLists();
}
void SetupStage3(WindowHandle) {
    RebuildTaskLists();
}
void SetupEndStage(WindowHandle) {
    RebuildTaskLists();
    GameStatus.endTotal = 20000;
    GameStatus.endCount = 10000;
}
void ReleaseStage() {}

void DrawHudGauge(const GameStatusRec*) {}
int32_t PauseMenu() {
    return 1;
}
int32_t ContinueScreen() {
    return 2;
}
int32_t StageClearScreen() {
    return 1;
}
int32_t ReplayPauseMenu() {
    return 1;
}
int32_t SaveReplayQuestion() {
    return 1;
}
