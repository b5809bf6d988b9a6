// The real window under Xvfb at 1280x960, with and without a window manager (openbox): its size,
// title, class and icon, the picture's scaling in a resized window, and full screen at start-up and
// after a switch in the options; full screen on a 1920x1080 display by the scaling choice. Skipped where Xvfb
// (or, for its cases, openbox) is not installed. The checks read the X server (xwininfo, xprop) and the video
// layer's debug lines; the message box of a second copy is read as a picture (xwd) in the C locale.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "demo_data.h"
#include "e2e/foundation_run.h"
#include "xvfb_server.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool Installed(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

struct Geometry {
    int x = -1, y = -1, w = -1, h = -1;
    bool operator==(const Geometry&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Geometry& g) {
    return o << g.w << "x" << g.h << "+" << g.x << "+" << g.y;
}

std::string Settings(bool fullScreen) {
    std::string s("\x51\xD3\x0C\x00", 4);
    std::string record(36, '\0');
    record[0] = 2;
    record[12] = 3;
    record[16] = fullScreen ? 1 : 0;
    record[20] = 0, record[21] = 1, record[22] = 10, record[23] = 2, record[24] = 5;
    return s + record;
}

// Menu keys of the demo front end (as the headless front-end tests time them): options, down to the
// window item, Right (full screen) or Left (window), back; the title menu then switches the mode.
std::string SwitchKeys(bool toFullScreen) {
    std::string s;
    // Held for three calls: a window event may bring a scene call that is no frame.
    auto press = [&](int t, const char* key) {
        s += std::to_string(t) + " " + key + "\n" + std::to_string(t + 3) + "\n";
    };
    press(5, "28");
    press(10, "28");
    press(20, "208");
    press(40, "28");
    for (int t = 230; t < 270; t += 10) press(t, "208");
    press(270, toFullScreen ? "205" : "203");
    press(280, "208");
    press(290, "208");
    press(300, "28");
    return s;
}

class WindowRun : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Installed("Xvfb") || !Installed("xwininfo") || !Installed("xprop") || !Installed("xdotool"))
            GTEST_SKIP() << "Xvfb, xwininfo, xprop or xdotool missing";
        const fs::path game = fs::path(ZELVANE_BUILD_DIR) / "game";
        if (!fs::exists(game / "Data" / "BB.hcs")) GTEST_SKIP() << "no demo data folder at " << game;
        char tmpl[] = "/tmp/zelvane_window_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        data_ = root_ + "/game";
        CopyDemoData(data_, game);
        StartX();
    }
    void TearDown() override {
        for (pid_t p : {wm_, xvfb_}) {
            if (p > 0) {
                kill(p, SIGTERM);
                waitpid(p, nullptr, 0);
            }
        }
        if (!root_.empty()) fs::remove_all(root_);
    }

    // The X screen's size and depth, as Xvfb takes it.
    virtual const char* Screen() const { return "1280x960x24"; }
    void StartX() {
        xvfb_ = StartXvfb(Screen(), &display_);
        ASSERT_GT(xvfb_, 0) << "Xvfb did not start";
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ZELVANE_DEBUG", "1", 1);
#if defined(__SANITIZE_ADDRESS__)
        // Mesa's GL driver is unloaded at exit, and what it keeps cannot be told from a leak of ours.
        setenv("SDL_RENDER_DRIVER", "software", 1);
#endif
    }
    void StartWindowManager() {
        if (!Installed("openbox")) GTEST_SKIP() << "openbox missing";
        // A loaded machine (a sanitizer suite beside it) can keep openbox from its first window for
        // many seconds, and now and then it gives up on a slow server: wait by the clock, try again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            wm_ = fork();
            if (wm_ == 0) {
                freopen("/dev/null", "w", stdout);
                freopen("/dev/null", "w", stderr);
                execlp("openbox", "openbox", static_cast<char*>(nullptr));
                _exit(127);
            }
            // It names its check window on the root early in its start; a window mapped before it
            // manages windows can wait for ever for its map, so give it a moment more.
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while (std::chrono::steady_clock::now() < deadline) {
                if (Capture("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos) {
                    std::this_thread::sleep_for(500ms);
                    return;
                }
                if (waitpid(wm_, nullptr, WNOHANG) != 0) break;
                std::this_thread::sleep_for(50ms);
            }
            if (waitpid(wm_, nullptr, WNOHANG) == 0) {
                kill(wm_, SIGTERM);
                waitpid(wm_, nullptr, 0);
            }
            wm_ = -1;
        }
        FAIL() << "openbox did not start";
    }

    // Whether the run is still going (it is left to be reaped by FinishZelvane).
    static bool Running(const ZelvaneRun& run) {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(run.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }
    // Waits for the run to end, killing it after `seconds`: a test must fail, never hang.
    static void Finish(ZelvaneRun* run, int seconds = 90) {
        for (int i = 0; i < seconds * 20 && Running(*run); ++i) std::this_thread::sleep_for(50ms);
        if (Running(*run)) kill(run->pid, SIGKILL);
        FinishZelvane(run);
    }
    ZelvaneRun Start(std::vector<std::string> args, int ticks) {
        args.insert(args.begin(), {"-C", data_, "--ticks", std::to_string(ticks)});
        return StartZelvane(args, root_, "window");
    }
    // The game's window, once it is mapped; empty when none appeared. A sanitizer build on a busy
    // machine can take many seconds to start, so the wait is by the clock, not by tries, and the
    // runs last a few hundred frames so that a slow start still finds the window open.
    std::string WaitForWindow() {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string ids = Capture("xdotool search --onlyvisible --class '^zelvane$' 2>/dev/null");
            if (!ids.empty()) return ids.substr(0, ids.find('\n'));
            std::this_thread::sleep_for(25ms);
        }
        return "";
    }
    // What the X server and the run show when no window was found: told apart from a window that
    // never opens.
    static std::string NoWindow(const ZelvaneRun& run) {
        return std::string("no window; the run is ") + (Running(run) ? "still going" : "over") +
               "; windows on the display:\n" + Capture("xwininfo -root -tree 2>&1 | head -40") +
               "its stderr so far:\n" + ReadTextFile(run.errPath);
    }
    // A run whose window is shown, with its id in `id` (empty when none came). A start whose window
    // never shows has been seen now and then beside the sanitizer suite: it is said with what the
    // run printed, ended, and tried once more, so that it is told apart from a window that never
    // opens.
    ZelvaneRun StartShown(const std::vector<std::string>& args, int ticks, std::string* id) {
        ZelvaneRun run = Start(args, ticks);
        *id = WaitForWindow();
        if (!id->empty()) return run;
        std::fprintf(stderr, "%s\ntrying again\n", NoWindow(run).c_str());
        if (Running(run)) kill(run.pid, SIGKILL);
        FinishZelvane(&run);
        run = Start(args, ticks);
        *id = WaitForWindow();
        return run;
    }
    static Geometry Query(const std::string& id) {
        const std::string info = Capture("xwininfo -id " + id);
        Geometry g;
        std::smatch m;
        if (std::regex_search(info, m, std::regex("Absolute upper-left X: +(-?[0-9]+)")))
            g.x = std::stoi(m[1]);
        if (std::regex_search(info, m, std::regex("Absolute upper-left Y: +(-?[0-9]+)")))
            g.y = std::stoi(m[1]);
        if (std::regex_search(info, m, std::regex("Width: +([0-9]+)"))) g.w = std::stoi(m[1]);
        if (std::regex_search(info, m, std::regex("Height: +([0-9]+)"))) g.h = std::stoi(m[1]);
        return g;
    }
    // The window's geometry once it has stayed the same for a moment (a window manager settles it).
    // The window is looked up again each time: a GL renderer makes SDL create it anew. `id` gets the
    // last one seen.
    Geometry Settled(std::string* id = nullptr) {
        Geometry last;
        for (int i = 0; i < 60; ++i) {
            const std::string now = WaitForWindow();
            if (id) *id = now;
            const Geometry g = now.empty() ? Geometry{} : Query(now);
            if (g == last && i >= 4) return g;
            last = g;
            std::this_thread::sleep_for(50ms);
        }
        return last;
    }
    // Waits until the run's stderr holds `text` (the video layer's lines come as frames are shown).
    static bool WaitForText(const ZelvaneRun& run, const std::string& text) {
        for (int i = 0; i < 400; ++i) {
            if (ReadTextFile(run.errPath).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(25ms);
        }
        return false;
    }
    void WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream(data_ + "/" + name, std::ios::binary) << bytes;
    }

    std::string root_, data_, display_;
    pid_t xvfb_ = -1, wm_ = -1;
};

