// The interstitial screens and the HUD gauge, called frame by frame as the game scene calls them:
// the pause menus' steps, cursor wrap, held keys, volume clamps and results, the watcher's keyboard
// for the replay pause menu, the continue screen's credits rules, the stage-clear bonus once per
// press with its blink, and the width of the gauge bar.
#include <algorithm>
#include <climits>
#include <cstring>

#include "gfx/blend_tables.h"
#include "play/game_fixture.h"
#include "play/game_screens.h"

namespace {

class Screens : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        ASSERT_EQ(GameInit(nullptr), 1);
        GameStatus.pauseStep = 0;
        ReplayPauseStep = 0;
    }
    // One frame with exactly these keys down in `state`.
    int32_t With(uint8_t* state, std::initializer_list<int> keys, ScreenResult (*screen)()) {
        std::memset(state, 0, 256);
        for (int k : keys) state[k] = 0x80;
        return screen();
    }
    int32_t Pause(std::initializer_list<int> keys) { return With(KeyState, keys, PauseMenu); }
};

TEST_F(Screens, PauseMenuOpensFreshIgnoresTheHeldPauseKeyAndClosesOnTheNextPress) {
    PauseCursor = 3;
    GameStatus.menuHidden = 1;
    KeyHeld[kKeyEscape] = 1;  // the game scene's trigger took the press that opened the menu
    EXPECT_EQ(Pause({kKeyEscape}), 0);
    EXPECT_EQ(PauseCursor, 0);
    EXPECT_EQ(GameStatus.menuHidden, 0);
    EXPECT_EQ(GameStatus.pauseStep, 1);
    for (int i = 0; i < 30; ++i) ASSERT_EQ(Pause({kKeyEscape}), 0);
    EXPECT_EQ(Pause({}), 0);
    EXPECT_EQ(Pause({kKeyEscape}), 0);  // the closing step is set, the menu still drawn
    EXPECT_EQ(GameStatus.pauseStep, 2);
    EXPECT_EQ(Pause({}), 1);
    EXPECT_EQ(GameStatus.pauseStep, 0);
    EXPECT_EQ(PauseCursor, 0);
}

TEST_F(Screens, PauseMenuCursorWrapsAndItemsGiveTheirResults) {
    struct Case {
        int key;
        int presses;
        int cursor;
        int32_t result;  // after confirm
    } cases[] = {{kKeyUp, 1, 4, 3}, {kKeyUp, 2, 3, 2}, {kKeyDown, 3, 3, 2}, {kKeyDown, 5, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.presses);
        GameStatus.pauseStep = 0;
        ASSERT_EQ(Pause({}), 0);
        for (int i = 0; i < c.presses; ++i) {
            ASSERT_EQ(Pause({c.key}), 0);
            ASSERT_EQ(Pause({}), 0);
        }
        EXPECT_EQ(PauseCursor, c.cursor);
        ASSERT_EQ(Pause({kKeyEnter}), 0);
        EXPECT_EQ(Pause({}), c.result);
        if (c.result == 0) {
            EXPECT_EQ(GameStatus.menuHidden, 1) << "confirm on item 0 hides the menu";
        }
    }
}

