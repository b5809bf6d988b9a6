// The HUD gauge drawn every game frame and the five interstitial screens that run while the game is
// paused. Each screen is called once per game frame and returns 0 while it keeps running, otherwise
// its result for the game scene.
#pragma once
#include <cstdint>

struct GameStatusRec;

// Every game frame, paused or not: the power gauge bar and its frame.
void DrawHudGauge(const GameStatusRec* status);
// Play state 1: 1 resume, 2 to the title, 3 quit.
int32_t PauseMenu();
// Play state 2: 1 continue, 2 to the title, 3 give up (to the save-replay question).
int32_t ContinueScreen();
// Play state 3: 1 next stage.
int32_t StageClearScreen();
// Play state 4: 1 resume, 2 to the title, 3 quit.
int32_t ReplayPauseMenu();
// Play state 5: 1 to the title.
int32_t SaveReplayQuestion();
