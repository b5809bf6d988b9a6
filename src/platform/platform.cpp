// Backend selection: SDL2 for a real window and devices, or the headless stand-ins. Audio starts its
// own SDL subsystem, so only video, events and joystick are started here.
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>

#include "platform/sdl_internal.h"

namespace {
bool gHeadless = false;
bool gSdlStarted = false;
}  // namespace

bool PlatformInit(bool headless) {
    gHeadless = headless;
    if (headless) return true;
    // Nearest-neighbour scaling everywhere; the picture is pixel art.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // Losing the focus must not pause or minimise the game.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The software renderer writes straight into the window, not through a hidden GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // The window class desktops match the window to its .desktop file by; read when the window is made.
    setenv("SDL_VIDEO_X11_WMCLASS", "zelvane", 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "zelvane", 0);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "zelvane: cannot start SDL: %s\n", SDL_GetError());
        return false;
    }
    // A machine without joystick support still plays with the keyboard.
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    gSdlStarted = true;
    return true;
}

bool PlatformHeadless() {
    return gHeadless;
}

void PlatformQuit() {
    if (gSdlStarted) SDL_Quit();
    gSdlStarted = false;
}
