// The game scene driven headless, frame by frame, on the virtual clock: the frame gate, the stage
// 1 set-up (score, seed, replay position), the gauge clamp, the pause key from the right keyboard,
// stage changes through the stage-clear state, leaving the game, and the end-stage prompt blink.
// The stage set-ups load real files, so the suite runs in a small test data folder; keys reach the
// game through the scripted keyboard, since the input task reads it every frame.
#include "play/game_frame.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "base/random.h"
#include "base/trig.h"
#include "devices/input/input_devices.h"
#include "e2e/game_content.h"
#include "gfx/display.h"
#include "gfx/text.h"
#include "gfx/window_info.h"
#include "objects/task_list.h"
#include "platform/clock.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "play/game_init.h"
#include "state/game_status.h"
#include "state/input_state.h"
#include "state/replay.h"
#include "state/scene.h"
#include "state/settings.h"

namespace {

int TaskRuns;
void CountingTask(TaskNode*) {
    ++TaskRuns;
}

// Holds exactly these keys down on the scripted keyboard (none without arguments).
void HoldKeys(std::initializer_list<uint8_t> keys = {}) {
    uint8_t state[256] = {};
    for (uint8_t k : keys) state[k] = 0x80;
    KeyboardSetScripted(state);
}

class GameFrame : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        namespace fs = std::filesystem;
        DataDir = fs::temp_directory_path() / ("zelvane-game-frame-" + std::to_string(getpid()));
        ASSERT_TRUE(game_content::BuildGameData(DataDir));
        OldDir = fs::current_path();
        fs::current_path(DataDir);
        PlatformInit(true);
        CreateInput(nullptr, nullptr);
        BuildTrigTables();
        ScreenRect = RectRec{0, 0, 320, 240};
        // The interface sheet, as the start-up loading scene leaves it, for the HUD.
        LoadPartsTable(&PartsTable, "Data/Title.gpt");
        const std::string sheet = "Data/" + std::string(PartsTable.sheetName);
        ASSERT_EQ(LoadBMP(nullptr, sheet.c_str(), &PartsImage), 1);
    }
    static void TearDownTestSuite() {
        std::filesystem::current_path(OldDir);
        std::error_code ec;
        std::filesystem::remove_all(DataDir, ec);
    }
    void SetUp() override {
        ASSERT_EQ(std::filesystem::current_path(), DataDir);
        SetVirtualClock(1000);
        lastGameFrame = 0;
        std::memset(&GameStatus, 0, sizeof GameStatus);
        std::memset(KeyState, 0, sizeof KeyState);
        std::memset(ViewerKeyState, 0, sizeof ViewerKeyState);
        std::memset(KeyHeld, 0, sizeof KeyHeld);
        HoldKeys();
        SystemData.lives = 2;
        SystemData.credits = 3;
        SystemData.slotPause = 10;
        SystemData.slotConfirm = 2;
        SystemData.keyTable[10] = kKeyEscape;
        SystemData.keyTable[2] = kKeyEnter;
        replayActive = 0;
        ASSERT_EQ(GameInit(nullptr), 1);
        stageNumber = 1;
        stageLoad = kStageLoadDue;
        replayActive = 0;
        CurrentScene = GameScene;
        TaskRuns = 0;
    }
    static inline std::filesystem::path DataDir;
    static inline std::filesystem::path OldDir;
    // One frame: moves the clock past the gate and calls the scene.
    void Frame() {
        AdvanceVirtualClock(16);
        GameScene(nullptr);
    }
    // After the stage set-up of the first frame, put a counting task into the fresh object list.
    void StartWithCountingTask() {
        Frame();
        AddTask(CountingTask, 0x10000000u, TaskHead(&ObjectTasks), &ObjectTasks, nullptr, nullptr,
                "Key_Input");
    }
};

