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

// The entry: start-up, main loop, teardown. Returns the exit code.
int32_t AppMain(void* instance, int32_t showCommand);

// What AppMain runs between start-up and AppFinish: the native driver (RunFrameLoop) unless the entry
// chose another (the browser's, which never returns and calls AppFinish itself).
extern int32_t (*AppFrameDriver)();
// The end after the main loop: the scene's teardown, once. Returns exitCode.
int32_t AppFinish(int32_t exitCode);

// Number of scene calls the main loop has made so far (the harness counts ticks with it).
extern uint32_t SceneCallCount;
