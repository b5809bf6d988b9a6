// The fades, the logo, title screen, title menu and options scene, run frame by frame headless.
#include "frontend/title.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "front_fixture.h"
#include "frontend/replay_scene.h"
#include "state/game_status.h"

namespace {
using fronttest::FrontEnd;
using fronttest::Half;
using fronttest::PartColour;

// Runs scene functions one frame at a time with chosen keys, then checks the globals, pixels and
// settings file they leave behind. A test puts a scene in CurrentScene, sets cursors and fade
// levels directly, and steps with Frame and Frames, or with UntilChange, which counts the frames
// until the scene hands over. Fade lengths recur in most expected counts: 91 frames in, 92 out. A
// frame without keys stands for releasing them, so it has to come between two presses of one key
// that should count separately.
TEST_F(FrontEnd, FadeInLasts91FramesAndFadeOut92WithTheLastFullyCovered) {
    int drawn = 0;
    while (FadeInStep() == kFadeRunning) ++drawn;
    EXPECT_EQ(drawn, 91);
    EXPECT_EQ(FadeInStep(), kFadeInDone);

    // Starts at 1 because the loop does not count the call that returns kFadeOutDone, and that
    // call also draws a frame.
    int calls = 1;
    while (FadeOutStep() != kFadeOutDone) ++calls;
    EXPECT_EQ(calls, 92);
    // Level 101 still draws with table 10, which covers the frame with the overlay picture.
    std::memset(FrameImage.pixels, 7, 320 * 240);
    EXPECT_EQ(FadeOutStep(), kFadeOutDone);
    EXPECT_EQ(Pixel(0, 0), 50);
    EXPECT_EQ(Pixel(319, 239), 50);
}

TEST_F(FrontEnd, LogoRunsItsFadesThenStartsTheTitle) {
    CurrentScene = LogoScene;
    // The fades follow each other without an idle frame: 91 + 92 = 183. The 400 is only an upper
    // limit.
    EXPECT_EQ(UntilChange(400), 91 + 92);
    EXPECT_EQ(CurrentScene, TitleScene);
    EXPECT_EQ(FadeInLevel, 100);
    EXPECT_EQ(TitleProgress, 0);
}

TEST_F(FrontEnd, HoldingConfirmFromTheLogoDoesNotSkipTheTitle) {
    CurrentScene = LogoScene;
    Frames(10);
    EXPECT_EQ(UntilChange(5, {kKeyEnter}), 1);
    EXPECT_EQ(CurrentScene, TitleScene);
    // Leaving the logo by key sets 1, while the logo running out leaves 0.
    EXPECT_EQ(TitleProgress, 1);
    Frames(100, {kKeyEnter});
    EXPECT_EQ(CurrentScene, TitleScene);
    // Releases the key. Without this frame the next Enter would still be the hold that began in
    // the logo.
    Frame();
    Frame({kKeyEnter});
    EXPECT_EQ(CurrentScene, TitleMenuScene);
    EXPECT_EQ(TitleProgress, 2);
}

TEST_F(FrontEnd, TitleAfterAGameHandsOverAtOnce) {
    // 2 is the value the title leaves when it hands over to the menu, so the title is entered here
    // as if already passed.
    TitleProgress = 2;
    CurrentScene = TitleScene;
    EXPECT_EQ(UntilChange(5), 1);
    EXPECT_EQ(CurrentScene, TitleMenuScene);
}

class TitleMenu : public FrontEnd {
  protected:
    void SetUp() override {
        FrontEnd::SetUp();
        CurrentScene = TitleMenuScene;
    }
};

TEST_F(TitleMenu, CursorStopsAtTheEndsAndRepeatsEvery16Frames) {
    Frames(3, {kKeyUp});
    EXPECT_EQ(MenuCursor, 0);
    Frame();
    Frame({kKeyDown});
    EXPECT_EQ(MenuCursor, 1);
    // The press moved the cursor at once. Fifteen more held frames do nothing and the sixteenth
    // moves it from 1 to 2.
    Frames(15, {kKeyDown});
    EXPECT_EQ(MenuCursor, 1);
    Frame({kKeyDown});
    EXPECT_EQ(MenuCursor, 2);
    Frames(100, {kKeyDown});
    EXPECT_EQ(MenuCursor, 3);
}

TEST_F(TitleMenu, ItemUnderTheCursorIsPlainTheOthersAtHalf) {
    MenuCursor = 2;
    FadeInLevel = 5;
    Frame();
    // Items are centred by their own width (8): x = 156.
    EXPECT_EQ(Pixel(157, 41), Half(PartColour(2)));
    EXPECT_EQ(Pixel(157, 81), Half(PartColour(3)));
    EXPECT_EQ(Pixel(157, 121), PartColour(91));  // item 2, lit
    EXPECT_EQ(Pixel(157, 161), Half(PartColour(4)));
    EXPECT_EQ(Pixel(155, 161), Half(50));  // the title picture at 50 % around them
}

TEST_F(TitleMenu, QuitFadesOut92FramesIgnoringKeysThenShutsDown) {
    MenuCursor = 3;
    Frame({kKeyEnter});
    EXPECT_EQ(ChoiceMade, 1);
    EXPECT_EQ(MenuChoice, kMenuChoiceQuit);
    Frames(10);
    const int rest = UntilChange(200, {kKeyUp});
    // The frame that takes Enter is already the first of the fade, so 81 frames remain after the
    // ten idle ones.
    EXPECT_EQ(1 + 10 + rest, 92);
    EXPECT_EQ(CurrentScene, ShutdownScene);
    EXPECT_EQ(MenuCursor, 3);  // the menu ignored the keys
    EXPECT_EQ(MenuChoice, kMenuChoiceNone);
}

TEST_F(TitleMenu, ChoicesLeadToTheirScenes) {
    struct Case {
        int item;
        SceneProc next;
        // Starting a game leaves the 5 set before the choice, while the other two scenes get 100,
        // the level from which a fade in starts.
        uint8_t fadeIn;  // FadeInLevel after the choice
    } cases[] = {{0, GameStartStep, 5}, {1, OptionsScene, 100}, {2, ReplayScene, 100}};
    for (const Case& c : cases) {
        CurrentScene = TitleMenuScene;
        ChoiceMade = 0;
        FadeInLevel = 5;
        MenuCursor = c.item;
        Frame();
        Frame({kKeyEnter});
        // One less than the full fade out, because the Enter frame drew its first step before
        // counting began.
        EXPECT_EQ(UntilChange(200), 91) << c.item;
        EXPECT_EQ(CurrentScene, c.next) << c.item;
        EXPECT_EQ(FadeInLevel, c.fadeIn) << c.item;
    }
}

class Options : public FrontEnd {
  protected:
    void SetUp() override {
        FrontEnd::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("zelvane_options_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        old_ = std::filesystem::current_path();
        // System.dat is looked up relative to the working directory, so each process works in its
        // own directory and never meets a real settings file.
        std::filesystem::current_path(dir_);
        CurrentScene = OptionsScene;
        FadeInLevel = 9;
    }
    void TearDown() override {
        // Leaves the directory before deleting it, so that later tests do not run in one that is
        // gone.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_, old_;
};

TEST_F(Options, ValuesStayInTheirRanges) {
    Frames(200, {kKeyRight});
    EXPECT_EQ(SystemData.lives, 5);
    Frames(200, {kKeyLeft});
    EXPECT_EQ(SystemData.lives, 1);
    OptionsCursor = 1;
    Frames(200, {kKeyRight});
    EXPECT_EQ(SystemData.credits, 9);
    Frames(200, {kKeyLeft});
    EXPECT_EQ(SystemData.credits, 1);
    OptionsCursor = 4;
    Frame({kKeyRight});
    EXPECT_EQ(SystemData.fullScreen, 1);
    Frame();
    Frame({kKeyLeft});
    EXPECT_EQ(SystemData.fullScreen, 0);
    EXPECT_EQ(WindowInfo.fullScreen, 0);  // the mode itself changes only in the title menu
}

TEST_F(Options, VolumesStepBy100Every6FramesBetweenMinus9600And0) {
    OptionsCursor = 2;
    Frame({kKeyLeft});
    EXPECT_EQ(SystemData.effectVolume, -100);
    Frames(5, {kKeyLeft});
    EXPECT_EQ(SystemData.effectVolume, -100);
    Frame({kKeyLeft});
    EXPECT_EQ(SystemData.effectVolume, -200);
    // A hundred more steps from -200 would give -10200, so this runs into the lower limit.
    Frames(6 * 100, {kKeyLeft});
    EXPECT_EQ(SystemData.effectVolume, -9600);
    OptionsCursor = 3;
    Frame({kKeyRight});
    EXPECT_EQ(SystemData.musicVolume, 0);
    Frame({kKeyLeft});
    EXPECT_EQ(SystemData.musicVolume, -100);
}

// Volumes a damaged settings file left in memory step into the range at once; no step can overflow
// (the sanitizer build checks that).
TEST_F(Options, VolumesOutsideTheRangeStepIntoIt) {
    // The results fit limiting the value first and stepping afterwards: INT32_MIN with Right
    // becomes -9600, then -9500, and INT32_MAX with Left becomes 0, then -100.
    const struct {
        int8_t cursor;
        int32_t start;
        uint8_t key;
        int32_t after;
    } cases[] = {
        {2, INT32_MIN, kKeyLeft, -9600}, {2, INT32_MIN, kKeyRight, -9500},
        {2, INT32_MAX, kKeyRight, 0},    {2, INT32_MAX, kKeyLeft, -100},
        {3, INT32_MIN, kKeyLeft, -9600}, {3, INT32_MAX, kKeyRight, 0},
        {3, -9650, kKeyLeft, -9600},     {3, 50, kKeyRight, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cursor) + " " + std::to_string(c.start) + " " + std::to_string(c.key));
        OptionsCursor = c.cursor;
        int32_t& volume = c.cursor == 2 ? SystemData.effectVolume : SystemData.musicVolume;
        volume = c.start;
        Frame();
        Frame({c.key});
        EXPECT_EQ(volume, c.after);
        // Releases the key, since the next case may use the same one and needs a fresh press.
        Frame();
    }
}

TEST_F(Options, SettingsAreWrittenOnlyWhenLeavingThroughTheBackItem) {
    OptionsCursor = 0;
    Frame({kKeyRight});
    OptionsCursor = 5;
    Frame();
    Frame({kKeyEnter});
    EXPECT_EQ(OptionsLeaving, 2);
    EXPECT_EQ(UntilChange(200), 90);
    EXPECT_EQ(CurrentScene, KeyConfigScene);
    // The changed lives value exists only in memory at this point; going to the key settings does
    // not save it.
    EXPECT_FALSE(std::filesystem::exists("System.dat"));

    CurrentScene = OptionsScene;
    FadeInLevel = 9;
    OptionsCursor = 6;
    Frame();
    Frame({kKeyEnter});
    EXPECT_EQ(UntilChange(200), 90);
    EXPECT_EQ(CurrentScene, TitleMenuScene);
    ASSERT_EQ(std::filesystem::file_size("System.dat"), 40u);
    // Zeroed first, so the 3 lives checked below can only come from the file.
    SystemDataRec read{};
    EXPECT_EQ(ReadSystemData(&read), 1);
    EXPECT_EQ(read.lives, 3);
}

TEST_F(Options, LeftRightDoNothingOnTheLastItemsAndConfirmNothingOnTheFirst) {
    // Comparing the whole record also catches a key that changes a setting belonging to another
    // item.
    const SystemDataRec before = SystemData;
    for (int8_t item : {5, 6}) {
        OptionsCursor = item;
        Frame({kKeyLeft});
        Frame({kKeyRight});
    }
    for (int8_t item : {0, 1, 2, 3, 4}) {
        OptionsCursor = item;
        Frame();
        Frame({kKeyEnter});
    }
    EXPECT_EQ(0, std::memcmp(&before, &SystemData, sizeof before));
    EXPECT_EQ(OptionsLeaving, 0);
}
}  // namespace