TEST_F(GameFrame, StageOneSetUpStartsFreshAndFramesCount) {
    GameStatus.score = 12345;
    frameCounter = 999;
    replayPosition = 55;
    RandomState = 0xDEADBEEF;
    StartWithCountingTask();
    EXPECT_EQ(GameStatus.score, 0);
    EXPECT_EQ(RandomState, 0u);
    EXPECT_EQ(replayPosition, 0u);
    EXPECT_EQ(frameCounter, 1);  // set to 0 by the set-up, then one frame ran
    EXPECT_EQ(stageLoad, kStageRunning);
    EXPECT_EQ(GameStatus.paused, 0);

    for (int i = 0; i < 9; ++i) Frame();
    EXPECT_EQ(TaskRuns, 9);
    EXPECT_EQ(frameCounter, 10);

    // The frame gate: no time passed, nothing runs; 15 ms is still too early.
    GameScene(nullptr);
    AdvanceVirtualClock(15);
    GameScene(nullptr);
    EXPECT_EQ(frameCounter, 10);
    AdvanceVirtualClock(1);
    GameScene(nullptr);
    EXPECT_EQ(frameCounter, 11);
}

TEST_F(GameFrame, GaugeGrowsAndNeverEndsAFrameAboveTheTop) {
    Frame();
    struct Case {
        int16_t before, after;
    } cases[] = {{0, 50}, {9949, 9999}, {9950, 10000}, {9990, 10000}, {10000, 10000}};
    for (const Case& c : cases) {
        GameStatus.gauge = c.before;
        Frame();
        EXPECT_EQ(GameStatus.gauge, c.after) << c.before;
    }
}

TEST_F(GameFrame, ScoreDigitsAreDrawnFromTheInterfaceSheet) {
    Frame();
    GameStatus.score = 12;
    Frame();
    // "000000012" at x = 280 - 80, y = 0; digits sit one pixel higher, so their top row is clipped.
    int32_t x = FieldRect.right - 80;
    int checked = 0;
    for (char c : std::string("000000012")) {
        const PartRec& glyph = PartsTable.parts[kDigitBase + (c - '0')];
        for (int32_t row = 1; row < glyph.height; ++row) {
            for (int32_t col = 0; col < glyph.width; ++col) {
                const uint8_t src = PartsImage.pixels[(glyph.y + row) * PartsImage.pitch + glyph.x + col];
                if (src == 97) continue;
                ASSERT_EQ(FrameImage.pixels[(row - 1) * FrameImage.pitch + x + col], src)
                    << "digit " << c << " at " << col << "," << row;
                ++checked;
            }
        }
        x += glyph.width + 1;
    }
    EXPECT_GT(checked, 0) << "the digits have visible pixels";
}

TEST_F(GameFrame, PauseKeyComesFromTheWatcherDuringPlayback) {
    StartWithCountingTask();
    // Recorded keys hold Escape during playback: no pause.
    replayActive = 1;
    replayPosition = 0;
    replayLoaded = 2;
    for (uint32_t i = 0; i < 2; ++i) {
        std::memset(ReplayRecords[i].keys, 0, 256);
        ReplayRecords[i].keys[kKeyEscape] = 0x80;
        ReplayRecords[i].frame = frameCounter + static_cast<int32_t>(i);
    }
    Frame();
    EXPECT_EQ(KeyState[kKeyEscape], 0x80);
    EXPECT_EQ(GameStatus.paused, 0);
    EXPECT_EQ(GameStatus.playState, 0);
    // The watcher presses it: the replay pause menu.
    HoldKeys({kKeyEscape});
    Frame();
    EXPECT_EQ(GameStatus.playState, kPlayReplayPause);

    SetUp();
    StartWithCountingTask();
    HoldKeys({kKeyEscape});
    Frame();
    EXPECT_EQ(GameStatus.playState, kPlayPauseMenu);
}

