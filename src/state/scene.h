// The scene chain and what every scene shares: the current scene, the 16 ms frame gate each scene
// starts with, the teardown scene, and the two rectangles scenes draw in. The main loop (app/) calls
// CurrentScene; scenes hand over by storing another one.
#pragma once
#include <cstdint>

#include "base/rect.h"
#include "platform/window.h"

// The scene procedure: every screen of the program is one, called by the main loop at most once a
// frame. A scene hands over by storing another in CurrentScene; its result is not used.
using SceneProc = int32_t (*)(WindowHandle window);

extern SceneProc CurrentScene;

// The whole picture, (0, 0, 320, 240); never changed after start-up.
extern RectRec ScreenRect;
// The play field: (0, 0, 320, 240) at start, (40, 0, 280, 240) once GameInit ran.
extern RectRec FieldRect;

// The frame gate every scene starts with: true (and lastFrameTime = now) when at least 16 ms passed
// since lastFrameTime, by unsigned difference; otherwise false. No catch-up: a late frame runs once.
constexpr uint32_t kFrameMs = 16;
bool FrameDue(uint32_t& lastFrameTime);
// The same rule against a given time; FrameDue is FrameDueAt(lastFrameTime, ClockMs()).
bool FrameDueAt(uint32_t& lastFrameTime, uint32_t now);

// Called by the native driver while the display paces the game: on, FrameDue passes (counting its
// frame from now), since the driver already timed the call to the refresh. FrameDueAt never passes
// early.
void SetFrameGatesPass(bool pass);

// Called by the main loop before each scene call: forgets the gates of the last call.
void ResetFrameGates();
// Called by the main loop after a scene call: true when the scene asked a gate, with the time the
// earliest asked gate is due, so the loop can sleep until then.
bool EarliestFrameGate(uint32_t* due);

// Teardown: frees and releases everything in order and closes the window, which ends the main loop.
// Usable as a scene and as a plain call; only the first call does anything. The process shell, which
// owns every subsystem, gives the work with SetTeardown; until it does, the teardown does nothing.
int32_t ShutdownScene(WindowHandle window);
void SetTeardown(SceneProc teardown);

// The scene that reloads the front end (the start-up loading scene), which the game returns to. The
// process shell sets it at start-up; null until then.
extern SceneProc FrontEndScene;

// Called by the window procedure when the window loses the keyboard focus (never headless, which has
// no focus). The game registers its pause here; null until it does.
using FocusLostProc = void (*)();
extern FocusLostProc FocusLostHook;
