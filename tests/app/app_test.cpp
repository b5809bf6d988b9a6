// The frame gate every scene uses and the teardown that runs once.
#include "app/app.h"

#include <gtest/gtest.h>

#include "gfx/window_info.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "state/scene.h"

namespace {

TEST(FrameGate, SixteenMillisecondsByUnsignedDifference) {
    const struct {
        uint32_t last, now;
        bool due;
    } cases[] = {
        {1000, 1000, false},    {1000, 1015, false},     {1000, 1016, true},
        {1000, 5000, true},     {0xFFFFFFF8u, 4, false},  // across the wrap: 12 ms
        {0xFFFFFFF8u, 8, true},                           // across the wrap: 16 ms
    };
    for (const auto& c : cases) {
        uint32_t last = c.last;
        EXPECT_EQ(FrameDueAt(last, c.now), c.due) << c.last << " -> " << c.now;
        EXPECT_EQ(last, c.due ? c.now : c.last);
    }
}

TEST(FrameGate, TwoCallsWithinAFrameRunOneAndAPauseRunsOneNotSixty) {
    ASSERT_TRUE(PlatformInit(true));
    SetVirtualClock(50000);
    uint32_t last = 0;
    int frames = 0;
    frames += FrameDue(last);
    AdvanceVirtualClock(10);
    frames += FrameDue(last);
    EXPECT_EQ(frames, 1);
    // One second without calls, then calls every millisecond: no catch-up burst.
    AdvanceVirtualClock(1000);
    frames = 0;
    for (int ms = 0; ms < 16; ++ms) {
        frames += FrameDue(last);
        AdvanceVirtualClock(1);
    }
    EXPECT_EQ(frames, 1);
    // The next frame waits 16 ms from the late one.
    EXPECT_TRUE(FrameDue(last));
}

TEST(FrameGate, DisplayPacingPassesTheGateAndCountsTheFrameFromNow) {
    ASSERT_TRUE(PlatformInit(true));
    SetVirtualClock(50000);
    uint32_t last = 50000;
    AdvanceVirtualClock(15);
    ResetFrameGates();
    SetFrameGatesPass(true);
    EXPECT_TRUE(FrameDue(last));
    EXPECT_EQ(last, 50015u);
    uint32_t other = 50015;
    EXPECT_FALSE(FrameDueAt(other, 50020));  // the rule against a given time never passes early
    SetFrameGatesPass(false);
    EXPECT_FALSE(FrameDue(last));
    uint32_t due = 0;
    ASSERT_TRUE(EarliestFrameGate(&due));
    EXPECT_EQ(due, 50031u);
}

TEST(Shutdown, RunsOnceAndClosesTheWindow) {
    ASSERT_TRUE(PlatformInit(true));
    WindowEvent ev;
    while (PollWindowEvent(&ev)) {
    }
    WindowHandle window = CreateAppWindow("t", 320, 240, false);
    ASSERT_NE(window, nullptr);
    WindowInfo.window = window;
    SetTeardown(AppTeardown);
    ShutdownScene(window);
    ShutdownScene(window);  // as a plain call after running as a scene: nothing more happens
    int destroyed = 0, quits = 0;
    while (PollWindowEvent(&ev)) {
        destroyed += ev.type == WindowEventType::kDestroyed;
        quits += ev.type == WindowEventType::kQuit;
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_GE(quits, 1);
}
TEST(WindowProc, ActiveOnlyWhileNotMinimisedAndCloseEndsTheLoop) {
    ASSERT_TRUE(PlatformInit(true));
    WindowInfo = WindowInfoRec{};
    int32_t code = -1;
    const struct {
        WindowEvent event;
        int32_t active;
    } steps[] = {
        {{WindowEventType::kRestored, 0, 0}, 1}, {{WindowEventType::kMinimized, 0, 0}, 0},
        {{WindowEventType::kMoved, 30, 40}, 0},  // moving does not wake a minimised window
        {{WindowEventType::kRestored, 0, 0}, 1}, {{WindowEventType::kResized, 640, 480}, 1},
    };
    for (const auto& s : steps) {
        EXPECT_FALSE(WindowProc(s.event, &code));
        EXPECT_EQ(WindowInfo.active, s.active);
    }
    EXPECT_EQ(WindowInfo.clientX, 30);
    EXPECT_EQ(WindowInfo.clientY, 40);
    EXPECT_EQ(WindowInfo.clientWidth, 640);
    EXPECT_EQ(WindowInfo.clientHeight, 480);

    // A close request destroys the window; the quit it posts ends the loop with code 0.
    WindowEvent ev;
    while (PollWindowEvent(&ev)) {
    }
    WindowInfo.window = CreateAppWindow("t", 320, 240, false);
    ASSERT_NE(WindowInfo.window, nullptr);
    while (PollWindowEvent(&ev)) {
    }
    EXPECT_FALSE(WindowProc(WindowEvent{WindowEventType::kClose, 0, 0}, &code));
    bool quit = false;
    while (!quit && PollWindowEvent(&ev)) quit = WindowProc(ev, &code);
    EXPECT_TRUE(quit);
    EXPECT_EQ(code, 0);
}

// The focus loss reaches the game's hook and nothing else: the activation event that comes with it
// decides whether the window is active.
int gFocusLosses = 0;
void CountFocusLoss() {
    ++gFocusLosses;
}

TEST(WindowProc, FocusLossGoesToTheGamesHookAndLeavesTheActivationAlone) {
    WindowInfo = WindowInfoRec{};
    int32_t code = -1;
    FocusLostHook = nullptr;
    EXPECT_FALSE(WindowProc(WindowEvent{WindowEventType::kFocusLost, 0, 0}, &code));  // no hook yet
    FocusLostHook = CountFocusLoss;
    for (int32_t active : {1, 0}) {
        WindowInfo.active = active;
        gFocusLosses = 0;
        EXPECT_FALSE(WindowProc(WindowEvent{WindowEventType::kFocusLost, 0, 0}, &code));
        EXPECT_EQ(gFocusLosses, 1);
        EXPECT_EQ(WindowInfo.active, active);
    }
    FocusLostHook = nullptr;
}
}  // namespace
