// In-process game on the test content set: a private copy of the data folder as working folder, the
// headless platform, sound with an audio log, the start-up loading scene run once (pictures, parts,
// blend tables, menu sounds), then GameInit. Tests drive GameScene and the screens frame by frame.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "base/trig.h"
#include "devices/sound/sound.h"
#include "e2e/game_content.h"
#include "frontend/loading_scene.h"
#include "frontend/replay_scene.h"
#include "game/player.h"
#include "gfx/display.h"
#include "gfx/image.h"
#include "gfx/text.h"
#include "gfx/window_info.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "play/game_frame.h"
#include "play/game_init.h"
#include "state/game_status.h"
#include "state/input_state.h"
#include "state/replay.h"
#include "state/scene.h"
#include "state/settings.h"

// Each test gets its own copy of one data folder built per process, and the process works inside
// that copy until TearDown. The game keeps its state in globals, so SetUp resets them before the
// loading scene runs, and TearDown frees what was loaded for the next test to load again. A test
// calls StartGame first, then Frame for each further step.
class GameFixture : public ::testing::Test {
  protected:
    static std::filesystem::path Clean() {
        // The static initializer builds the data once, on first use; the process id in the path
        // keeps test programs running side by side apart.
        static const std::filesystem::path clean = [] {
            const auto p = std::filesystem::temp_directory_path() /
                           ("zelvane_game_fixture_" + std::to_string(getpid())) / "clean";
            game_content::BuildGameData(p);
            return p;
        }();
        return clean;
    }

    void SetUp() override {
        PlatformInit(true);
        BuildTrigTables();
        oldDir_ = std::filesystem::current_path();
        dir_ = Clean().parent_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The recursive copy below fails on files that already exist, so leftovers under this
        // test's name go first.
        std::filesystem::remove_all(dir_);
        std::filesystem::copy(Clean(), dir_, std::filesystem::copy_options::recursive);
        std::filesystem::current_path(dir_);
        SoundLogFile = (dir_ / "audio.log").string();
        ASSERT_EQ(CreateSound(nullptr), 1);
        ScreenRect = RectRec{0, 0, 320, 240};
        FieldRect = ScreenRect;
        DefaultSystemData(&SystemData);
        std::memset(&GameStatus, 0, sizeof GameStatus);
        std::memset(KeyState, 0, sizeof KeyState);
        std::memset(ViewerKeyState, 0, sizeof ViewerKeyState);
        std::memset(KeyHeld, 0, sizeof KeyHeld);
        std::memset(KeyRepeat, 0, sizeof KeyRepeat);
        MenuSoundsLoaded = 0;
        replayActive = 0;
        stageNumber = 1;
        stageLoad = kStageLoadDue;
        // With the last frame at 0 and the clock at 1000, the first Frame lands at 1016, well past
        // the frame gate.
        SetVirtualClock(1000);
        lastGameFrame = 0;
        ASSERT_EQ(LoadingScene(nullptr), 1);
    }
    void TearDown() override {
        ReleaseStage();
        ReleaseSound();
        for (ImageRec* image : {&FrameImage, &SnapshotImage, &PlayerSheet, &PartsImage}) FreeImage(image);
        DeleteGdiPalette(&GdiPaletteHandle);
        SoundLogFile.clear();
        replayActive = 0;
        CurrentScene = nullptr;
        // Leave the folder before deleting it, or the process would be left without a valid
        // working folder.
        std::filesystem::current_path(oldDir_);
        std::filesystem::remove_all(dir_);
    }
    // GameInit, then the first game frame (stage 1 set-up).
    void StartGame() {
        ASSERT_EQ(GameInit(nullptr), 1);
        ASSERT_EQ(CurrentScene, GameScene);
        Frame();
        ASSERT_EQ(stageLoad, kStageRunning);
    }
    void Frame() {
        // 16 ms is the shortest step the frame gate lets through; after 15 ms GameScene would run
        // no frame.
        AdvanceVirtualClock(16);
        GameScene(nullptr);
    }

    std::filesystem::path oldDir_;
    std::filesystem::path dir_;
};
