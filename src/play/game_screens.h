// The HUD gauge drawn every game frame and the five interstitial screens that run while the game is
// paused. Each screen is called once per game frame, restores the frozen picture from SnapshotImage,
// reads the keys, draws itself over it and returns 0 while it keeps running, otherwise its result for
// the game scene. All screen state is global and kept between frames.
#pragma once
#include <cstdint>

struct GameStatusRec;

// Pause menu (the step lives in GameStatus.pauseStep, menuHidden in GameStatus).
extern int32_t PauseCursor;  // item 0..4
extern uint8_t PauseResult;
// The replay pause menu's own step, cursor and result; it shares menuHidden with the pause menu.
extern int32_t ReplayPauseStep;
extern int32_t ReplayPauseCursor;
extern uint8_t ReplayPauseResult;
// 0 save, 1 do not save; never reset.
extern int8_t SaveReplayCursor;
// Blink of the stage-clear prompt, 100 and -3 at start and after every clear. Held wider than a byte
// so that the level can dip below zero without wrapping to a blend level that does not exist.
extern int16_t ClearBlinkLevel;
extern int8_t ClearBlinkStep;

// The blinking "press a key" prompt of the stage-clear screen and the end stage, in the bottom-right
// corner through blend table level / 10 (0 below zero); and one step of such a blink (0..100).
void DrawBlinkingPrompt(int16_t level);
void StepBlink(int16_t* level, int8_t* step);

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
