// The front end end to end: the real binary, headless, on a small data folder made here (a frame
// bitmap, a parts sheet whose parts are solid blocks and its parts table), driven by key and
// joystick scripts; the checks read "System.dat", the audio log, the exit and frame dumps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/bmp_writer.h"
#include "content/parts_table_format.h"
#include "e2e/foundation_run.h"

namespace {
namespace fs = std::filesystem;

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::string s = ReadTextFile(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Parts 0 (title) and 1 (overlay) are whole screens of colours 50 and 0; every other part is an
// 8 x 4 block of colour n % 90 + 100, laid out in rows below them.
void MakeDataFolder(const fs::path& dir) {
    Picture8 frame;
    frame.width = 320;
    frame.height = 240;
    frame.pixels.assign(320 * 240, 0);
    for (int i = 0; i < 256; ++i) {
        frame.palette[i] =
            Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>((i * 5) & 255), static_cast<uint8_t>(255 - i)};
    }
    WriteBytes(dir / "Data/BB.hcs", WrapHcs(WriteBmp8(frame)));

    Picture8 sheet = frame;
    sheet.height = 240 * 2 + 4 * 25;
    sheet.pixels.assign(320 * sheet.height, 0);
    std::memset(sheet.pixels.data(), 50, 320 * 240);
    PartsTableFile table{};
    std::snprintf(table.sheetName, sizeof table.sheetName, "%s", "Sheet.bmp");
    table.parts[0] = PartRec{0, 0, 320, 240, {}};
    table.parts[1] = PartRec{0, 240, 320, 240, {}};
    for (int n = 2; n < kPartCount; ++n) {
        PartRec& p = table.parts[n];
        p = PartRec{8 * (n % 40), 480 + 4 * (n / 40), 8, 4, {}};
        for (int r = 0; r < 4; ++r) {
            std::memset(sheet.pixels.data() + (p.y + r) * 320 + p.x, n % 90 + 100, 8);
        }
    }
    WriteBytes(dir / "Data/Sheet.bmp", WriteBmp8(sheet));
    WriteBytes(dir / "Data/Title.gpt", PartsTableBytes(table));
}

class FrontEndRun : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(ZELVANE_BUILD_DIR) / "e2e_frontend" / info->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        MakeDataFolder(dir_);
    }

    // Runs the game for at most `ticks` scene calls; the exit code.
    int Run(const std::string& keys, int ticks, const std::vector<std::string>& extra = {}) {
        WriteText(dir_ / "keys.txt", keys);
        std::vector<std::string> args = {"-C", dir_.string(), "--headless", "--keys",
                                         (dir_ / "keys.txt").string()};
        args.insert(args.end(),
                    {"--ticks", std::to_string(ticks), "--audio-log", (dir_ / "audio.log").string()});
        args.insert(args.end(), extra.begin(), extra.end());
        // Its own runtime folder, so that parallel runs never meet at the single-instance lock.
        return RunZelvane(args, dir_.string()).exitCode;
    }

    std::vector<uint8_t> Settings() { return ReadBytes(dir_ / "System.dat"); }
    std::vector<std::string> AudioLines(const std::string& prefix) {
        std::vector<std::string> lines;
        std::istringstream in(ReadTextFile(dir_ / "audio.log"));
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        }
        return lines;
    }

    fs::path dir_;
};

// Key codes.
constexpr const char* kEnter = "28";
constexpr const char* kDown = "208";
constexpr const char* kRight = "205";

// A key script: each press is one call long, followed by a release.
std::string Presses(std::initializer_list<std::pair<int, const char*>> presses) {
    std::string s;
    for (const auto& [tick, key] : presses) {
        s += std::to_string(tick) + " " + key + "\n" + std::to_string(tick + 1) + "\n";
    }
    return s;
}

// Logo cut short at call 5, title confirmed at 10: the menu runs from call 11.
std::string ToMenu() {
    return Presses({{5, kEnter}, {10, kEnter}});
}

TEST_F(FrontEndRun, OptionsAreWrittenOnlyThroughTheBackItem) {
    // Options chosen at 30 (open from 122, fade-in until 212); lives up at 230; down to item 6;
    // leave at 300, written when the fade-out ends at 390.
    std::string keys = ToMenu() + Presses({{20, kDown}, {30, kEnter}, {230, kRight}});
    for (int t = 240; t <= 290; t += 10) keys += Presses({{t, kDown}});
    keys += Presses({{300, kEnter}});
    ASSERT_EQ(Run(keys, 350), 0);
    ASSERT_EQ(Settings().size(), 40u);
    EXPECT_EQ(Settings()[4], 2) << "written before leaving through item 6";
    ASSERT_EQ(Run(keys, 420), 0);
    EXPECT_EQ(Settings()[4], 3);
}

TEST_F(FrontEndRun, QuitEndsTheProgramAfterThe92FrameFade) {
    const std::string keys = ToMenu() + Presses({{20, kDown}, {30, kDown}, {40, kDown}, {50, kEnter}});
    const std::vector<std::string> shots = {"--shot", "140:" + (dir_ / "a.bmp").string(), "--shot",
                                            "145:" + (dir_ / "b.bmp").string()};
    ASSERT_EQ(Run(keys, 1000, shots), 0);
    EXPECT_TRUE(fs::exists(dir_ / "a.bmp"));
    EXPECT_FALSE(fs::exists(dir_ / "b.bmp")) << "still running after the fade";
}

