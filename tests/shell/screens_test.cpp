// The interstitial screens and the HUD gauge, called frame by frame as the game scene calls them:
// the pause menus' steps, cursor wrap, held keys, volume clamps and results, the watcher's keyboard
// for the replay pause menu, the continue screen's credits rules, the stage-clear bonus once per
// press with its blink, and the width of the gauge bar.
#include <algorithm>
#include <cstring>

#include "shell/game_fixture.h"
#include "shell/game_screens.h"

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
    int32_t With(uint8_t* state, std::initializer_list<int> keys, int32_t (*screen)()) {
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

}  // namespace
