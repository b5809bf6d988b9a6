// The one application window and the event pump of the main loop. The window procedure of the shell
// reads the events below; the platform never calls into the game. The headless backend has no window:
// CreateAppWindow returns a stand-in handle, the window is always "active" and the only events are the
// ones the program itself causes (destroy, quit).
#pragma once
#include <cstdint>

struct PlatformWindow;
using WindowHandle = PlatformWindow*;

enum class WindowEventType : int32_t {
    kNone,
    kClose,      // the close box or the window manager asked to close
    kDestroyed,  // DestroyAppWindow ran
    kQuit,       // PostQuit ran; x holds the exit code
    kMinimized,
    kRestored,   // shown again after being minimised
    kMoved,      // x, y: new client origin in screen coordinates
    kResized,    // x, y: new client width and height
    kFocusLost,  // the keyboard focus went elsewhere; follows the activation event that loss also gives
};

struct WindowEvent {
    WindowEventType type;
    int32_t x;
    int32_t y;
};

// Called once at start-up by the shell. Creates a hidden window with the title and a client area of
// width x height; in full screen it covers the display once ShowAppWindow shows it. Null on failure.
WindowHandle CreateAppWindow(const char* title, int32_t width, int32_t height, bool fullScreen);
// Called once at start-up after CreateAppWindow, and by the display-mode switch.
void ShowAppWindow(WindowHandle window);
// Called by the display's SetClientSize helper: resizes so that the client area is width x height,
// keeping the top-left corner.
void SetWindowClientSize(WindowHandle window, int32_t width, int32_t height);
// Called by the display's CenterWindow helper: centres the window on the primary screen's work area.
void CenterAppWindow(WindowHandle window);
// Called by the display-mode switch: desktop full screen (no mode change) or back to windowed. A full
// screen that the window manager did not carry out (or that no window manager exists to carry out) is
// done directly: the window is given the display's bounds.
void SetWindowFullScreen(WindowHandle window, bool fullScreen);
// Called once at start-up after CreateAppWindow: the window's icon from an 8-bit or true-colour BMP,
// colour index 97 transparent. False (and no icon) when the file is missing or not a picture.
bool SetAppWindowIcon(WindowHandle window, const char* bmpPath);
// Called before the window is made, to size it: the primary screen's work area. False when unknown
// (headless, or SDL cannot say).
bool GetDesktopWorkArea(int32_t* width, int32_t* height);
// Called at start-up and by the display-mode switch: hides the cursor in full screen, shows it windowed.
void ShowMouseCursor(bool show);
// Read by the shell after start-up and on move/resize events: client origin (screen coordinates) and size.
void GetWindowClientRect(WindowHandle window, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
// Called by the display failure path and by the shell's close handling. Queues a kDestroyed event.
void DestroyAppWindow(WindowHandle window);
// Called by the shell when the window is destroyed: the next event taken is kQuit with this code.
void PostQuit(int32_t code);

// Called by the main loop: takes the next event without blocking; false when none is waiting.
bool PollWindowEvent(WindowEvent* event);
// Called by the native driver between frame steps: blocks until an event is waiting or timeoutMs
// passes (timeoutMs < 0: no limit), taking none. False when no event can ever arrive (no window
// system, nothing queued), so that the driver never waits for ever.
bool WaitForWindowEvent(int32_t timeoutMs);
