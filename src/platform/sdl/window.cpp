// The application window and the event pump. SDL events are folded into the few kinds the shell's
// window procedure handles. Full screen is checked on the X server itself, since SDL believes in a
// full screen that no window manager carried out.
#include <SDL_syswm.h>
// Where SDL has no X11 driver (the browser) full screen is SDL's own request alone.
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/sdl/sdl_internal.h"

namespace {
SdlWindow gWindow;
// An event taken by a wait, handed out by the next poll.
SDL_Event gHeld;
bool gHasHeld = false;
// A focus loss gives two events, the activation and then kFocusLost; the second waits here.
bool gFocusLostDue = false;

SdlWindow* Record(WindowHandle handle) {
    return reinterpret_cast<SdlWindow*>(handle);
}

// Activation as the shell sees it: any change of visibility or focus reports whether we are minimised.
WindowEventType ActivationEvent() {
    if (gWindow.sdl == nullptr) return WindowEventType::kRestored;
    Uint32 flags = SDL_GetWindowFlags(gWindow.sdl);
    return (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) ? WindowEventType::kMinimized
                                                                : WindowEventType::kRestored;
}

bool Translate(const SDL_Event& e, WindowEvent* out) {
    switch (e.type) {
        case SDL_QUIT:
            // Also raised by SIGINT/SIGTERM: close in an orderly way.
            *out = WindowEvent{WindowEventType::kClose, 0, 0};
            return true;
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
            JoystickHandleDeviceEvent(e);
            return false;
        case SDL_KEYDOWN:
            KeyboardHandleKeyEvent(e);
            return false;
        case SDL_JOYBUTTONDOWN:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERAXISMOTION:
            JoystickHandleButtonEvent(e);
            return false;
        case SDL_WINDOWEVENT:
            if (gWindow.sdl == nullptr || e.window.windowID != SDL_GetWindowID(gWindow.sdl)) return false;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    *out = WindowEvent{WindowEventType::kClose, 0, 0};
                    return true;
                case SDL_WINDOWEVENT_MOVED: {
                    int x = 0, y = 0;
                    SDL_GetWindowPosition(gWindow.sdl, &x, &y);
                    *out = WindowEvent{WindowEventType::kMoved, x, y};
                    return true;
                }
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED: {
                    int w = 0, h = 0;
                    SDL_GetWindowSize(gWindow.sdl, &w, &h);
                    *out = WindowEvent{WindowEventType::kResized, w, h};
                    return true;
                }
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    *out = WindowEvent{WindowEventType::kMinimized, 0, 0};
                    return true;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    *out = WindowEvent{ActivationEvent(), 0, 0};
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    *out = WindowEvent{ActivationEvent(), 0, 0};
                    gFocusLostDue = true;
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}
#if defined(SDL_VIDEO_DRIVER_X11)
// Whether an EWMH window manager runs: it names its check window on the root window.
bool HasWindowManager(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int rc = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                      &type, &format, &count, &after, &data);
    const bool found = rc == Success && type == XA_WINDOW && count == 1;
    if (data != nullptr) XFree(data);
    return found;
}

bool CoversBounds(const SDL_Rect& bounds, Display* display, Window window) {
    XWindowAttributes a;
    if (XGetWindowAttributes(display, window, &a) == 0) return false;
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, a.root, 0, 0, &rootX, &rootY, &child);
    return a.width == bounds.w && a.height == bounds.h && rootX == bounds.x && rootY == bounds.y;
}
#endif

bool DisplayBoundsOf(SDL_Window* w, SDL_Rect* bounds) {
    const int index = SDL_GetWindowDisplayIndex(w);
    return index >= 0 && SDL_GetDisplayBounds(index, bounds) == 0;
}

#if defined(SDL_VIDEO_DRIVER_X11)
// Full screen without SDL's request to the window manager: a borderless window of the display's
// bounds, which an X server without a window manager gives at once.
void FullScreenDirectly(SDL_Window* w, const SDL_Rect& bounds, Display* display, Window window) {
    DebugOutput("window: full screen done directly\n");
    SDL_SetWindowBordered(w, SDL_FALSE);
    SDL_SetWindowSize(w, bounds.w, bounds.h);
    SDL_SetWindowPosition(w, bounds.x, bounds.y);
    // SDL keeps the position it last asked for while the window was unmapped; say it to the server too.
    XMoveWindow(display, window, bounds.x, bounds.y);
    XRaiseWindow(display, window);
    XSync(display, False);
}
#endif

// SDL's desktop full screen asks the window manager; without one the X window keeps its size while
// SDL renders for the whole display (a zoomed corner). So without a window manager, or when the one
// there did not carry the request out, full screen is done directly.
void EnterFullScreen(SDL_Window* w) {
    SDL_Rect bounds;
    if (!DisplayBoundsOf(w, &bounds)) {
        SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) {
        SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    Display* display = info.info.x11.display;
    const Window window = info.info.x11.window;
    if (!HasWindowManager(display)) {
        FullScreenDirectly(w, bounds, display, window);
        return;
    }
    SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Give the window manager a moment to carry the request out.
    for (int i = 0; i < 50; ++i) {
        XSync(display, False);
        if (CoversBounds(bounds, display, window)) return;
        SDL_Delay(10);
    }
    SDL_SetWindowFullscreen(w, 0);
    FullScreenDirectly(w, bounds, display, window);
#else
    SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
#endif
}

void LeaveFullScreen(SDL_Window* w) {
    SDL_SetWindowFullscreen(w, 0);
    SDL_SetWindowBordered(w, SDL_TRUE);
}

}  // namespace