const Geometry kDisplay{0, 0, 1280, 960};

TEST_F(WindowRun, OpensAtThreeTimesWithTitleClassAndIconAndKeepsTheShapeWhenResized) {
    std::string id;
    ZelvaneRun run = StartShown({}, 600, &id);
    ASSERT_FALSE(id.empty()) << NoWindow(run);
    EXPECT_EQ(Settled(&id), (Geometry{160, 120, 960, 720})) << "3x, centred on the 1280x960 work area";
    const std::string props = Capture("xprop -id " + id + " WM_CLASS _NET_WM_NAME _NET_WM_ICON");
    EXPECT_NE(props.find("WM_CLASS(STRING) = \"zelvane\", \"zelvane\""), std::string::npos) << props;
    EXPECT_NE(props.find("\"Zelvane - QuorrinSystem Ver. 1.09 -\""), std::string::npos) << props;
    EXPECT_NE(props.find("Icon (32 x 32)"), std::string::npos) << props;
    EXPECT_TRUE(WaitForText(run, "video: picture 960x720 at 0,0 in 960x720\n")) << "no first frame";
    std::system(("xdotool windowsize " + id + " 1000 500").c_str());
    EXPECT_EQ(Settled(&id), (Geometry{160, 120, 1000, 500}));
    Finish(&run);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("video: picture 960x720 at 0,0 in 960x720\n"), std::string::npos) << run.err;
    // The largest whole multiple, 2x, centred with black borders.
    EXPECT_NE(run.err.find("video: picture 640x480 at 180,10 in 1000x500\n"), std::string::npos) << run.err;
    EXPECT_EQ(ReadTextFile(data_ + "/System.dat").size(), 40u);
    EXPECT_NE(ReadTextFile(data_ + "/zelvane.cfg").find("scale = 0\n"), std::string::npos);
}

