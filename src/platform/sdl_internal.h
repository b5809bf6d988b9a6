// Shared between the SDL modules of the platform layer only; nothing outside src/platform includes it.
#pragma once
#include <SDL.h>

#include "platform/window.h"

struct PlatformWindow {
    SDL_Window* sdl;  // null in the headless backend
    bool destroyed;
    bool fullScreen;  // covers the display: SDL's desktop full screen, or done directly (no window manager)
};

// The SDL window behind a handle, or null (headless, destroyed, null handle).
SDL_Window* SdlWindowOf(WindowHandle window);
// Whether the window covers its display as full screen (either way it was done).
bool SdlWindowFullScreen(WindowHandle window);
// Called by the video layer once its renderer exists: a GL renderer makes SDL create the X window anew,
// at its windowed place, so a full screen done directly is done again.
void SdlKeepFullScreen(WindowHandle window);
// Called by the event pump for device arrival and removal, so that the controller in use comes back.
void JoystickHandleDeviceEvent(const SDL_Event& event);
