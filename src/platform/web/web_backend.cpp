// The browser backend: the SDL backend's window, input and screen as SDL draws them on the page's
// canvas, with the few things a page does differently. The canvas holds the 320x240 picture itself
// (the page scales it by whole multiples), so the work area it reports fits exactly one; the sound
// device plays the songs' recordings (sdl/audio_ogg.cpp), which the page fetches after the data and
// hands over as they come; each change of a user file waits until the folder is stored in IndexedDB
// (web/pre.js) before it counts as done, as a native write waits for its fsync. A pad is taken
// whenever it arrives: the browser shows it to the page only once one of its buttons is pressed,
// after the game has started.
#include <emscripten.h>

#include <cstdio>

#include "platform/posix/files_changed.h"
#include "platform/sdl/sdl_internal.h"

// 1 once a store of the user folder that began after the change has ended well, 0 when it failed.
// The program sleeps meanwhile (the link's ASYNCIFY, with this its one wait): the page's main loop
// pauses, and the frame step goes on where it was once the store is done.
EM_JS(int, WaitForStoredUserFolder, (), {
    return Asyncify.handleSleep(function(wakeUp) {
        if (!Module.zelvaneSync) return wakeUp(1);
        Module.zelvaneSync(function(stored) { wakeUp(stored ? 1 : 0); });
    });
});

namespace {

// 85 % of this fits 1x and not 2x, so the window is 320x240 whatever zelvane.cfg asks.
constexpr int32_t kWorkAreaWidth = 376;
constexpr int32_t kWorkAreaHeight = 282;

bool StoreUserFolder() {
    return WaitForStoredUserFolder() == 1;
}

void WantRecording(const char* file) {
    EM_ASM(
        {
            if (Module.zelvaneWantRecording) Module.zelvaneWantRecording(UTF8ToString($0));
        },
        file);
}

const AudioDevice* AudioOpen(const std::atomic<float>* gains) {
    const int coming = EM_ASM_INT({ return Module.zelvaneMusicComing ? Module.zelvaneMusicComing() : 0; });
    OggAwaitRecordings(coming != 0);
    OggRecordingWanted = WantRecording;
    return OggAudioOpen(gains);
}

bool Init() {
    // Under ASYNCIFY, SDL would hand the page its turn after every present and in every SDL_Delay;
    // the saves' wait is to be the program's only one, and web/web.cmake leaves SDL out of ASYNCIFY.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // As on Linux, the software renderer: here it draws the canvas through its 2D context.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "zelvane: cannot start SDL: %s\n", SDL_GetError());
        return false;
    }
    // SDL knows the browser's standard pad layout, so a common pad plays unconfigured, as on Linux.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    FilesChangedHook = StoreUserFolder;
    return true;
}

void Quit() {
    FilesChangedHook = nullptr;
    SDL_Quit();
}

void MessageBox(WindowHandle owner, const char* text, const char* caption) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, SdlWindowOf(owner));
}

bool WorkArea(int32_t* width, int32_t* height) {
    *width = kWorkAreaWidth;
    *height = kWorkAreaHeight;
    return true;
}

uint32_t Ticks() {
    return SDL_GetTicks();
}

uint64_t SteadyUs() {
    return static_cast<uint64_t>(emscripten_get_now() * 1000.0);
}

// Presents never wait for a refresh here: the page's animation frames pace the loop.
double RefreshHz() {
    return 0.0;
}

}  // namespace

// The page's call after each recording it has put in place (last: none will follow); gives how many
// songs that waited for theirs start now.
extern "C" EMSCRIPTEN_KEEPALIVE int32_t ZelvaneRecordingsArrived(int32_t last) {
    return OggRecordingsArrived(last != 0);
}

const PlatformBackend kWebBackend = {
    .name = "web",
    .init = Init,
    .quit = Quit,
    .createWindow = SdlCreateWindow,
    .showWindow = SdlShowWindow,
    .setClientSize = SdlSetClientSize,
    .centerWindow = SdlCenterWindow,
    .setFullScreen = SdlSetFullScreen,
    .setIcon = SdlSetIcon,
    .desktopWorkArea = WorkArea,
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
    .videoRefreshHz = RefreshHz,
    .keyboardRead = SdlKeyboardRead,
    .keyboardSetBinding = SdlKeyboardSetBinding,
    .joystickOpen = SdlJoystickAwait,
    .joystickClose = SdlJoystickClose,
    .joystickRead = SdlJoystickRead,
    .audioOpen = AudioOpen,
};
