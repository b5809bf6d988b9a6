// The one window record. The process shell fills it at start-up and keeps its origin, size and active
// flag from the window events; the display, the message boxes and the file writers read it.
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
