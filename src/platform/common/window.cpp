// The window calls of the chosen backend, and the events the program causes itself (destroy, quit,
// the headless window's activation): a small queue delivered before the system's own events, so
// that every backend gives them in the order they happened.
#include "platform/window.h"

#include "platform/common/backend.h"

namespace {
constexpr int kQueueSize = 16;
WindowEvent gQueue[kQueueSize];
int gQueueHead = 0;
int gQueueCount = 0;

bool Unqueue(WindowEvent* event) {
    if (gQueueCount == 0) return false;
    *event = gQueue[gQueueHead];
    gQueueHead = (gQueueHead + 1) % kQueueSize;
    --gQueueCount;
    return true;
}
}  // namespace

void QueueWindowEvent(WindowEventType type, int32_t x, int32_t y) {
    if (gQueueCount == kQueueSize) return;  // only destroy/quit/restore go here; overflow cannot matter
    gQueue[(gQueueHead + gQueueCount) % kQueueSize] = WindowEvent{type, x, y};
    ++gQueueCount;
}

WindowHandle CreateAppWindow(const char* title, int32_t width, int32_t height, bool fullScreen) {
    return Backend().createWindow(title, width, height, fullScreen);
}

void ShowAppWindow(WindowHandle window) {
    Backend().showWindow(window);
}

void SetWindowClientSize(WindowHandle window, int32_t width, int32_t height) {
    Backend().setClientSize(window, width, height);
}

void CenterAppWindow(WindowHandle window) {
    Backend().centerWindow(window);
}

void SetWindowFullScreen(WindowHandle window, bool fullScreen) {
    Backend().setFullScreen(window, fullScreen);
}

bool SetAppWindowIcon(WindowHandle window, const char* bmpPath) {
    return Backend().setIcon(window, bmpPath);
}

bool GetDesktopWorkArea(int32_t* width, int32_t* height) {
    return Backend().desktopWorkArea(width, height);
}

void ShowMouseCursor(bool show) {
    Backend().showCursor(show);
}

void GetWindowClientRect(WindowHandle window, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    int32_t cx = 0, cy = 0, cw = 320, ch = 240;
    Backend().clientRect(window, &cx, &cy, &cw, &ch);
    if (x) *x = cx;
    if (y) *y = cy;
    if (width) *width = cw;
    if (height) *height = ch;
}

void DestroyAppWindow(WindowHandle window) {
    if (window != nullptr && Backend().destroyWindow(window)) QueueWindowEvent(WindowEventType::kDestroyed, 0, 0);
}

void PostQuit(int32_t code) {
    QueueWindowEvent(WindowEventType::kQuit, code, 0);
}

bool PollWindowEvent(WindowEvent* event) {
    if (Unqueue(event)) return true;
    return Backend().pollEvent(event);
}

bool WaitForWindowEvent(int32_t timeoutMs) {
    if (gQueueCount > 0) return true;
    return Backend().waitEvent(timeoutMs);
}