TEST_F(GameFrame, AMappedPadsStartPausesWhateverButtonThePauseSlotNames) {
    const struct {
        const char* what;
        uint8_t pause, screenshot;
        int button;  // -1: none
        int32_t playState;
    } cases[] = {
        {"Start", 0x80, 0, -1, kPlayPauseMenu},
        {"button 6, which is Start's number, without the flag", 0, 0, 6, 0},
        {"the pause slot's button", 0, 0, 10, kPlayPauseMenu},
        {"Back", 0, 0x80, -1, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        StartWithCountingTask();
        JoystickState pad{};
        for (uint32_t& p : pad.povs) p = 0xFFFFFFFFu;
        pad.pause = c.pause;
        pad.screenshot = c.screenshot;
        if (c.button >= 0) pad.buttons[c.button] = 0x80;
        JoystickSetScripted(&pad);
        Frame();
        JoystickSetScripted(nullptr);
        EXPECT_EQ(GameStatus.playState, c.playState) << c.what;
        EXPECT_EQ(GameStatus.paused, c.playState != 0 ? 1 : 0) << c.what;
    }
}

void LoseLastLife(TaskNode*) {
    GameStatus.paused = 1;
    GameStatus.playState = kPlayContinue;
}

TEST_F(GameFrame, PauseOnTheFrameOfTheLastLifeLossLeavesTheContinueScreen) {
    Frame();
    AddTask(LoseLastLife, 0x20000000u, TaskHead(&ObjectTasks), &ObjectTasks, nullptr, nullptr,
            "JiKIInitProc");
    HoldKeys({kKeyEscape});
    Frame();
    EXPECT_EQ(GameStatus.playState, kPlayContinue);
    EXPECT_EQ(KeyHeld[kKeyEscape], 0);  // the pause check never looked at the key
}

void LoseLastLifeOnce(TaskNode* node) {
    LoseLastLife(node);
    SetTaskCallback(node, nullptr);
}

// Losing the window's focus opens the pause menu where the pause key would, on the next game frame:
// the player's in a game, the watcher's in a replay; with the setting off the game plays on.
TEST_F(GameFrame, FocusLossOpensThePauseMenuOfTheGameOrTheReplay) {
    const struct {
        const char* what;
        bool setting;
        bool replay;
        int32_t paused;
        int8_t playState;
    } cases[] = {
        {"a game", true, false, 1, kPlayPauseMenu},
        {"a replay", true, true, 1, kPlayReplayPause},
        {"a game, the setting off", false, false, 0, 0},
        {"a replay, the setting off", false, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_EQ(FocusLostHook, GameFocusLost) << "GameInit registers the hook";
        PauseOnFocusLoss = c.setting;
        StartWithCountingTask();
        if (c.replay) {
            replayActive = 1;
            replayPosition = 0;
            replayLoaded = 4;
            for (uint32_t i = 0; i < 4; ++i) {
                std::memset(ReplayRecords[i].keys, 0, 256);
                ReplayRecords[i].frame = frameCounter + static_cast<int32_t>(i);
            }
        }
        Frame();
        FocusLostHook();
        const int32_t before = frameCounter;
        Frame();
        EXPECT_EQ(GameStatus.paused, c.paused);
        EXPECT_EQ(GameStatus.playState, c.playState);
        EXPECT_EQ(frameCounter, before + 1) << "the frame that opens the menu is the game's, as with the key";
        Frame();
        EXPECT_EQ(GameStatus.paused, c.paused) << "the menu waits for the player";
        // A pause menu stands outside the game's time; a game that plays on counts its frames.
        EXPECT_EQ(frameCounter, before + (c.paused ? 1 : 2));
    }
    PauseOnFocusLoss = false;
}

// A focus loss the frame a screen opens, while a screen stops the game, or outside a game, is no
// pause later on.
TEST_F(GameFrame, FocusLossLeavesAScreenAloneAndIsNotKeptForLater) {
    PauseOnFocusLoss = true;
    Frame();
    AddTask(LoseLastLifeOnce, 0x20000000u, TaskHead(&ObjectTasks), &ObjectTasks, nullptr, nullptr,
            "JiKIInitProc");
    FocusLostHook();
    Frame();
    ASSERT_EQ(GameStatus.playState, kPlayContinue) << "the screen of the frame wins";
    FocusLostHook();
    Frame();
    EXPECT_EQ(GameStatus.playState, kPlayContinue);
    // Continue: the game plays on unpaused, with no pause left over from the screen's time.
    HoldKeys({kKeyEnter});
    Frame();
    HoldKeys();
    ASSERT_EQ(GameStatus.paused, 0);
    Frame();
    EXPECT_EQ(GameStatus.paused, 0);

    // The hook outside the game scene: nothing waits for the next game.
    CurrentScene = nullptr;
    FocusLostHook();
    CurrentScene = GameScene;
    Frame();
    EXPECT_EQ(GameStatus.paused, 0);
    PauseOnFocusLoss = false;
}

int32_t FrontEndStandIn(WindowHandle) {
    return 0;
}

// Giving up at the continue screen asks whether to save the replay, except in a game started past
// stage 1, which no replay could reproduce: that one goes straight back to the title.
TEST_F(GameFrame, GivingUpAsksToSaveExceptInATrialGame) {
    FrontEndScene = FrontEndStandIn;
    for (uint8_t trial : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(trial));
        SetUp();
        Frame();
        TrialGame = trial;
        AddTask(LoseLastLifeOnce, 0x20000000u, TaskHead(&ObjectTasks), &ObjectTasks, nullptr, nullptr,
                "JiKIInitProc");
        Frame();
        ASSERT_EQ(GameStatus.playState, kPlayContinue);
        HoldKeys({kKeyDown});  // to "give up"
        Frame();
        HoldKeys();
        Frame();
        HoldKeys({kKeyEnter});
        Frame();
        HoldKeys();
        if (trial) {
            EXPECT_EQ(CurrentScene, FrontEndStandIn);
            EXPECT_EQ(TrialGame, 0);
        } else {
            EXPECT_EQ(GameStatus.playState, kPlaySaveReplay);
            EXPECT_EQ(CurrentScene, GameScene);
        }
    }
    FrontEndScene = nullptr;
}

TEST_F(GameFrame, StageChangeRequestsGoThroughStageClear) {
    StartWithCountingTask();
    GameStatus.StageProgress.nextStage = 2;
    Frame();
    // The stage-clear state took over; once it reports success the next frame sets up stage 2.
    EXPECT_EQ(GameStatus.paused, 1);
    EXPECT_EQ(GameStatus.playState, kPlayStageClear);
    HoldKeys({kKeyEnter});  // the stage-clear screen waits for a confirm press
    for (int i = 0; i < 400 && stageLoad != kStageLoadDue; ++i) Frame();
    HoldKeys();
    ASSERT_EQ(stageLoad, kStageLoadDue);
    EXPECT_EQ(stageNumber, 2);
    Frame();
    EXPECT_EQ(stageLoad, kStageRunning);
    EXPECT_EQ(GameStatus.StageProgress.nextStage, 0);
    EXPECT_EQ(GameStatus.paused, 0);
}

TEST_F(GameFrame, NoStageNumbersLoadNothingAndReopenStageClear) {
    StartWithCountingTask();
    GameStatus.StageProgress.nextStage = 5;
    HoldKeys({kKeyEnter});
    for (int i = 0; i < 400 && stageLoad != kStageLoadDue; ++i) Frame();
    ASSERT_EQ(stageNumber, 5);
    Frame();
    // Nothing was set up, so the old objects still run and nextStage still asks for stage 5.
    EXPECT_GT(TaskRuns, 1);
    EXPECT_EQ(GameStatus.StageProgress.nextStage, 5);
    EXPECT_EQ(GameStatus.paused, 1);
    EXPECT_EQ(GameStatus.playState, kPlayStageClear);
}

TEST_F(GameFrame, LeavingReturnsToTheTitleWithoutAFrame) {
    Frame();
    stageNumber = 3;
    stageLoad = kStageLeave;
    const int32_t frames = frameCounter;
    Frame();
    EXPECT_EQ(frameCounter, frames);
    EXPECT_EQ(stageLoad, kStageLoadDue);
    EXPECT_EQ(stageNumber, 1);
    EXPECT_NE(CurrentScene, GameScene);
}

TEST_F(GameFrame, EndStagePromptBlinksWithinRangeAndConfirmLeaves) {
    stageNumber = 7;  // any value above 6 is the end stage
    Frame();
    EXPECT_EQ(GameStatus.endTotal, 20000);
    blinkLevel = 100;
    blinkStep = -3;
    bool sawBottom = false;
    // 100 -> 103, down by 3 to 1, the dip to -2, back to 1: about 37 frames, well before the test
    // end stage's map ends the game.
    for (int i = 0; i < 40; ++i) {
        Frame();
        const int drawn = (blinkLevel > 0 ? blinkLevel : 0) / 10;
        ASSERT_GE(drawn, 0);
        ASSERT_LE(drawn, 10);
        ASSERT_LE(blinkLevel, 103);
        ASSERT_GE(blinkLevel, -2);
        sawBottom = sawBottom || blinkLevel == 1;
    }
    EXPECT_TRUE(sawBottom);
    ASSERT_EQ(stageLoad, kStageRunning);
    HoldKeys({kKeyEnter});
    Frame();
    EXPECT_EQ(stageLoad, kStageLeave);
    Frame();
    EXPECT_EQ(stageNumber, 1);
    EXPECT_NE(CurrentScene, GameScene);
}

}  // namespace
