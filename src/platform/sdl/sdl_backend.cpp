// The SDL2 backend: a real window, keyboard, joystick, screen and sound device. Audio starts its own
// SDL subsystem, so only video, events and joystick are started here.
#include <cstdio>
#include <cstdlib>

#include "platform/sdl/sdl_internal.h"

namespace {

bool Init() {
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
    // A machine without joystick support still plays with the keyboard; without the game-controller
    // layer every pad reads raw.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    return true;
}

void Quit() {
    SDL_Quit();
}

void MessageBox(WindowHandle owner, const char* text, const char* caption) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, SdlWindowOf(owner));
}

uint32_t Ticks() {
    return SDL_GetTicks();
}

uint64_t SteadyUs() {
    static const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t count = SDL_GetPerformanceCounter();
    // Split, so the product cannot overflow however long the counter has run.
    return count / frequency * 1000000 + count % frequency * 1000000 / frequency;
}

}  // namespace

const PlatformBackend kSdlBackend = {
    .name = "sdl",
    .init = Init,
    .quit = Quit,
    .createWindow = SdlCreateWindow,
    .showWindow = SdlShowWindow,
    .setClientSize = SdlSetClientSize,
    .centerWindow = SdlCenterWindow,
    .setFullScreen = SdlSetFullScreen,
    .setIcon = SdlSetIcon,
    .desktopWorkArea = SdlDesktopWorkArea,
    .showCursor = SdlShowCursor,
    .clientRect = SdlClientRect,
    .destroyWindow = SdlDestroyWindow,
    .pollEvent = SdlPollEvent,
    .waitEvent = SdlWaitEvent,
    .messageBox = MessageBox,
    .clockMs = Ticks,
    .advanceClock = nullptr,
    .setClock = nullptr,
    .clockUs = SteadyUs,
    .videoOpen = SdlVideoOpen,
    .videoClose = SdlVideoClose,
    .videoPresent = SdlVideoPresent,
    .videoRefreshHz = SdlVideoRefreshHz,
    .keyboardRead = SdlKeyboardRead,
    .keyboardSetBinding = SdlKeyboardSetBinding,
    .joystickOpen = SdlJoystickOpen,
    .joystickClose = SdlJoystickClose,
    .joystickRead = SdlJoystickRead,
    .joystickAddMappings = SdlJoystickAddMappings,
    .audioOpen = SdlAudioOpen,
};
