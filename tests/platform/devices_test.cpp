// Keyboard code table, picture placement, clock and the single-instance lock.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "platform/clock.h"
#include "platform/instance_lock.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/video.h"

namespace {

TEST(Keyboard, ScancodesGiveTheDirectInputCodes) {
    // SDL scancodes are USB usage numbers.
    const struct {
        int32_t scancode;
        uint8_t dik;
    } cases[] = {
        {4, 0x1E},    // A
        {29, 0x2C},   // Z
        {30, 0x02},   // 1
        {39, 0x0B},   // 0
        {40, 0x1C},   // Return
        {41, 0x01},   // Escape
        {44, 0x39},   // Space
        {58, 0x3B},   // F1
        {69, 0x58},   // F12
        {82, 0xC8},   // Up
        {80, 0xCB},   // Left
        {79, 0xCD},   // Right
        {81, 0xD0},   // Down
        {88, 0x9C},   // keypad Enter
        {224, 0x1D},  // left Ctrl
        {225, 0x2A},  // left Shift
        {226, 0x38},  // left Alt
        {228, 0x9D},  // right Ctrl
        {229, 0x36},  // right Shift
        {230, 0xB8},  // right Alt
        {135, 0x73},  // ro (Japanese)
        {137, 0x7D},  // yen
        {0, 0},       // unknown
        {-1, 0},     {100000, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(DikFromScancode(c.scancode), c.dik) << "scancode " << c.scancode;
}

TEST(Keyboard, NoTwoKeysShareACodeExceptTrueAliases) {
    std::map<uint8_t, int> seen;
    for (int s = 0; s < 512; ++s) {
        uint8_t d = DikFromScancode(s);
        if (d == 0) continue;
        auto [it, fresh] = seen.emplace(d, s);
        if (!fresh) {
            // Backslash/non-US hash and PrintScreen/SysRq are one physical key each.
            bool alias =
                (d == 0x2B && it->second == 49 && s == 50) || (d == 0xB7 && it->second == 70 && s == 154);
            EXPECT_TRUE(alias) << "scancodes " << it->second << " and " << s << " both give " << int(d);
        }
    }
    EXPECT_GE(seen.size(), 100u);  // a full PC keyboard, not a handful of keys
}

TEST(Keyboard, ScriptedStateIsWhatTheGameReads) {
    ASSERT_TRUE(PlatformInit(true));
    uint8_t script[256] = {};
    script[200] = 0x80;
    script[28] = 0x80;
    KeyboardSetScripted(script);
    uint8_t state[256];
    std::memset(state, 0x55, sizeof(state));
    KeyboardRead(state);
    EXPECT_EQ(0, std::memcmp(state, script, 256));
}

TEST(Joystick, ScriptedControllerIsAttached) {
    ASSERT_TRUE(PlatformInit(true));
    JoystickState s{};
    s.axes[0] = -1000;
    s.buttons[3] = 0x80;
    JoystickSetScripted(&s);
    EXPECT_EQ(JoystickOpen(), 1);
    JoystickState got{};
    EXPECT_EQ(JoystickRead(&got), 1);
    EXPECT_EQ(got.axes[0], -1000);
    EXPECT_EQ(got.buttons[3], 0x80);
}

TEST(Video, PicturePlacement) {
    const struct {
        bool keepAspect;
        int32_t ow, oh, x, y, w, h;
    } cases[] = {
        {false, 640, 480, 0, 0, 640, 480},    // stretched
        {false, 1000, 300, 0, 0, 1000, 300},  // stretched, aspect not kept
        {true, 1920, 1080, 240, 0, 1440, 1080},
        {true, 1280, 1024, 0, 32, 1280, 960},
        {true, 320, 240, 0, 0, 320, 240},
        {true, 0, 0, 0, 0, 0, 0},
        {true, 1000, 500, 167, 0, 666, 500},  // a wide window: black bars left and right
        {true, 960, 720, 0, 0, 960, 720},
        {true, 400, 1000, 0, 350, 400, 300},
        {true, 1, 1, 0, 0, 1, 0},  // too small for a whole row: nothing drawn
    };
    for (const auto& c : cases) {
        int32_t x, y, w, h;
        VideoDestRect(c.keepAspect, c.ow, c.oh, &x, &y, &w, &h);
        EXPECT_EQ(x, c.x) << c.ow << "x" << c.oh;
        EXPECT_EQ(y, c.y) << c.ow << "x" << c.oh;
        EXPECT_EQ(w, c.w) << c.ow << "x" << c.oh;
        EXPECT_EQ(h, c.h) << c.ow << "x" << c.oh;
    }
}

TEST(Video, HeadlessKeepsTheLastPicture) {
    ASSERT_TRUE(PlatformInit(true));
    static uint8_t pixels[240][400];  // a wider pitch than the picture
    pixels[0][0] = 7;
    pixels[239][319] = 9;
    pixels[239][320] = 1;  // beyond the picture: not copied
    VideoColor palette[256] = {};
    palette[9] = VideoColor{1, 2, 3, 0};
    VideoPresent(&pixels[0][0], 400, palette);
    const uint8_t* last = VideoLastPixels();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last[0], 7);
    EXPECT_EQ(last[239 * 320 + 319], 9);
    EXPECT_EQ(VideoLastPalette()[9].blue, 3);
}

TEST(Clock, VirtualClockMovesOnlyWhenAdvancedAndWraps) {
    ASSERT_TRUE(PlatformInit(true));
    SetVirtualClock(0xFFFFFFF0u);
    EXPECT_EQ(ClockMs(), 0xFFFFFFF0u);
    AdvanceVirtualClock(32);
    EXPECT_EQ(ClockMs(), 16u);
}

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstEnds) {
    char tmpl[] = "/tmp/zelvane_lock_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = before != nullptr ? before : "";
    setenv("XDG_RUNTIME_DIR", tmpl, 1);
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    pid_t holder = fork();
    if (holder == 0) {
        char r = AcquireInstanceLock("LockTest") == InstanceLockResult::kAcquired ? 'y' : 'n';
        (void)!write(toParent[1], &r, 1);
        (void)!read(toChild[0], &r, 1);  // hold until told to end
        _exit(0);
    }
    char r = 0;
    ASSERT_EQ(read(toParent[0], &r, 1), 1);
    EXPECT_EQ(r, 'y');
    auto tryInChild = [] {
        pid_t pid = fork();
        if (pid == 0) _exit(static_cast<int>(AcquireInstanceLock("LockTest")));
        int status = 0;
        waitpid(pid, &status, 0);
        return static_cast<InstanceLockResult>(WEXITSTATUS(status));
    };
    EXPECT_EQ(tryInChild(), InstanceLockResult::kAlreadyRunning);
    EXPECT_EQ(tryInChild(), InstanceLockResult::kAlreadyRunning);  // the refused copy did not disturb it
    (void)!write(toChild[1], "x", 1);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(tryInChild(), InstanceLockResult::kAcquired);  // the lock ends with its process
    if (before != nullptr) {
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
    std::filesystem::remove_all(tmpl);
}
}  // namespace
