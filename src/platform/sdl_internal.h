// Shared between the SDL modules of the platform layer only; nothing outside src/platform includes it.
#pragma once
#include <SDL.h>

#include "platform/window.h"

struct PlatformWindow {
    SDL_Window* sdl;  // null in the headless backend
    bool destroyed;
};

// The SDL window behind a handle, or null (headless, destroyed, null handle).
SDL_Window* SdlWindowOf(WindowHandle window);
// Called by the event pump for device arrival and removal, so that the controller in use comes back.
void JoystickHandleDeviceEvent(const SDL_Event& event);
