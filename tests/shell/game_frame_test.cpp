// The game scene driven headless, frame by frame, on the virtual clock: the frame gate, the stage
// 1 set-up (score, seed, replay position), the gauge clamp, the pause key from the right keyboard,
// stage changes through the stage-clear state, leaving the game, and the end-stage prompt blink.
#include "shell/game_frame.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/task_list.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/game_status.h"
#include "shell/input_state.h"
#include "shell/random.h"
#include "shell/replay.h"
#include "shell/settings.h"

namespace {

int TaskRuns;
void CountingTask(TaskNode*) {
    ++TaskRuns;
}

class GameFrame : public ::testing::Test {
  protected:
    void SetUp() override {
        PlatformInit(true);
        SetVirtualClock(1000);
        lastGameFrame = 0;
        std::memset(&GameStatus, 0, sizeof GameStatus);
        std::memset(KeyState, 0, sizeof KeyState);
        std::memset(ViewerKeyState, 0, sizeof ViewerKeyState);
        std::memset(KeyHeld, 0, sizeof KeyHeld);
        SystemData.slotPause = 10;
        SystemData.slotConfirm = 2;
        GameStatus.gameKeys[10] = kKeyEscape;
        GameStatus.gameKeys[2] = kKeyEnter;
        stageNumber = 1;
        stageLoad = kStageLoadDue;
        replayActive = 0;
        CurrentScene = GameScene;
        TaskRuns = 0;
    }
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

TEST_F(GameFrame, PauseKeyComesFromTheWatcherDuringPlayback) {
    StartWithCountingTask();
    // Recorded keys hold Escape during playback: no pause.
    replayActive = 1;
    KeyState[kKeyEscape] = 0x80;
    Frame();
    EXPECT_EQ(GameStatus.paused, 0);
    EXPECT_EQ(GameStatus.playState, 0);
    // The watcher presses it: the replay pause menu.
    ViewerKeyState[kKeyEscape] = 0x80;
    Frame();
    EXPECT_EQ(GameStatus.playState, kPlayReplayPause);

    SetUp();
    StartWithCountingTask();
    KeyState[kKeyEscape] = 0x80;
    Frame();
    EXPECT_EQ(GameStatus.playState, kPlayPauseMenu);
}

void LoseLastLife(TaskNode*) {
    GameStatus.paused = 1;
    GameStatus.playState = kPlayContinue;
}

TEST_F(GameFrame, PauseOnTheFrameOfTheLastLifeLossLeavesTheContinueScreen) {
    Frame();
    AddTask(LoseLastLife, 0x20000000u, TaskHead(&ObjectTasks), &ObjectTasks, nullptr, nullptr,
            "JiKIInitProc");
    KeyState[kKeyEscape] = 0x80;
    Frame();
    EXPECT_EQ(GameStatus.playState, kPlayContinue);
    EXPECT_EQ(KeyHeld[kKeyEscape], 0);  // the pause check never looked at the key
}

TEST_F(GameFrame, StageChangeRequestsGoThroughStageClear) {
    StartWithCountingTask();
    GameStatus.StageProgress.nextStage = 2;
    Frame();
    // The stage-clear state took over; once it reports success the next frame sets up stage 2.
    EXPECT_EQ(GameStatus.paused, 1);
    EXPECT_EQ(GameStatus.playState, kPlayStageClear);
    for (int i = 0; i < 400 && stageLoad != kStageLoadDue; ++i) Frame();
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
    for (int i = 0; i < 500; ++i) {
        Frame();
        const int drawn = (blinkLevel > 0 ? blinkLevel : 0) / 10;
        ASSERT_GE(drawn, 0);
        ASSERT_LE(drawn, 10);
        ASSERT_LE(blinkLevel, 103);
        ASSERT_GE(blinkLevel, -2);
        sawBottom = sawBottom || blinkLevel == 1;
    }
    EXPECT_TRUE(sawBottom);
    KeyState[kKeyEnter] = 0x80;
    Frame();
    EXPECT_EQ(stageLoad, kStageLeave);
    Frame();
    EXPECT_EQ(stageNumber, 1);
    EXPECT_NE(CurrentScene, GameScene);
}

}  // namespace