TEST_F(Screens, HiddenMenuIgnoresCursorKeysAndVolumesStopAtTheirLimits) {
    ASSERT_EQ(Pause({}), 0);
    ASSERT_EQ(Pause({kKeyEnter}), 0);
    ASSERT_EQ(GameStatus.menuHidden, 1);
    ASSERT_EQ(Pause({kKeyDown}), 0);
    EXPECT_EQ(PauseCursor, 0);
    // Nothing of the menu is drawn: the picture is the frozen one.
    EXPECT_EQ(std::memcmp(FrameImage.pixels, SnapshotImage.pixels, 320 * 240), 0);
    ASSERT_EQ(Pause({kKeyEnter}), 0);
    ASSERT_EQ(GameStatus.menuHidden, 0);

    struct Case {
        int item;
        int16_t* volume;
        int16_t start;
        int key;
        int16_t after;
    } cases[] = {{1, &GameStatus.effectVolume, -9550, kKeyLeft, -9600},
                 {1, &GameStatus.effectVolume, -50, kKeyRight, 0},
                 {2, &GameStatus.musicVolume, -9600, kKeyLeft, -9600},
                 {2, &GameStatus.musicVolume, -300, kKeyRight, -200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        PauseCursor = c.item;
        *c.volume = c.start;
        ASSERT_EQ(Pause({c.key}), 0);
        ASSERT_EQ(Pause({}), 0);
        EXPECT_EQ(*c.volume, c.after);
    }
}

TEST_F(Screens, ReplayPauseMenuListensToTheWatcherOnly) {
    ReplayPauseStep = 0;
    ASSERT_EQ(With(ViewerKeyState, {}, ReplayPauseMenu), 0);
    std::memset(ViewerKeyState, 0, 256);
    for (int i = 0; i < 3; ++i) {
        std::memset(KeyState, 0, 256);
        KeyState[kKeyEscape] = KeyState[kKeyDown] = (i % 2) ? 0 : 0x80;
        ASSERT_EQ(ReplayPauseMenu(), 0);
    }
    EXPECT_EQ(ReplayPauseCursor, 0);
    EXPECT_EQ(ReplayPauseStep, 1);
    EXPECT_EQ(GameStatus.pauseStep, 0) << "the pause menu's own step is untouched";
    ASSERT_EQ(With(ViewerKeyState, {kKeyDown}, ReplayPauseMenu), 0);
    EXPECT_EQ(ReplayPauseCursor, 1);
    ASSERT_EQ(With(ViewerKeyState, {kKeyEscape}, ReplayPauseMenu), 0);
    EXPECT_EQ(With(ViewerKeyState, {}, ReplayPauseMenu), 1);
}

TEST_F(Screens, ContinueScreenCreditsAndPlayback) {
    struct Case {
        int8_t credits, setting, cursor;
        int key;
        bool replay;
        int32_t result;
        int8_t creditsAfter;
    } cases[] = {
        {3, 3, 0, kKeyEnter, false, 1, 2},  // continue: a credit spent, lives refilled
        {3, 3, 1, kKeyEnter, false, 3, 3},  // give up without a continue: the save question
        {2, 3, 1, kKeyEnter, false, 2, 2},  // give up after a continue: straight to the title
        {0, 3, 0, kKeyUp, false, 0, 0},     // no credits: the cursor is forced to give up
        {3, 3, 0, 0, true, 2, 3},           // playback ends at once
        {3, 3, 0, 0, false, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.credits) << " " << int(c.cursor) << " " << c.key);
        SystemData.credits = static_cast<uint8_t>(c.setting);
        SystemData.lives = 4;
        GameStatus.credits = c.credits;
        GameStatus.lives = -1;
        GameStatus.continueCursor = c.cursor;
        replayActive = c.replay ? 1 : 0;
        std::memset(KeyHeld, 0, sizeof KeyHeld);
        EXPECT_EQ(With(KeyState, {c.key}, ContinueScreen), c.result);
        EXPECT_EQ(GameStatus.credits, c.creditsAfter);
        EXPECT_EQ(GameStatus.lives, c.result == 1 ? 4 : -1);
        if (c.credits <= 0) {
            EXPECT_EQ(GameStatus.continueCursor, 1);
        }
    }
    replayActive = 0;
}

TEST_F(Screens, StageClearAddsTheBonusOncePerPressAndBlinksWithinRange) {
    SystemData.credits = 3;
    GameStatus.credits = 1;  // two continues used
    GameStatus.score = 1234;
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(With(KeyState, {}, StageClearScreen), 0);
        ASSERT_GE(ClearBlinkLevel, -2);
        ASSERT_LE(ClearBlinkLevel, 103);
    }
    EXPECT_EQ(With(KeyState, {kKeyEnter}, StageClearScreen), 1);
    EXPECT_EQ(GameStatus.score, 1234 + 90000);
    EXPECT_EQ(ClearBlinkLevel, 100);
    EXPECT_EQ(ClearBlinkStep, -3);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(With(KeyState, {kKeyEnter}, StageClearScreen), 0);
    EXPECT_EQ(GameStatus.score, 1234 + 90000);
    // A score at the top of the range wraps like every other score addition.
    GameStatus.score = INT32_MAX - 9;
    GameStatus.credits = 3;
    ASSERT_EQ(With(KeyState, {}, StageClearScreen), 0);
    EXPECT_EQ(With(KeyState, {kKeyEnter}, StageClearScreen), 1);
    EXPECT_EQ(GameStatus.score, INT32_MIN + 99990);
}