TEST_F(WindowRun, ScaleAndScalingFromTheFileAndTheCommandLine) {
    const struct {
        std::string cfg;
        std::vector<std::string> args;
        Geometry window;
        const char* resized;  // the picture's debug line in a 1000x500 window
        const char* note;     // a line stderr must hold; null: no scale was cut
    } cases[] = {
        {"scale = 2\n", {}, {320, 240, 640, 480}, "video: picture 640x480 at 180,10 in 1000x500\n", nullptr},
        {"scale = 2\nscaling = aspect\n",
         {},
         {320, 240, 640, 480},
         "video: picture 666x500 at 167,0 in 1000x500\n",
         nullptr},
        {"scale = 2\nstretch = 1\n",
         {"--scale", "1"},
         {480, 360, 320, 240},
         "video: picture 1000x500 at 0,0 in 1000x500\n",
         nullptr},
        {"scaling = stretch\n",
         {},
         {160, 120, 960, 720},
         "video: picture 1000x500 at 0,0 in 1000x500\n",
         nullptr},
        // 4x is the whole 1280x960 desktop, more than its 85 %: cut to 3x, and said.
        {"scale = 5\n",
         {"--stretch", "--scale", "4"},
         {160, 120, 960, 720},
         "video: picture 1000x500 at 0,0 in 1000x500\n",
         "zelvane: scale 4 does not fit the 1280x960 desktop; using 3\n"},
        {"scale = 8\nscaling = aspect\n",
         {},
         {160, 120, 960, 720},
         "video: picture 666x500 at 167,0 in 1000x500\n",
         "zelvane: scale 8 does not fit the 1280x960 desktop; using 3\n"},
        // A broken file: its problems on stderr, the defaults for the rest.
        {"scale = lots\n\x01\x02\n",
         {},
         {160, 120, 960, 720},
         "video: picture 640x480 at 180,10 in 1000x500\n",
         nullptr},
    };
    for (const auto& c : cases) {
        WriteFile("zelvane.cfg", c.cfg);
        std::string id;
        ZelvaneRun run = StartShown(c.args, 600, &id);
        ASSERT_FALSE(id.empty()) << c.cfg << NoWindow(run);
        EXPECT_EQ(Settled(&id), c.window) << c.cfg;
        EXPECT_TRUE(WaitForText(run, "video: picture ")) << "no first frame";
        std::system(("xdotool windowsize " + id + " 1000 500").c_str());
        Settled(&id);
        Finish(&run);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find(c.resized), std::string::npos) << c.cfg << run.err;
        if (c.note != nullptr)
            EXPECT_NE(run.err.find(c.note), std::string::npos) << c.cfg << run.err;
        else
            EXPECT_EQ(run.err.find("does not fit"), std::string::npos) << c.cfg << run.err;
        EXPECT_EQ(ReadTextFile(data_ + "/zelvane.cfg"), c.cfg) << "the user's file is never rewritten";
    }
}

