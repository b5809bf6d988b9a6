// The start-up loading scene: the first scene the main loop runs, the one the game scene installs to
// return to the title, and the reload step of the display-mode switch. In one call it resets the fixed
// keys and the volumes, reloads the frame and parts pictures, derives the palettes and blend tables from
// the frame picture's colours, loads the menu sounds once per run of the program, counts the replays
// and installs the next scene (the replay selection after a playback, otherwise the logo). It draws and
// presents nothing and has no frame gate.
#pragma once
#include <cstdint>

#include "gfx/blend_tables.h"
#include "platform/window.h"

// 1 once slots 97..99 hold the menu sounds; they are loaded at the first run only.
extern int32_t MenuSoundsLoaded;
// The blend-table list of the last run.
extern BlendTableList Al;

// 1 once a picture of the start failed to load; the process then ends with exit code 1, so that a
// launcher or script sees the failed start.
extern int32_t LoadingFailed;

// A SceneProc. 1 when the next scene is installed, 0 when a picture failed to load (ShutdownScene is
// then installed and nothing after the failed load runs).
int32_t LoadingScene(WindowHandle window);