TEST_F(Screens, GaugeBarIsGaugeOverOneHundredPixelsWide) {
    const int32_t barY = FieldRect.bottom - PartsTable.parts[55].height - 7;
    auto columns = [&](int16_t gauge) {
        std::memset(FrameImage.pixels, 0, 320 * 240);
        GameStatusRec status{};
        status.gauge = gauge;
        DrawHudGauge(&status);
        std::vector<uint8_t> row(FrameImage.pixels + (barY + 2) * 320, FrameImage.pixels + (barY + 3) * 320);
        return row;
    };
    const std::vector<uint8_t> empty = columns(0);
    struct Case {
        int16_t gauge;
        int width;
    } cases[] = {{5000, 50}, {10000, 100}, {199, 1}, {99, 0}, {-500, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gauge);
        const std::vector<uint8_t> row = columns(c.gauge);
        int first = -1, last = -1;
        for (int x = 0; x < 320; ++x) {
            if (row[x] == empty[x]) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (c.width == 0) {
            EXPECT_EQ(first, -1);
        } else {
            EXPECT_EQ(first, FieldRect.left + 4);
            EXPECT_EQ(last, FieldRect.left + 4 + c.width - 1);
        }
    }
}

// Where every piece of the screens lands, worked out by hand from the layout rules with a table of
// part sizes chosen so that each rule gives a different answer. Only the part under test has a width,
// so the changed pixels are exactly that part (clipped), and their value tells the blend level.
TEST_F(Screens, PartsLandWhereTheLayoutPutsThem) {
    enum Screen { kPause, kReplayPause, kContinue, kSave, kClear, kHud };
    struct Size {
        int part, w, h;
    } sizes[] = {{1, 320, 240}, {4, 50, 9},   {7, 60, 10},   {8, 60, 11},  {54, 120, 8}, {55, 100, 6},
                 {58, 50, 20},  {59, 50, 13}, {70, 100, 30}, {71, 61, 15}, {72, 41, 9},  {73, 70, 12},
                 {74, 90, 25},  {75, 90, 14}, {76, 30, 17},  {77, 90, 10}, {93, 80, 27}};
    constexpr int kPlain = -1;
    struct Case {
        Screen screen;
        int state;  // cursor, blink level or gauge
        int part;
        int width;   // 0: the size table's
        int x, y;    // unclipped top-left
        int level;   // blend level, or kPlain
        bool field;  // clipped to the play field, else to the screen
    } cases[] = {
        {kPause, 0, 1, 0, 0, 0, 6, false},  // the overlay has no transparent colour
        {kPause, 0, 58, 0, 40, 36, 10, true},
        {kPause, 0, 7, 0, 35, 36 + 20 - 7, 5, true},
        {kPause, 0, 8, 0, 35, 49 + 20, 5, true},
        {kPause, 0, 59, 0, 40, 69 + 20 + 5, 5, true},
        {kPause, 0, 4, 0, 40, 94 + 13, 5, true},
        {kPause, 1, 7, 0, 35, 49, 10, true},
        {kPause, 4, 4, 0, 40, 107, 10, true},
        {kPause, 4, 58, 0, 40, 36, 5, true},
        {kReplayPause, 2, 8, 0, 35, 69, 10, true},
        // The volume values, "0" alone (the other value reads "1", which has no width here); digits sit a
        // row higher than the text's y.
        {kPause, 1, 60, 0, 240, 20 + 36 - 1, kPlain, false},
        {kPause, 0, 60, 0, 240, 55, 5, false},
        {kPause, 2, 60, 0, 240, 83 - 1, kPlain, false},
        {kPause, 1, 60, 0, 240, 82, 5, false},
        {kContinue, 0, 70, 0, 110, 105 - 20, kPlain, false},
        {kContinue, 0, 70, 300, 10, 85, kPlain, false},
        {kContinue, 0, 71, 0, 129 - 5, 112 + 30, 10, true},
        {kContinue, 0, 71, 300, 10 - 5, 142, 10, true},
        {kContinue, 0, 72, 0, 139 - 5, 115 + 60, 6, true},
        {kContinue, 1, 71, 0, 124, 142, 6, true},
        {kContinue, 1, 72, 0, 134, 175, 10, true},
        {kSave, 0, 93, 0, 120, 106 - 20, kPlain, false},
        {kSave, 0, 71, 0, 124, 142, 10, true},
        {kSave, 1, 72, 0, 134, 175, 10, true},
        {kClear, 57, 73, 0, 250, 228, 5, false},
        {kClear, 100, 73, 0, 250, 228, 10, false},
        {kClear, 100, 74, 0, 40, 25, kPlain, false},
        {kClear, 100, 74, 300, 40, 25, kPlain, false},
        {kClear, 100, 75, 0, 40, 100, kPlain, false},
        {kClear, 100, 77, 0, 40, 14 + 17 + 120, kPlain, false},
        {kHud, 3000, 55, 30, 44, 240 - 6 - 7, 6, true},  // 30 of the part's 100 columns
        {kHud, 10000, 55, 100, 44, 227, 6, true},
        {kHud, 0, 54, 0, 40, 240 - 6 - 10, kPlain, true},  // placed by the bar's height
    };

    ASSERT_GE(ImageWidth(PartsImage), 320);
    ASSERT_GE(ImageHeight(PartsImage), 240);
    // A background and a colour whose mixes at levels 5, 6 and 10 differ from each other and from it.
    int back = -1, colour = -1;
    auto mix = [](int level, int s, int d) { return BlendTables[level][s * 256 + d]; };
    for (int b = 0; b < 256 && back < 0; ++b) {
        for (int c = 1; c < 256; ++c) {
            const int m5 = mix(5, c, b), m6 = mix(6, c, b), m10 = mix(10, c, b);
            if (c == 97 || c == b || m5 == b || m6 == b || m10 == b || m5 == m6 || m5 == m10 || m6 == m10)
                continue;
            back = b;
            colour = c;
            break;
        }
    }
    ASSERT_GE(back, 0) << "the test palette has no usable colours";
    // The sheet: one block of the colour with a transparent pixel at its corner.
    for (int y = 0; y < 240; ++y) std::memset(PartsImage.pixels + y * PartsImage.pitch, colour, 320);
    PartsImage.pixels[0] = 97;

    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "screen " << c.screen << " state " << c.state << " part "
                                          << c.part << " width " << c.width);
        for (PartRec& p : PartsTable.parts) p = PartRec{};
        int partH = 0;
        for (const Size& s : sizes) {
            PartsTable.parts[s.part].height = s.h;
            if (s.part == c.part) {
                partH = s.h;
                PartsTable.parts[s.part].width = c.width && c.screen != kHud ? c.width : s.w;
            }
        }
        const int drawnW = c.width ? c.width : PartsTable.parts[c.part].width;
        std::memset(SnapshotImage.pixels, back, 320 * 240);
        std::memset(FrameImage.pixels, back, 320 * 240);
        std::memset(KeyState, 0, 256);
        std::memset(ViewerKeyState, 0, 256);
        GameStatus.menuHidden = 0;
        const bool effectValue = c.part == 60 && c.y == 55;
        GameStatus.effectVolume = effectValue ? -9600 : -9599;
        GameStatus.musicVolume = effectValue ? -9599 : -9600;
        GameStatus.credits = 3;
        SystemData.credits = 3;
        replayActive = 0;
        switch (c.screen) {
            case kPause:
                GameStatus.pauseStep = 1;
                PauseCursor = c.state;
                ASSERT_EQ(PauseMenu(), 0);
                break;
            case kReplayPause:
                ReplayPauseStep = 1;
                ReplayPauseCursor = c.state;
                ASSERT_EQ(ReplayPauseMenu(), 0);
                break;
            case kContinue:
                GameStatus.continueCursor = static_cast<int8_t>(c.state);
                ASSERT_EQ(ContinueScreen(), 0);
                break;
            case kSave:
                SaveReplayCursor = static_cast<int8_t>(c.state);
                ASSERT_EQ(SaveReplayQuestion(), 0);
                break;
            case kClear:
                ClearBlinkLevel = static_cast<int16_t>(c.state);
                ClearBlinkStep = -3;
                ASSERT_EQ(StageClearScreen(), 0);
                break;
            case kHud: {
                GameStatusRec status{};
                status.gauge = static_cast<int16_t>(c.state);
                DrawHudGauge(&status);
                break;
            }
        }
        const int clipL = c.field ? 40 : 0, clipR = c.field ? 280 : 320;
        const int left = std::max(c.x, clipL), right = std::min(c.x + drawnW, clipR);
        int wrong = 0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                int want = back;
                if (x >= left && x < right && y >= c.y && y < c.y + partH) {
                    const int s = x == c.x && y == c.y ? 97 : colour;
                    const bool keyed = c.part != 1;
                    if (!(keyed && s == 97)) want = c.level == kPlain ? s : mix(c.level, s, back);
                }
                if (FrameImage.pixels[y * 320 + x] != want && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is "
                                  << int(FrameImage.pixels[y * 320 + x]) << ", want " << want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