TEST_F(FrontEndRun, MenuCursorSoundPlaysAtTheEndsAndRepeatsEvery16Frames) {
    // Up held 33 calls on item 0: sounds on the press and then every 16 calls.
    const std::string keys = ToMenu() + "20 200\n53\n";
    ASSERT_EQ(Run(keys, 60), 0);
    EXPECT_EQ(AudioLines("play 97 ").size(), 3u);
}
}  // namespace

namespace {
constexpr const char* kUp = "200";

// Menu cursor to `item`, chosen at 40: the chosen scene runs from call 132.
std::string ToMenuItem(int item) {
    std::string keys = ToMenu();
    for (int i = 0; i < item; ++i) keys += Presses({{20 + 5 * i, kDown}});
    return keys + Presses({{40, kEnter}});
}

TEST_F(FrontEndRun, DisplayModeSwitchRestartsTheFrontEndAtTheLogo) {
    // Options active from 223: item 4, right (full screen), item 6, leave at 300; the title menu's
    // first frame (391) switches the mode and the loading scene starts the logo again.
    std::string keys = ToMenuItem(1);
    for (int t = 230; t < 270; t += 10) keys += Presses({{t, kDown}});
    keys += Presses({{270, kRight}, {280, kDown}, {290, kDown}, {300, kEnter}});
    ASSERT_EQ(Run(keys, 700), 0);
    EXPECT_EQ(Settings()[4 + 16], 1);
    const std::string log = ReadTextFile(dir_ / "audio.log");
    const size_t stop = log.find("stop 99");
    ASSERT_NE(stop, std::string::npos);
    EXPECT_NE(log.find("play 99 primary", stop), std::string::npos) << "the logo ran again";
}

// True when row band y0..y0+5 holds a pixel other than the background between x 30 and 200.
bool BandHasText(const Picture8& shot, int y0) {
    const uint8_t background = shot.pixels[100 * 320 + 5];
    for (int y = y0 - 1; y < y0 + 6; ++y) {
        for (int x = 30; x < 200; ++x) {
            if (shot.pixels[y * 320 + x] != background) return true;
        }
    }
    return false;
}

TEST_F(FrontEndRun, TwelveReplaysShowAsTwoPages) {
    for (int n = 0; n < 12; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Replay/Replay%02d.rep", n);
        WriteBytes(dir_ / name, {0, 0, 0x12, 0, 0, 0, 0, 0, 2});
    }
    const std::string keys = ToMenuItem(2) + Presses({{240, kRight}});
    const std::vector<std::string> shots = {"--shot", "235:" + (dir_ / "p1.bmp").string(), "--shot",
                                            "245:" + (dir_ / "p2.bmp").string()};
    ASSERT_EQ(Run(keys, 250, shots), 0);
    Picture8 p1, p2;
    std::string error;
    ASSERT_TRUE(ReadBmp8(ReadBytes(dir_ / "p1.bmp"), &p1, &error)) << error;
    ASSERT_TRUE(ReadBmp8(ReadBytes(dir_ / "p2.bmp"), &p2, &error)) << error;
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(BandHasText(p1, 50 + 10 * i)) << "page 1 line " << i;
        EXPECT_EQ(BandHasText(p2, 50 + 10 * i), i < 2) << "page 2 line " << i;
    }
}

TEST_F(FrontEndRun, KeyConfigurationSwapDefaultsAndExit) {
    // Options from 132 (active 223); item 5 chosen at 300: the key configuration runs from 391,
    // active from 482. Row 0 takes button 1 (swap with B), row 5 restores the defaults, row 4 takes
    // button 7, row 0 takes button 1 again, the exit at 700; back in the options (active 882), item
    // 6 at 900 writes the settings at 990.
    std::string keys = ToMenuItem(1);
    for (int t = 230; t < 280; t += 10) keys += Presses({{t, kDown}});
    keys += Presses({{300, kEnter}});
    for (int t = 510; t < 560; t += 10) keys += Presses({{t, kDown}});
    keys += Presses({{560, kEnter}, {570, kUp}});
    for (int t = 590; t < 630; t += 10) keys += Presses({{t, kUp}});
    for (int t = 640; t < 700; t += 10) keys += Presses({{t, kDown}});
    keys += Presses({{700, kEnter}, {890, kDown}, {900, kEnter}});
    const std::string joy = "0 0 0\n500 0 0 1\n501 0 0\n580 0 0 7\n581 0 0\n630 0 0 1\n631 0 0\n";
    WriteText(dir_ / "joy.txt", joy);
    ASSERT_EQ(Run(keys, 1100, {"--joy", (dir_ / "joy.txt").string()}), 0);
    const std::vector<uint8_t> s = Settings();
    ASSERT_EQ(s.size(), 40u);
    EXPECT_EQ(s[4 + 20], 1);   // attack A
    EXPECT_EQ(s[4 + 21], 0);   // attack B
    EXPECT_EQ(s[4 + 22], 10);  // pause
    EXPECT_EQ(s[4 + 23], 2);   // confirm
    EXPECT_EQ(s[4 + 24], 7);   // screenshot
    const std::vector<uint8_t> keyTable(s.begin() + 29, s.end());
    EXPECT_EQ(keyTable, (std::vector<uint8_t>{45, 44, 28, 0, 0, 0, 0, 88, 0, 0, 1}));
}
}  // namespace
