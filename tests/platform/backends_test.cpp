// The platform interface as the core calls it, run against every backend that can run here from one
// table of cases: headless always, SDL with its dummy video and audio drivers, and SDL on a real X
// server where Xvfb is installed. Beside them, what one backend alone has: the SDL key table, and the
// picture placement and single-instance lock that every backend shares.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "devices/sound_fixtures.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/instance_lock.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/message_box.h"
#include "platform/platform.h"
#include "platform/sdl/keyboard_table.h"
#include "platform/video.h"
#include "platform/window.h"
#include "xvfb_server.h"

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

TEST(Keyboard, AChosenKeyGivesTheCodeOfItsAction) {
    // Names as SDL spells them (any case); scancodes are USB usage numbers.
    const struct {
        uint8_t dik;
        const char* name;
        bool known;
        int32_t scancode;
    } cases[] = {
        {0x2C, "Space", true, 44},                               // attack A on Space
        {0xC8, "w", true, 26},                                   // up on W, lower case
        {0xCB, "Left Shift", true, 225},                         // a name with a space in it
        {0x1C, "Keypad 5", true, 93},    {0x2D, "Z", true, 29},  // attack B on attack A's default key
        {0x2C, "X", true, 27},                                   // and A on B's: a swap
        {0x01, "Wobble", false, 0},      {0x01, "", false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SdlKeyboardSetBinding(c.dik, c.name), c.known) << c.name;
        if (c.known) {
            EXPECT_EQ(BoundDikFromScancode(c.scancode), c.dik) << c.name;
        }
    }
    EXPECT_EQ(BoundDikFromScancode(41), 0x01) << "Escape still gives its own code: no name was bound";
    EXPECT_EQ(BoundDikFromScancode(82), 0xC8) << "Up still gives up beside W";
    EXPECT_EQ(DikFromScancode(44), 0x39) << "the table itself is untouched";
    EXPECT_EQ(BoundDikFromScancode(-1), 0);
    EXPECT_EQ(BoundDikFromScancode(100000), 0);
    SdlKeyboardClearBindings();
    for (int32_t s = 0; s < 512; ++s) EXPECT_EQ(BoundDikFromScancode(s), DikFromScancode(s)) << s;
}