SDL_Window* SdlWindowOf(WindowHandle handle) {
    SdlWindow* window = Record(handle);
    if (window == nullptr || window->destroyed) return nullptr;
    return window->sdl;
}

WindowHandle SdlCreateWindow(const char* title, int32_t width, int32_t height, bool fullScreen) {
    if (!gWindow.destroyed) return nullptr;  // one window per process
    // Full screen is entered once the window is shown, where it can be checked.
    const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    SDL_Window* w =
        SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (w == nullptr) return nullptr;
    gWindow = SdlWindow{w, false, fullScreen};
    return reinterpret_cast<WindowHandle>(&gWindow);
}

void SdlShowWindow(WindowHandle window) {
    SDL_Window* w = SdlWindowOf(window);
    if (w == nullptr) return;
    SDL_ShowWindow(w);
    SDL_RaiseWindow(w);
    if (Record(window)->fullScreen) EnterFullScreen(w);
}

void SdlKeepFullScreen(WindowHandle window) {
    SDL_Window* w = SdlWindowOf(window);
    if (w == nullptr || !Record(window)->fullScreen) return;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_Rect bounds;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!DisplayBoundsOf(w, &bounds) || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    XSync(info.info.x11.display, False);
    if (CoversBounds(bounds, info.info.x11.display, info.info.x11.window)) return;
    FullScreenDirectly(w, bounds, info.info.x11.display, info.info.x11.window);
#endif
}

bool SdlWindowFullScreen(WindowHandle window) {
    return SdlWindowOf(window) != nullptr && Record(window)->fullScreen;
}

void SdlSetClientSize(WindowHandle window, int32_t width, int32_t height) {
    SDL_Window* w = SdlWindowOf(window);
    if (w == nullptr) return;
    int x = 0, y = 0;
    SDL_GetWindowPosition(w, &x, &y);
    SDL_SetWindowSize(w, width, height);
    SDL_SetWindowPosition(w, x, y);
}

void SdlCenterWindow(WindowHandle window) {
    SDL_Window* w = SdlWindowOf(window);
    if (w == nullptr) return;
    int display = SDL_GetWindowDisplayIndex(w);
    SDL_Rect area;
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &area) != 0) {
        SDL_SetWindowPosition(w, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        return;
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w, &cw, &ch);
    int outerW = cw + left + right;
    int outerH = ch + top + bottom;
    // SDL positions the client area; the frame sits around it.
    SDL_SetWindowPosition(w, area.x + (area.w - outerW) / 2 + left, area.y + (area.h - outerH) / 2 + top);
}

void SdlSetFullScreen(WindowHandle window, bool fullScreen) {
    SDL_Window* w = SdlWindowOf(window);
    if (w == nullptr) return;
    if (fullScreen == Record(window)->fullScreen) return;
    Record(window)->fullScreen = fullScreen;
    if (fullScreen) {
        EnterFullScreen(w);
    } else {
        LeaveFullScreen(w);
    }
}

bool SdlSetIcon(WindowHandle window, const char* bmpPath) {
    SDL_Window* w = SdlWindowOf(window);
    if (w == nullptr || bmpPath == nullptr) return false;
    // Read through the file layer, not SDL's own open: a pipe under the name would hold the start for
    // ever, and the data is read shared like every other picture. An icon is small.
    static uint8_t bytes[256 * 1024];
    FileHandle file = OpenFileShared(bmpPath);
    if (file == nullptr) return false;
    const int32_t n = ReadFileData(file, bytes, sizeof bytes);
    CloseFile(file);
    if (n <= 0) return false;
    SDL_Surface* icon = SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes, n), 1);
    if (icon == nullptr) return false;
    // The transparent colour of all art.
    if (icon->format->palette != nullptr && icon->format->palette->ncolors > 97)
        SDL_SetColorKey(icon, SDL_TRUE, 97);
    SDL_SetWindowIcon(w, icon);
    SDL_FreeSurface(icon);
    return true;
}

bool SdlDesktopWorkArea(int32_t* width, int32_t* height) {
    SDL_Rect area;
    if (SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) return false;
    *width = area.w;
    *height = area.h;
    return true;
}

void SdlShowCursor(bool show) {
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void SdlClientRect(WindowHandle window, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    SDL_Window* w = SdlWindowOf(window);
    if (w == nullptr) return;
    int cx = 0, cy = 0, cw = 0, ch = 0;
    SDL_GetWindowPosition(w, &cx, &cy);
    SDL_GetWindowSize(w, &cw, &ch);
    *x = cx;
    *y = cy;
    *width = cw;
    *height = ch;
}

bool SdlDestroyWindow(WindowHandle handle) {
    SdlWindow* window = Record(handle);
    if (window == nullptr || window->destroyed) return false;
    if (window->sdl != nullptr) SDL_DestroyWindow(window->sdl);
    window->sdl = nullptr;
    window->destroyed = true;
    return true;
}

bool SdlPollEvent(WindowEvent* event) {
    if (gFocusLostDue) {
        gFocusLostDue = false;
        *event = WindowEvent{WindowEventType::kFocusLost, 0, 0};
        return true;
    }
    SDL_Event e;
    for (;;) {
        if (gHasHeld) {
            e = gHeld;
            gHasHeld = false;
        } else if (!SDL_PollEvent(&e)) {
            return false;
        }
        if (Translate(e, event)) return true;
    }
}

bool SdlWaitEvent(int32_t timeoutMs) {
    if (!gHasHeld && !gFocusLostDue) gHasHeld = (timeoutMs < 0 ? SDL_WaitEvent(&gHeld) : SDL_WaitEventTimeout(&gHeld, timeoutMs)) != 0;
    return true;  // the desktop can always send another
}
