// The headless backend: no window, no devices, a virtual clock. Every run of the same input gives the
// same frames: the clock moves only when the frame step (or a test) advances it, the window is always
// active, and the only events are the ones the program causes itself. Audio runs the null mixer.
#include "platform/common/backend.h"

namespace {

struct HeadlessWindow {
    bool destroyed = true;
};
HeadlessWindow gWindow;
uint32_t gVirtualMs = 0;

HeadlessWindow* Live(WindowHandle handle) {
    auto* window = reinterpret_cast<HeadlessWindow*>(handle);
    return window != nullptr && !window->destroyed ? window : nullptr;
}

bool Init() {
    return true;
}
void Quit() {}

WindowHandle MakeWindow(const char*, int32_t, int32_t, bool) {
    if (!gWindow.destroyed) return nullptr;  // one window per process
    gWindow.destroyed = false;
    return reinterpret_cast<WindowHandle>(&gWindow);
}

void ShowOnly(WindowHandle window) {
    // Shown means active at once: nothing else will ever say so.
    if (Live(window) != nullptr) QueueWindowEvent(WindowEventType::kRestored, 0, 0);
}

void NoSize(WindowHandle, int32_t, int32_t) {}
void NoWindowCall(WindowHandle) {}
void NoFullScreen(WindowHandle, bool) {}
bool NoIcon(WindowHandle, const char*) {
    return false;
}
bool NoWorkArea(int32_t*, int32_t*) {
    return false;
}
void NoCursor(bool) {}
void NoClientRect(WindowHandle, int32_t*, int32_t*, int32_t*, int32_t*) {}

bool EndWindow(WindowHandle handle) {
    HeadlessWindow* window = Live(handle);
    if (window == nullptr) return false;
    window->destroyed = true;
    return true;
}

bool NoEvent(WindowEvent*) {
    return false;
}
bool NeverAnEvent(int32_t) {
    return false;
}

uint32_t VirtualMs() {
    return gVirtualMs;
}
void AdvanceClock(uint32_t ms) {
    gVirtualMs += ms;
}
void SetClock(uint32_t ms) {
    gVirtualMs = ms;
}

int32_t OpenVideo(WindowHandle window) {
    return window != nullptr ? 1 : 0;
}
void CloseVideo() {}

void NoKeys(uint8_t*) {}
bool NoKeyBinding(uint8_t, const char*) {
    return false;
}
int32_t NoJoystick() {
    return 0;
}
void NoJoystickClose() {}
int32_t NoJoystickRead(JoystickState*) {
    return 0;
}

}  // namespace

const PlatformBackend kHeadlessBackend = {
    .name = "headless",
    .init = Init,
    .quit = Quit,
    .createWindow = MakeWindow,
    .showWindow = ShowOnly,
    .setClientSize = NoSize,
    .centerWindow = NoWindowCall,
    .setFullScreen = NoFullScreen,
    .setIcon = NoIcon,
    .desktopWorkArea = NoWorkArea,
    .showCursor = NoCursor,
    .clientRect = NoClientRect,
    .destroyWindow = EndWindow,
    .pollEvent = NoEvent,
    .waitEvent = NeverAnEvent,
    .messageBox = nullptr,
    .clockMs = VirtualMs,
    .advanceClock = AdvanceClock,
    .setClock = SetClock,
    .clockUs = nullptr,
    .videoOpen = OpenVideo,
    .videoClose = CloseVideo,
    .videoPresent = nullptr,
    .videoRefreshHz = nullptr,
    .keyboardRead = NoKeys,
    .keyboardSetBinding = NoKeyBinding,
    .joystickOpen = NoJoystick,
    .joystickClose = NoJoystickClose,
    .joystickRead = NoJoystickRead,
    .joystickAddMappings = nullptr,
    .audioOpen = nullptr,
};
