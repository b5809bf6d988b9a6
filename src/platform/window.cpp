// The application window and the event pump. SDL events are folded into the few kinds the shell's
// window procedure handles; events the program causes itself (destroy, quit) go through a small queue
// so that both backends deliver them in the order they happened. Full screen is checked on the X
// server itself, since SDL believes in a full screen that no window manager carried out.
#include "platform/window.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/debug_output.h"
#include "platform/platform.h"
#include "platform/sdl_internal.h"

namespace {
PlatformWindow gWindow{nullptr, true, false};

constexpr int kQueueSize = 16;
WindowEvent gQueue[kQueueSize];
int gQueueHead = 0;
int gQueueCount = 0;

void Queue(WindowEventType type, int32_t x, int32_t y) {
    if (gQueueCount == kQueueSize) return;  // only destroy/quit/restore go here; overflow cannot matter
    gQueue[(gQueueHead + gQueueCount) % kQueueSize] = WindowEvent{type, x, y};
    ++gQueueCount;
}

bool Unqueue(WindowEvent* event) {
    if (gQueueCount == 0) return false;
    *event = gQueue[gQueueHead];
    gQueueHead = (gQueueHead + 1) % kQueueSize;
    --gQueueCount;
    return true;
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
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    *out = WindowEvent{ActivationEvent(), 0, 0};
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}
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

bool DisplayBoundsOf(SDL_Window* w, SDL_Rect* bounds) {
    const int index = SDL_GetWindowDisplayIndex(w);
    return index >= 0 && SDL_GetDisplayBounds(index, bounds) == 0;
}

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

// SDL's desktop full screen asks the window manager; without one the X window keeps its size while
// SDL renders for the whole display (a zoomed corner). So without a window manager, or when the one
// there did not carry the request out, full screen is done directly.
void EnterFullScreen(SDL_Window* w) {
    SDL_Rect bounds;
    if (!DisplayBoundsOf(w, &bounds)) {
        SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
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
}

void LeaveFullScreen(SDL_Window* w) {
    SDL_SetWindowFullscreen(w, 0);
    SDL_SetWindowBordered(w, SDL_TRUE);
}

}  // namespace

SDL_Window* SdlWindowOf(WindowHandle window) {
    if (window == nullptr || window->destroyed) return nullptr;
    return window->sdl;
}

WindowHandle CreateAppWindow(const char* title, int32_t width, int32_t height, bool fullScreen) {
    if (!gWindow.destroyed) return nullptr;  // one window per process
    if (PlatformHeadless()) {
        gWindow = PlatformWindow{nullptr, false, fullScreen};
        return &gWindow;
    }
    // Full screen is entered once the window is shown, where it can be checked.
    const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    SDL_Window* w =
        SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (w == nullptr) return nullptr;
    gWindow = PlatformWindow{w, false, fullScreen};
    return &gWindow;
}

void ShowAppWindow(WindowHandle window) {
    SDL_Window* w = SdlWindowOf(window);
    if (w == nullptr) {
        if (window != nullptr && !window->destroyed) Queue(WindowEventType::kRestored, 0, 0);
        return;
    }
    SDL_ShowWindow(w);
    SDL_RaiseWindow(w);
    if (window->fullScreen) EnterFullScreen(w);
}

void SdlKeepFullScreen(WindowHandle window) {
    SDL_Window* w = SdlWindowOf(window);
    if (w == nullptr || !window->fullScreen) return;
    SDL_Rect bounds;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!DisplayBoundsOf(w, &bounds) || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    XSync(info.info.x11.display, False);
    if (CoversBounds(bounds, info.info.x11.display, info.info.x11.window)) return;
    FullScreenDirectly(w, bounds, info.info.x11.display, info.info.x11.window);
}

bool SdlWindowFullScreen(WindowHandle window) {
    return window != nullptr && !window->destroyed && window->fullScreen;
}

void SetWindowClientSize(WindowHandle window, int32_t width, int32_t height) {
    SDL_Window* w = SdlWindowOf(window);
    if (w == nullptr) return;
    int x = 0, y = 0;
    SDL_GetWindowPosition(w, &x, &y);
    SDL_SetWindowSize(w, width, height);
    SDL_SetWindowPosition(w, x, y);
}

void CenterAppWindow(WindowHandle window) {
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

void SetWindowFullScreen(WindowHandle window, bool fullScreen) {
    SDL_Window* w = SdlWindowOf(window);
    if (w == nullptr) return;
    if (fullScreen == window->fullScreen) return;
    window->fullScreen = fullScreen;
    if (fullScreen) {
        EnterFullScreen(w);
    } else {
        LeaveFullScreen(w);
    }
}

bool SetAppWindowIcon(WindowHandle window, const char* bmpPath) {
    SDL_Window* w = SdlWindowOf(window);
    if (w == nullptr || bmpPath == nullptr) return false;
    SDL_Surface* icon = SDL_LoadBMP(bmpPath);
    if (icon == nullptr) return false;
    // The transparent colour of all art.
    if (icon->format->palette != nullptr && icon->format->palette->ncolors > 97)
        SDL_SetColorKey(icon, SDL_TRUE, 97);
    SDL_SetWindowIcon(w, icon);
    SDL_FreeSurface(icon);
    return true;
}

bool GetDesktopWorkArea(int32_t* width, int32_t* height) {
    if (PlatformHeadless()) return false;
    SDL_Rect area;
    if (SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) return false;
    *width = area.w;
    *height = area.h;
    return true;
}

void ShowMouseCursor(bool show) {
    if (PlatformHeadless()) return;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void GetWindowClientRect(WindowHandle window, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    int cx = 0, cy = 0, cw = 320, ch = 240;
    SDL_Window* w = SdlWindowOf(window);
    if (w != nullptr) {
        SDL_GetWindowPosition(w, &cx, &cy);
        SDL_GetWindowSize(w, &cw, &ch);
    }
    if (x) *x = cx;
    if (y) *y = cy;
    if (width) *width = cw;
    if (height) *height = ch;
}

void DestroyAppWindow(WindowHandle window) {
    if (window == nullptr || window->destroyed) return;
    if (window->sdl != nullptr) SDL_DestroyWindow(window->sdl);
    window->sdl = nullptr;
    window->destroyed = true;
    Queue(WindowEventType::kDestroyed, 0, 0);
}

void PostQuit(int32_t code) {
    Queue(WindowEventType::kQuit, code, 0);
}

bool PollWindowEvent(WindowEvent* event) {
    if (Unqueue(event)) return true;
    if (PlatformHeadless()) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (Translate(e, event)) return true;
    }
    return false;
}

bool WaitWindowEvent(WindowEvent* event, int32_t timeoutMs) {
    if (Unqueue(event)) return true;
    if (PlatformHeadless()) return false;
    SDL_Event e;
    int ok = timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
    return ok != 0 && Translate(e, event);
}
