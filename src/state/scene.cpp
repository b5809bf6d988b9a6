/*
 * Holds the scene pointers and folds the frame gates asked during one scene call into a single
 * wake-up time. Passed or refused, a gate reports its next due time to NoteGate, which keeps the
 * earliest. ResetFrameGates must therefore run before the scene and EarliestFrameGate after it.
 */
#include "state/scene.h"

#include "platform/clock.h"

SceneProc CurrentScene = nullptr;
SceneProc FrontEndScene = nullptr;
FocusLostProc FocusLostHook = nullptr;
RectRec ScreenRect;
RectRec FieldRect;

namespace {
SceneProc gTeardown = nullptr;
// Set by every frame gate during a scene call: whether one was asked, and when the earliest is due.
bool gGateAsked = false;
bool gGatesPass = false;
uint32_t gGateDue = 0;

void NoteGate(uint32_t due, uint32_t now) {
    // Signed distances from now keep the order across the clock's wrap: at now 0xFFFFFFF8, due
    // 0xFFFFFFFC (4 ms ahead) beats due 8 (16 ms ahead), though 8 is the smaller number.
    if (!gGateAsked || static_cast<int32_t>(due - now) < static_cast<int32_t>(gGateDue - now)) gGateDue = due;
    gGateAsked = true;
}
}  // namespace

bool FrameDueAt(uint32_t& lastFrameTime, uint32_t now) {
    if (now - lastFrameTime < kFrameMs) {
        NoteGate(lastFrameTime + kFrameMs, now);
        return false;
    }
    lastFrameTime = now;
    NoteGate(now + kFrameMs, now);
    return true;
}

bool FrameDue(uint32_t& lastFrameTime) {
    const uint32_t now = ClockMs();
    if (gGatesPass) {
        lastFrameTime = now;
        NoteGate(now + kFrameMs, now);
        return true;
    }
    return FrameDueAt(lastFrameTime, now);
}

void SetFrameGatesPass(bool pass) {
    gGatesPass = pass;
}

void ResetFrameGates() {
    gGateAsked = false;
}

bool EarliestFrameGate(uint32_t* due) {
    if (gGateAsked) *due = gGateDue;
    return gGateAsked;
}

void SetTeardown(SceneProc teardown) {
    gTeardown = teardown;
}

int32_t ShutdownScene(WindowHandle window) {
    return gTeardown ? gTeardown(window) : 0;
}
