// The process shell: start-up in its fixed order, the window procedure, the scene loop and the
// teardown. Every screen is a scene (state/scene.h) that the loop calls while the window is not
// minimised; a scene hands over by storing another scene in CurrentScene, and paces itself with
// FrameDue.
#pragma once
#include <cstdint>

#include "platform/window.h"

// The window procedure the main loop hands every event to: keeps WindowInfo's origin, size and active
// flag (0 only while minimised; losing the focus keeps scenes running), turns a close request into the
// window's destruction and the quit. True for the quit itself, with its exit code.
bool WindowProc(const WindowEvent& event, int32_t* exitCode);

// The teardown behind ShutdownScene (state/scene.h), which AppMain installs: frees and releases
// everything in order and closes the window; only the first call does anything.
int32_t AppTeardown(WindowHandle window);

// The start-up in its fixed order, up to the first scene: true when the main loop is to run; false when
// the program ends at once, with exit code 0 (another instance runs, no window). Its settings files are
// the first the program writes.
bool AppStart(void* instance, int32_t showCommand);
// The end after the main loop: the scene's teardown, once. Returns exitCode.
int32_t AppFinish(int32_t exitCode);

// The native entry: AppStart, the native driver (RunFrameLoop), AppFinish. Returns the exit code. A
// browser page calls the three parts from its own loop instead.
int32_t AppMain(void* instance, int32_t showCommand);

// Number of scene calls the main loop has made so far (the harness counts ticks with it).
extern uint32_t SceneCallCount;