TEST_F(WindowRun, BrokenSettingsFileIsReportedWithItsLines) {
    WriteFile("zelvane.cfg", "scale = lots\nwobble = 1\nkey.attack_a = Wobble\nkey.pause = P\n");
    ZelvaneRun run = Start({}, 30);
    Finish(&run);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("zelvane.cfg:1: scale must be"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("zelvane.cfg:2: unknown key 'wobble'"), std::string::npos) << run.err;
    // Only SDL can tell a key name it knows: the name is checked once the platform is up.
    EXPECT_NE(run.err.find("zelvane.cfg:3: key.attack_a: no key is called 'Wobble'; Z kept\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("zelvane.cfg:4"), std::string::npos) << run.err;
}

// The bright pixels of a window's picture (xwd, read through netpbm's xwdtopnm) as bands of rows:
// each band's first row, height and the width from its leftmost to its rightmost bright pixel.
struct Band {
    int top, height, width;
};
std::vector<Band> BrightBands(const std::string& windowId) {
    const std::string ppm = Capture("xwd -silent -id " + windowId + " | xwdtopnm 2>/dev/null");
    int w = 0, h = 0, max = 0, used = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255 || w <= 0 ||
        h <= 0 || ppm.size() < static_cast<size_t>(used) + 1 + size_t(w) * h * 3)
        return {};
    const unsigned char* px = reinterpret_cast<const unsigned char*>(ppm.data()) + used + 1;
    std::vector<Band> bands;
    bool inside = false;
    for (int y = 0; y < h; ++y) {
        int left = w, right = -1;
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = px + (size_t(y) * w + x) * 3;
            if (p[0] > 0xB0 && p[1] > 0xB0 && p[2] > 0xB0)
                left = std::min(left, x), right = std::max(right, x);
        }
        if (right < 0) {
            inside = false;
            continue;
        }
        if (!inside) bands.push_back({y, 0, 0});
        inside = true;
        bands.back().height++;
        bands.back().width = std::max(bands.back().width, right - left + 1);
    }
    return bands;
}

TEST_F(WindowRun, AlreadyRunningBoxDrawsItsEnglishSentenceInTheCLocale) {
    if (!Installed("xwd") || !Installed("xwdtopnm")) GTEST_SKIP() << "xwd or xwdtopnm missing";
    // The first copy holds the lock, headless; the second finds it taken and says so in a box.
    ZelvaneRun first = StartZelvane({"--headless", "-C", data_, "--ticks", "4000000000"}, root_, "first");
    for (int i = 0; i < 500 && !fs::exists(data_ + "/System.dat"); ++i) std::this_thread::sleep_for(10ms);
    setenv("LANG", "C", 1);
    setenv("LC_ALL", "C", 1);
    ZelvaneRun second = StartZelvane({"-C", data_}, root_, "second");
    unsetenv("LC_ALL");
    unsetenv("LANG");
    std::string id;
    for (const auto deadline = std::chrono::steady_clock::now() + 60s;
         id.empty() && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(25ms)) {
        const std::string ids = Capture("xdotool search --onlyvisible --name . 2>/dev/null");
        id = ids.substr(0, ids.find('\n'));
    }
    ASSERT_FALSE(id.empty()) << NoWindow(second);
    std::this_thread::sleep_for(500ms);  // drawn after it is mapped
    const std::vector<Band> bands = BrightBands(id);
    Capture("xdotool key --window " + id + " Return");
    Finish(&second, 10);
    kill(first.pid, SIGTERM);
    FinishZelvane(&first);
    EXPECT_NE(second.err.find("警告: Zelvane is already running. 2重起動はだめですよ。"), std::string::npos)
        << second.err;
    // Two lines of letters: the sentence, as wide as a sentence, and the button's OK; the Japanese
    // line, which this locale's fonts cannot draw, is not there as stray marks.
    ASSERT_EQ(bands.size(), 2u) << "bright bands in the box";
    EXPECT_GT(bands[0].width, 150) << "the sentence";
    EXPECT_LT(bands[0].height, 30) << "one line";
    EXPECT_LT(bands[1].width, 40) << "OK";
}

