// Numbers on the interstitial screens, seen as a player sees them: the volume values of the pause
// menu and the bonus and total of the stage-clear screen must be drawn with the interface's digit
// glyphs at their places. The real binary runs headless on the test content set; each frame dump is
// compared glyph pixel by glyph pixel with the parts sheet.
#include <gtest/gtest.h>

#include <cstdio>

#include "content/bmp_writer.h"
#include "content/parts_table_format.h"
#include "e2e/game_content.h"

namespace {
namespace fs = std::filesystem;
using namespace game_content;

constexpr int kEnter = 28, kEscape = 1, kDown = 208, kLeft = 203;
constexpr int kDigitBase = 60;

struct Rect {
    int left, top, right, bottom;
};
constexpr Rect kScreen = {0, 0, 320, 240};
constexpr Rect kField = {40, 0, 280, 240};

class ScreenText : public ::testing::Test {
  protected:
    static fs::path root_;
    static int gameStart_;  // scene call of game frame 0
    static PartsTableFile* table_;
    static Picture8 sheet_;

    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("zelvane_qa_text_" + std::to_string(getpid()));
        fs::remove_all(root_);
        ASSERT_TRUE(BuildGameData(root_ / "clean"));
        ASSERT_EQ(RunGame(root_ / "clean", "", {"--ticks", "2"}).exitCode, 0);
        table_ = new PartsTableFile;
        ASSERT_TRUE(PartsTableFromBytes(ReadBytes(root_ / "clean/Data/Title.gpt"), table_));
        std::string error;
        ASSERT_TRUE(ReadBmp8(ReadBytes(root_ / "clean/Data" / table_->sheetName), &sheet_, &error)) << error;
        // The first game frame: a probe run counts the traced frames.
        const fs::path probe = Copy("probe");
        GameRunResult r =
            RunGame(probe, EnterGame(400).Text(),
                    {"--ticks", "600", "--trace", (probe.parent_path() / "trace.json").string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::ifstream in(probe.parent_path() / "trace.json");
        int lines = 0;
        for (std::string l; std::getline(in, l);) ++lines;
        ASSERT_GT(lines, 100) << "the game was not reached: " << r.err;
        gameStart_ = 600 - lines;
    }
    static void TearDownTestSuite() {
        delete table_;
        table_ = nullptr;
        if (!std::getenv("ZELVANE_KEEP")) fs::remove_all(root_);
    }
    static fs::path Copy(const char* name) {
        const fs::path to = root_ / name / "data";
        fs::remove_all(to);
        fs::create_directories(to.parent_path());
        fs::copy(root_ / "clean", to, fs::copy_options::recursive);
        return to;
    }
    static KeyTimeline EnterGame(int until) {
        KeyTimeline k;
        for (int t = 10; t + 10 < until; t += 20) k.Press(kEnter, t, 10);
        return k;
    }
    static int At(int frame) { return gameStart_ + frame; }
    static const PartRec& Part(int n) { return table_->parts[n]; }

    // Mismatching glyph pixels of `digits` drawn plain from (x, y) with `spacing`, inside `clip`;
    // -1 when no glyph pixel fell inside the clip (nothing could be checked).
    static int DigitMismatches(const Picture8& frame, const std::string& digits, int x, int y, int spacing,
                               Rect clip) {
        int checked = 0, bad = 0;
        for (char c : digits) {
            const PartRec& p = Part(kDigitBase + (c - '0'));
            for (int j = 0; j < p.height; ++j) {
                for (int i = 0; i < p.width; ++i) {
                    const int sx = p.x + i, sy = p.y + j;
                    if (sx < 0 || sy < 0 || sx >= sheet_.width || sy >= sheet_.height) continue;
                    const uint8_t want = sheet_.pixels[sy * sheet_.width + sx];
                    const int dx = x + i, dy = y - 1 + j;  // digits sit one pixel higher
                    if (want == 97 || dx < clip.left || dy < clip.top || dx >= clip.right ||
                        dy >= clip.bottom)
                        continue;
                    ++checked;
                    if (frame.pixels[dy * frame.width + dx] != want) ++bad;
                }
            }
            x += p.width + spacing;
        }
        return checked == 0 ? -1 : bad;
    }
    static Picture8 Shot(const fs::path& file) {
        Picture8 p;
        std::string error;
        EXPECT_TRUE(ReadBmp8(ReadBytes(file), &p, &error)) << file << ": " << error;
        EXPECT_EQ(p.width * p.height, 320 * 240);
        return p;
    }
};
fs::path ScreenText::root_;
int ScreenText::gameStart_ = 0;
PartsTableFile* ScreenText::table_ = nullptr;
Picture8 ScreenText::sheet_;

TEST_F(ScreenText, PauseMenuShowsBothVolumeValues) {
    const fs::path data = Copy("pause");
    const fs::path dir = data.parent_path();
    KeyTimeline k = EnterGame(gameStart_);
    k.Press(kEscape, At(50));
    k.Press(kDown, At(60));   // effect volume
    k.Press(kLeft, At(80));   // one step down
    k.Press(kDown, At(100));  // music volume
    const std::string a = (dir / "a.bmp").string(), b = (dir / "b.bmp").string(),
                      c = (dir / "c.bmp").string();
    GameRunResult r =
        RunGame(data, k.Text(),
                {"--ticks", std::to_string(At(120)), "--shot", std::to_string(At(70)) + ":" + a, "--shot",
                 std::to_string(At(90)) + ":" + b, "--shot", std::to_string(At(110)) + ":" + c});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const int effectY = Part(58).height + 36;
    EXPECT_EQ(DigitMismatches(Shot(a), "9600", kField.right - 40, effectY, 1, kScreen), 0);
    EXPECT_EQ(DigitMismatches(Shot(b), "9500", kField.right - 40, effectY, 1, kScreen), 0);
    EXPECT_EQ(DigitMismatches(Shot(c), "9600", kField.right - 40, 83, 1, kScreen), 0);
}

TEST_F(ScreenText, StageClearShowsTheBonusAndTheNewTotal) {
    const fs::path data = Copy("clear");
    const fs::path dir = data.parent_path();
    KeyTimeline k = EnterGame(gameStart_);
    k.Hold(kLeft, At(0), At(1010));  // the fixture's dodge: stage 1 asks for stage 2 at frame 1000
    const std::string shot = (dir / "clear.bmp").string();
    GameRunResult r =
        RunGame(data, k.Text(),
                {"--ticks", std::to_string(At(1010)), "--shot", std::to_string(At(1005)) + ":" + shot,
                 "--trace", (dir / "trace.json").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in(dir / "trace.json");
    std::string last;
    for (std::string l; std::getline(in, l);) last = l;
    ASSERT_NE(last.find("\"playState\":3"), std::string::npos) << "no stage clear: " << last;
    ASSERT_NE(last.find("\"score\":0,"), std::string::npos) << last;
    const Picture8 frame = Shot(shot);
    const int w60 = Part(60).width;
    EXPECT_EQ(DigitMismatches(frame, "100000", kField.right - 6 * w60 - 3, 100, -1, kField), 0);
    EXPECT_EQ(DigitMismatches(frame, "000100000", kField.right - 9 * w60,
                              Part(75).height + Part(76).height + 123, -1, kField),
              0);
}

}  // namespace