TEST(Video, PicturePlacement) {
    constexpr VideoScaling kInteger = VideoScaling::kInteger, kAspect = VideoScaling::kAspect,
                           kStretch = VideoScaling::kStretch;
    const struct {
        VideoScaling scaling;
        int32_t ow, oh, x, y, w, h;
    } cases[] = {
        {kStretch, 640, 480, 0, 0, 640, 480},
        {kStretch, 1000, 300, 0, 0, 1000, 300},  // aspect not kept
        {kAspect, 1920, 1080, 240, 0, 1440, 1080},
        {kAspect, 1280, 1024, 0, 32, 1280, 960},
        {kAspect, 320, 240, 0, 0, 320, 240},
        {kAspect, 0, 0, 0, 0, 0, 0},
        {kAspect, 1000, 500, 167, 0, 666, 500},  // a wide window: black bars left and right
        {kAspect, 960, 720, 0, 0, 960, 720},
        {kAspect, 400, 1000, 0, 350, 400, 300},
        {kAspect, 1, 1, 0, 0, 1, 0},                 // too small for a whole row: nothing drawn
        {kInteger, 1920, 1080, 320, 60, 1280, 960},  // 4x, bars on all four sides
        {kInteger, 1000, 500, 180, 10, 640, 480},
        {kInteger, 1280, 960, 0, 0, 1280, 960},
        {kInteger, 1279, 960, 159, 120, 960, 720},  // one pixel short of 4x: 3x
        {kInteger, 640, 2000, 0, 760, 640, 480},    // a tall output: the width decides
        {kInteger, 320, 240, 0, 0, 320, 240},
        {kInteger, 319, 239, 0, 0, 318, 239},  // not even 1x fits: the aspect fit
        {kInteger, 319, 100, 93, 0, 133, 100},
        {kInteger, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        int32_t x, y, w, h;
        VideoDestRect(c.scaling, c.ow, c.oh, &x, &y, &w, &h);
        const std::string what = std::to_string(static_cast<int>(c.scaling)) + " in " + std::to_string(c.ow) +
                                 "x" + std::to_string(c.oh);
        EXPECT_EQ(x, c.x) << what;
        EXPECT_EQ(y, c.y) << what;
        EXPECT_EQ(w, c.w) << what;
        EXPECT_EQ(h, c.h) << what;
    }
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

// --- Every backend through the interface -------------------------------------------------------

enum class Kind { kHeadless, kSdlDummy, kSdlX11 };

struct BackendCase {
    const char* name;
    Kind kind;
    bool virtualClock;     // the clock moves only when advanced
    bool eventsCanArrive;  // a wait may end in an event nobody queued
    bool workArea;         // a desktop that reports its size
    bool audioDevice;      // a sound device that opens
};

const BackendCase kBackends[] = {
    {"Headless", Kind::kHeadless, true, false, false, false},
    {"SdlDummy", Kind::kSdlDummy, false, true, true, true},
    {"SdlX11", Kind::kSdlX11, false, true, true, true},
};

bool Installed(const char* program) {
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// One X server for the whole suite.
pid_t gXvfb = -1;
std::string gDisplay;

bool StartSuiteXvfb() {
    if (gXvfb > 0) return true;
    if (!Installed("Xvfb")) return false;
    gXvfb = StartXvfb("640x480x24", &gDisplay);
    return gXvfb > 0;
}

class Backends : public ::testing::TestWithParam<BackendCase> {
  protected:
    static void TearDownTestSuite() {
        if (gXvfb > 0) {
            kill(gXvfb, SIGTERM);
            waitpid(gXvfb, nullptr, 0);
            gXvfb = -1;
        }
    }
    void SetUp() override {
        const Kind kind = GetParam().kind;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The software renderer: nothing a GL driver keeps at exit is mistaken for a leak of ours.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        if (kind == Kind::kSdlDummy) setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (kind == Kind::kSdlX11) {
            if (!StartSuiteXvfb()) GTEST_SKIP() << "Xvfb is not installed or did not start";
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("DISPLAY", gDisplay.c_str(), 1);
        }
        ASSERT_TRUE(PlatformInit(kind == Kind::kHeadless)) << GetParam().name;
        Drain();
    }
    void TearDown() override {
        AudioClose();
        VideoClose();
        if (window_ != nullptr) DestroyAppWindow(window_);
        Drain();
        PlatformQuit();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_RENDER_DRIVER");
    }
    static void Drain() {
        WindowEvent ev;
        while (PollWindowEvent(&ev)) {
        }
    }
    // Events until one of `type` comes, for at most two seconds of real time.
    static bool EventCame(WindowEventType type, WindowEvent* out = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        WindowEvent ev;
        do {
            while (PollWindowEvent(&ev)) {
                if (ev.type != type) continue;
                if (out) *out = ev;
                return true;
            }
        } while (WaitForWindowEvent(50) && std::chrono::steady_clock::now() < deadline);
        return false;
    }
    WindowHandle window_ = nullptr;
};

TEST_P(Backends, OneWindowShownActiveDestroyedOnceThenTheQuit) {
    window_ = CreateAppWindow("zelvane test", 320, 240, false);
    ASSERT_NE(window_, nullptr);
    EXPECT_EQ(CreateAppWindow("second", 320, 240, false), nullptr);  // one window per process
    ShowAppWindow(window_);
    EXPECT_TRUE(EventCame(WindowEventType::kRestored)) << "a shown window is active";
    int32_t x = -1, y = -1, w = 0, h = 0;
    GetWindowClientRect(window_, &x, &y, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);

    DestroyAppWindow(window_);
    DestroyAppWindow(window_);  // a second time: nothing more
    PostQuit(7);
    WindowEvent ev{};
    int destroyed = 0;
    while (PollWindowEvent(&ev) && ev.type != WindowEventType::kQuit)
        destroyed += ev.type == WindowEventType::kDestroyed;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ev.type, WindowEventType::kQuit);
    EXPECT_EQ(ev.x, 7);
    window_ = nullptr;
}

TEST_P(Backends, AWaitEndsAtOnceForAQueuedEventAndNeverHangsWithoutOne) {
    PostQuit(0);
    EXPECT_TRUE(WaitForWindowEvent(-1));  // queued: no wait at all
    Drain();
    // Nothing queued: a backend without a window system says no event can come, instead of waiting.
    EXPECT_EQ(WaitForWindowEvent(20), GetParam().eventsCanArrive);
    Drain();
}

TEST_P(Backends, ClockIsVirtualOnlyWhereItShouldBe) {
    SetVirtualClock(0xFFFFFFF0u);
    const uint32_t before = ClockMs();
    AdvanceVirtualClock(32);
    const uint32_t after = ClockMs();
    if (GetParam().virtualClock) {
        EXPECT_EQ(before, 0xFFFFFFF0u);
        EXPECT_EQ(after, 16u);  // wrapped
    } else {
        EXPECT_LT(after - before, 1000u) << "a real clock ignores the virtual one";
    }
    EXPECT_GT(WallClockSeconds(), 1700000000u);
}

TEST_P(Backends, PresentedPictureIsKeptForFrameDumps) {
    window_ = CreateAppWindow("zelvane test", 320, 240, false);
    ASSERT_NE(window_, nullptr);
    ShowAppWindow(window_);
    ASSERT_EQ(VideoOpen(window_), 1);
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
    EXPECT_EQ(last[239 * 320 + 318], 0);
    EXPECT_EQ(VideoLastPalette()[9].blue, 3);
    VideoClose();
}

TEST_P(Backends, APictureNobodyShowsOrReadsIsOnlyCounted) {
    window_ = CreateAppWindow("zelvane test", 320, 240, false);
    ASSERT_NE(window_, nullptr);
    ShowAppWindow(window_);
    ASSERT_EQ(VideoOpen(window_), 1);
    static uint8_t pixels[240 * 320];
    pixels[5] = 4;
    VideoColor palette[256] = {};
    VideoSetKeepPicture(false);
    const bool shown = GetParam().kind != Kind::kHeadless;
    EXPECT_EQ(VideoWantsPicture(), shown);
    const uint32_t before = VideoTiming().presents;
    VideoPresent(pixels, 320, palette);
    EXPECT_EQ(VideoTiming().presents, before + 1);
    if (shown) {
        // A backend that shows the picture keeps it as ever.
        ASSERT_NE(VideoLastPixels(), nullptr);
        EXPECT_EQ(VideoLastPixels()[5], 4);
    } else {
        EXPECT_EQ(VideoLastPixels(), nullptr);
        EXPECT_EQ(VideoLastPalette(), nullptr);
    }
    // Asked for again, the next present keeps it.
    VideoSetKeepPicture(true);
    EXPECT_TRUE(VideoWantsPicture());
    pixels[5] = 6;
    VideoPresent(pixels, 320, palette);
    ASSERT_NE(VideoLastPixels(), nullptr);
    EXPECT_EQ(VideoLastPixels()[5], 6);
    VideoClose();
}

TEST_P(Backends, ScriptedKeyboardAndJoystickAreWhatTheGameReads) {
    uint8_t script[256] = {};
    script[200] = 0x80;
    script[28] = 0x80;
    KeyboardSetScripted(script);
    uint8_t state[256];
    std::memset(state, 0x55, sizeof(state));
    KeyboardRead(state);
    EXPECT_EQ(0, std::memcmp(state, script, 256));

    JoystickState s{};
    s.axes[0] = -1000;
    s.buttons[3] = 0x80;
    JoystickSetScripted(&s);
    EXPECT_EQ(JoystickOpen(), 1);
    JoystickState got{};
    EXPECT_EQ(JoystickRead(&got), 1);
    EXPECT_EQ(got.axes[0], -1000);
    EXPECT_EQ(got.buttons[3], 0x80);
    JoystickClose();
}

TEST_P(Backends, KeysAreBoundOnlyWhereTheBackendHasAKeyboard) {
    const bool real = GetParam().kind != Kind::kHeadless;
    EXPECT_EQ(KeyboardSetBinding(0x2C, "Space"), real);
    EXPECT_FALSE(KeyboardSetBinding(0x2C, "Wobble"));
    EXPECT_FALSE(KeyboardSetBinding(0, "Space")) << "code 0 is no key";
    EXPECT_FALSE(KeyboardSetBinding(0x2C, nullptr));
    SdlKeyboardClearBindings();
}

TEST_P(Backends, WorkAreaOnlyWhereADesktopExists) {
    int32_t w = 0, h = 0;
    EXPECT_EQ(GetDesktopWorkArea(&w, &h), GetParam().workArea);
    if (GetParam().workArea) {
        EXPECT_GT(w, 0);
    }
}

TEST_P(Backends, MessageBoxLineIsOnStderr) {
    // A real desktop's box waits for its OK, which no test presses.
    if (GetParam().kind == Kind::kSdlX11) GTEST_SKIP() << "a real box would wait for its OK";
    testing::internal::CaptureStderr();
    ShowMessageBox(nullptr, "Sentence.", "text", "caption");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "caption: Sentence. text\n");
}

TEST_P(Backends, TheSameSoundCallsLogTheSameLines) {
    char folder[] = "/tmp/zelvane_backends_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    WriteBytes(dir + "/beep.wav", SquareWav(4410, 8000));
    WriteBytes(dir + "/bad.wav", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
    const AudioBackend running = AudioOpen(AudioBackend::kDevice, (dir + "/audio.log").c_str());
    EXPECT_EQ(running, GetParam().audioDevice ? AudioBackend::kDevice : AudioBackend::kNull);
    EXPECT_FALSE(AudioDeviceRefused());
    AudioLoad(3, (dir + "/beep.wav").c_str(), 0);
    AudioLoad(4, (dir + "/bad.wav").c_str(), 0);
    AudioPlay(3, true, 0, 1);
    AudioPlay(4, true, 1, 1);
    EXPECT_EQ(AudioPlayingCount(3), 1);  // played until stopped
    AudioSetVolume(1, -1200);
    AudioStop(3);
    EXPECT_EQ(AudioPlayingCount(3), 0);
    AudioClose();
    const std::string bad = dir + "/bad.wav";
    EXPECT_EQ(ReadText(dir + "/audio.log"), "load 3 wav " + dir + "/beep.wav ok\n" + "load 4 wav " + bad +
                                                " bad-format\n" +
                                                "play 3 secondary 0 1 ok\n"
                                                "play 4 secondary 1 1 empty-slot\n"
                                                "volume 1 -1200 ok\n"
                                                "stop 3\n");
    std::filesystem::remove_all(dir);
}

// A pipe, a folder or a device where the icon or a sound should be is refused at once, by every
// backend, instead of holding the start in its open. An alarm ends a blocked open, so that it fails
// the test instead of hanging it.
TEST_P(Backends, NamesThatAreNoFilesAreRefusedWithoutWaiting) {
    char folder[] = "/tmp/zelvane_nofile_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    ASSERT_EQ(mkfifo((dir + "/pipe.bmp").c_str(), 0644), 0);
    std::filesystem::create_directory(dir + "/folder.bmp");
    window_ = CreateAppWindow("zelvane test", 320, 240, false);
    AudioOpen(AudioBackend::kDevice, (dir + "/audio.log").c_str());
    std::string log;
    for (const std::string& name : {dir + "/pipe.bmp", dir + "/folder.bmp", std::string("/dev/zero")}) {
        SCOPED_TRACE(name);
        alarm(30);
        EXPECT_FALSE(SetAppWindowIcon(window_, name.c_str()));
        AudioLoad(3, name.c_str(), 0);
        alarm(0);
        log += "load 3 wav " + name + " no-file\n";
    }
    AudioClose();
    EXPECT_EQ(ReadText(dir + "/audio.log"), log);
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Every, Backends, ::testing::ValuesIn(kBackends),
                         [](const testing::TestParamInfo<BackendCase>& info) { return info.param.name; });

}  // namespace