TEST_F(WindowRun, FullScreenAtStartCoversTheDisplayWithoutAWindowManager) {
    WriteFile("System.dat", Settings(true));
    std::string id;
    ZelvaneRun run = StartShown({}, 500, &id);
    ASSERT_FALSE(id.empty()) << NoWindow(run);
    EXPECT_EQ(Settled(&id), kDisplay);
    Finish(&run);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("video: picture 1280x960 at 0,0 in 1280x960\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("in 320x240"), std::string::npos) << "never a zoomed corner: " << run.err;
}

TEST_F(WindowRun, FullScreenAtStartCoversTheDisplayWithOpenbox) {
    StartWindowManager();
    WriteFile("System.dat", Settings(true));
    std::string id;
    ZelvaneRun run = StartShown({}, 500, &id);
    ASSERT_FALSE(id.empty()) << NoWindow(run);
    EXPECT_EQ(Settled(&id), kDisplay);
    Finish(&run);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("video: picture 1280x960 at 0,0 in 1280x960\n"), std::string::npos) << run.err;
}

// A 1920x1080 display, which no whole multiple of 320x240 fills.
class WideWindowRun : public WindowRun {
  protected:
    const char* Screen() const override { return "1920x1080x24"; }
};

TEST_F(WideWindowRun, FullScreenPictureByTheScalingChoice) {
    const struct {
        const char* cfg;
        const char* picture;
    } cases[] = {
        {"", "video: picture 1280x960 at 320,60 in 1920x1080\n"},  // 4x, borders on all sides
        {"scaling = aspect\n", "video: picture 1440x1080 at 240,0 in 1920x1080\n"},
        {"scaling = stretch\n",
         "video: picture 1440x1080 at 240,0 in 1920x1080\n"},  // full screen keeps the shape
    };
    WriteFile("System.dat", Settings(true));
    for (const auto& c : cases) {
        WriteFile("zelvane.cfg", c.cfg);
        std::string id;
        ZelvaneRun run = StartShown({}, 300, &id);
        ASSERT_FALSE(id.empty()) << c.cfg << NoWindow(run);
        EXPECT_EQ(Settled(&id), (Geometry{0, 0, 1920, 1080})) << c.cfg;
        Finish(&run);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find(c.picture), std::string::npos) << c.cfg << run.err;
    }
}

class WindowSwitch : public WindowRun, public ::testing::WithParamInterface<bool> {
  protected:
    // Runs the options' switch and returns the window's geometry once it reached `want` (or what it
    // was when the run ended). The window may be made anew by the switch, so it is looked up again.
    Geometry SwitchAndWatch(const Geometry& want) {
        const std::string keys = root_ + "/switch.keys";
        std::ofstream(keys) << SwitchKeys(want == kDisplay);
        ZelvaneRun run = Start({"--keys", keys}, 470);
        Geometry seen;
        int same = 0;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline && Running(run)) {
            std::string id = WaitForWindow();
            seen = id.empty() ? Geometry{} : Query(id);
            same = seen == want ? same + 1 : 0;
            if (same == 5) break;
            std::this_thread::sleep_for(50ms);
        }
        Finish(&run);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        err_ = run.err;
        return seen;
    }
    std::string err_;
};

TEST_P(WindowSwitch, ToFullScreenAndTheNextStartIsFine) {
    if (GetParam()) StartWindowManager();
    EXPECT_EQ(SwitchAndWatch(kDisplay), kDisplay) << err_;
    const std::string settings = ReadTextFile(data_ + "/System.dat");
    ASSERT_EQ(settings.size(), 40u);
    EXPECT_EQ(settings[4 + 16], 1) << "full screen saved";
    std::string id;
    ZelvaneRun next = StartShown({}, 500, &id);
    ASSERT_FALSE(id.empty()) << NoWindow(next);
    EXPECT_EQ(Settled(&id), kDisplay);
    Finish(&next);
    EXPECT_EQ(next.exitCode, 0) << next.err;
}

TEST_F(WindowSwitch, BackToAWindowOfThreeTimesWithoutAWindowManager) {
    WriteFile("System.dat", Settings(true));
    const Geometry want{160, 120, 960, 720};
    EXPECT_EQ(SwitchAndWatch(want), want) << err_;
    EXPECT_EQ(ReadTextFile(data_ + "/System.dat")[4 + 16], 0);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, WindowSwitch, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Openbox" : "None";
                         });

}  // namespace
