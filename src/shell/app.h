// The process shell: the one window record, the two shared rectangles, the scene chain and the main
// loop. Every screen is a scene (SceneProc) that the loop calls while the window is not minimised; a scene
// hands over by storing another scene in CurrentScene, and paces itself with FrameDue.
#pragma once
#include <cstdint>

#include "platform/window.h"

struct WindowInfoRec {
    WindowHandle window;  // null until created
    void* instance;       // the instance given to the entry point
    int32_t active;       // 1 while not minimised
    int32_t clientX;      // client origin, screen coordinates
    int32_t clientY;
    int32_t clientWidth;
    int32_t clientHeight;
    int32_t displayWidth;   // 320
    int32_t displayHeight;  // 240
    int32_t displayDepth;   // 8
    int32_t showCommand;
    int32_t fullScreen;  // 0 windowed, 1 full screen; from SystemData, flipped by the mode switch
};
extern WindowInfoRec WindowInfo;

struct RectRec {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
static_assert(sizeof(RectRec) == 16);

// The whole picture, (0, 0, 320, 240); never changed after start-up.
extern RectRec ScreenRect;
// The play field: (0, 0, 320, 240) at start, (40, 0, 280, 240) once GameInit ran.
extern RectRec FieldRect;

// A scene: runs at most one frame per call; its result is not used by the loop.
using SceneProc = int32_t (*)(WindowHandle window);
extern SceneProc CurrentScene;

// The frame gate every scene starts with: true (and lastFrameTime = now) when at least 16 ms passed
// since lastFrameTime, by unsigned difference; otherwise false. No catch-up: a late frame runs once.
constexpr uint32_t kFrameMs = 16;
bool FrameDue(uint32_t& lastFrameTime);
// The same rule against a given time; FrameDue is FrameDueAt(lastFrameTime, ClockMs()).
bool FrameDueAt(uint32_t& lastFrameTime, uint32_t now);

// Teardown: frees and releases everything in order and closes the window, which ends the main loop.
// Usable as a scene and as a plain call; only the first call does anything.
int32_t ShutdownScene(WindowHandle window);

// The window procedure the main loop hands every event to: keeps WindowInfo's origin, size and active
// flag (0 only while minimised; losing the focus keeps scenes running), turns a close request into the
// window's destruction and the quit. True for the quit itself, with its exit code.
bool WindowProc(const WindowEvent& event, int32_t* exitCode);

// Resizes the window so that its client area is width x height, keeping its top-left corner.
void SetClientSize(WindowHandle window, int32_t width, int32_t height);
// Centres the window on the work area of the primary screen.
void CenterWindow(WindowHandle window);

// The entry: start-up, main loop, teardown. Returns the exit code.
int32_t AppMain(void* instance, int32_t showCommand);

// Number of scene calls the main loop has made so far (the harness counts ticks with it).
extern uint32_t SceneCallCount;
