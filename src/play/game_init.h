// Game start-up and the stage set-ups: GameInit prepares a game (or a replay playback) and installs
// GameScene; each stage set-up rebuilds the object records and the three task lists, creates the
// fixed tasks and loads the stage's script, sheet, sounds and map.
#pragma once
#include <cstdint>

#include "platform/window.h"

// The one-frame scene that prepares a new game and installs GameScene.
int32_t GameInit(WindowHandle window);
// Called by GameScene when stageLoad is 0. A set-up that fails installs ShutdownScene itself.
void SetupStage1(WindowHandle window);
void SetupStage2(WindowHandle window);
void SetupStage3(WindowHandle window);
void SetupEndStage(WindowHandle window);
// The map position (map pixels) the next stage set-up starts its map at by StartMapAt; -1: from the
// start. Set by a trial game (--from) and cleared by the set-up that uses it, so later stages start
// from their beginning.
extern int32_t StageStartPosition;
// Frees the stage sprite sheet and background image and stops all sound.
void ReleaseStage();
