// The HUD gauge drawn every game frame and the five interstitial screens that run while the game is
// paused. Each screen is called once per game frame, restores the frozen picture from SnapshotImage,
// reads the keys, draws itself over it and returns 0 while it keeps running, otherwise its result for
// the game scene. All screen state is global and kept between frames.
#pragma once
#include <cstdint>

struct GameStatusRec;

// What a screen returns each game frame; the names say what each result means to each screen.
enum ScreenResult : int32_t {
    kScreenRunning = 0,  // still up
    kScreenResume = 1,   // back to the game, continue, next stage; the save question: answered
    kScreenToTitle = 2,
    kScreenQuit = 3,  // the pause menus: quit the program; the continue screen: give up
};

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

// The blinking "press a key" prompt of the stage-clear screen, in the bottom-right
// corner through blend table level / 10 (0 below zero); and one step of such a blink (0..100).
void DrawBlinkingPrompt(int16_t level);
// The end stage's prompt: the same blink, saying that the confirm key returns to the title.
void DrawEndStagePrompt(int16_t level);
void StepBlink(int16_t* level, int8_t* step);

// Every game frame, paused or not: the power gauge bar and its frame.
void DrawHudGauge(const GameStatusRec* status);
// Play state 1: resume, to the title, or quit.
ScreenResult PauseMenu();
// Play state 2: continue, to the title, or give up (to the save-replay question).
ScreenResult ContinueScreen();
// Play state 3: resume means the next stage.
ScreenResult StageClearScreen();
// Play state 4: resume, to the title, or quit.
ScreenResult ReplayPauseMenu();
// Play state 5: resume once answered, which means to the title.
ScreenResult SaveReplayQuestion();
