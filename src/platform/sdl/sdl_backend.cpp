// The SDL2 backend: a real window, keyboard, joystick, screen and sound device. Audio starts its own
// SDL subsystem, so only video, events and joystick are started here.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sdl/sdl_internal.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <langinfo.h>
#endif

namespace {

bool Init() {
    // Nearest-neighbour scaling everywhere; the picture is pixel art.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // Losing the focus must not pause or minimise the game.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The software renderer writes straight into the window, not through a hidden GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
#if defined(SDL_VIDEO_DRIVER_X11)
    // The window class desktops match the window to its .desktop file by; read when the window is made.
    setenv("SDL_VIDEO_X11_WMCLASS", "zelvane", 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "zelvane", 0);
#endif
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

#if defined(SDL_VIDEO_DRIVER_X11)
// SDL's X11 box draws in the locale of the environment with an X core font set of its own pattern.
// Japanese shows only where that locale is UTF-8 and the set has a JIS X 0208 font; anywhere else it
// comes out as stray Latin letters (or nothing), so the box keeps to its English first line.
constexpr const char* kSdlBoxFontPattern = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";

bool X11BoxDrawsJapanese() {
    const char* current = std::setlocale(LC_ALL, nullptr);
    const std::string saved = current ? current : "C";
    bool draws = false;
    if (std::setlocale(LC_ALL, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 &&
        XSupportsLocale()) {
        if (Display* display = XOpenDisplay(nullptr)) {
            char** missing = nullptr;
            int missingCount = 0;
            char* fallback = nullptr;
            XFontSet set = XCreateFontSet(display, kSdlBoxFontPattern, &missing, &missingCount, &fallback);
            draws = set != nullptr;
            for (int i = 0; i < missingCount; ++i) {
                if (std::strncmp(missing[i], "JISX0208", 8) == 0) draws = false;
            }
            if (missing) XFreeStringList(missing);
            if (set) XFreeFontSet(display, set);
            XCloseDisplay(display);
        }
    }
    std::setlocale(LC_ALL, saved.c_str());
    return draws;
}
#endif

void MessageBox(WindowHandle owner, const char* text, const char* caption) {
    std::string shown = text;
#if defined(SDL_VIDEO_DRIVER_X11)
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool x11 = driver ? std::strcmp(driver, "x11") == 0 : std::getenv("WAYLAND_DISPLAY") == nullptr;
    const size_t lineEnd = shown.find('\n');
    if (x11 && lineEnd != std::string::npos && !X11BoxDrawsJapanese()) shown.resize(lineEnd);
#endif
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, shown.c_str(), SdlWindowOf(owner));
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
#if defined(_WIN32)
    // No synthesizer travels with the Windows program: the songs play from their recordings.
    .audioOpen = OggAudioOpen,
#else
    .audioOpen = SdlAudioOpen,
#endif
};
