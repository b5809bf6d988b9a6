// The game scene: every frame it sets up a stage when one is due, runs the object task list, draws
// the HUD, keeps a snapshot of the finished picture and watches for the pause key. While paused, the
// interstitial screen of the play state runs over the frozen picture and its result decides whether
// play resumes, the next stage loads, the game returns to the title or the program quits.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "platform/window.h"

// A copy of the last unpaused frame (320 x 240), loaded by GameInit; the interstitial screens
// restore the frame buffer from it.
extern ImageRec SnapshotImage;
constexpr int32_t kSnapshotBytes = 320 * 240;
extern uint32_t lastGameFrame;
// Blink of the end-game prompt. Held wider than a byte so that the drawn level (blinkLevel / 10)
// stays within 0..10 when the level dips below zero.
extern int16_t blinkLevel;
extern int8_t blinkStep;
// --hitboxes: every active collision box outlined after the task run. Set once by main() at start-up.
extern bool DrawHitBoxesEachFrame;
// zelvane.cfg's pause_on_focus_loss: losing the window's focus pauses a running game. Set once by the
// shell at start-up; off until then, and always off headless.
extern bool PauseOnFocusLoss;
// While a replay plays back, the watcher's Tab runs up to four game frames a scene call and Backspace
// one every other call. Set once by main() at start-up: off for --timedemo, which counts one played
// frame a scene call.
extern bool ReplayPaceKeys;

// The focus-loss hook GameInit registers: while a game runs unpaused (and PauseOnFocusLoss holds),
// the next game frame opens the pause menu at the point the pause key would, the watcher's during a
// replay. Anywhere else it does nothing.
void GameFocusLost();

// The snapshot from the frame buffer, and back; either does nothing unless both hold a whole
// 320 x 240 picture.
void KeepSnapshot();
void RestoreSnapshot();

int32_t GameScene(WindowHandle window);
// Installs the start-up loading scene, sets stageLoad 0 and stageNumber 1, stops all sound.
void ReturnToTitle();
// frameCounter and replayPosition back to 0.
void ResetReplayPosition();
