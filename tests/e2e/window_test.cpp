// The real window under Xvfb at 1280x960, with and without a window manager (openbox): its size,
// title, class and icon, the picture's scaling in a resized window, and full screen at start-up and
// after a switch in the options; full screen on a 1920x1080 display by the scaling choice. Skipped where Xvfb
// (or, for its cases, openbox) is not installed. The checks read the X server (xwininfo, xprop) and the video
// layer's debug lines; the message box of a second copy is read as a picture (xwd) in the C locale.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/window_run.h"

namespace {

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
