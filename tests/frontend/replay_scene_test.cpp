// The replay selection: pages of ten lines, paging, the return item, the Return key restarting the
// fade-out while held, and the list shown after a playback belonging to the page being shown.
#include "frontend/replay_scene.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "front_fixture.h"
#include "state/replay.h"

namespace {
namespace fs = std::filesystem;

class ReplaySelect : public fronttest::FrontEnd {
  protected:
    void SetUp() override {
        FrontEnd::SetUp();
        dir_ = fs::temp_directory_path() / ("zelvane_replays_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "Replay");
        old_ = fs::current_path();
        fs::current_path(dir_);
        ReplayCursor = 0;
        ReplayPage = 0;
        ReplayChoice = 0;
        ReplayListStale = 1;
        replayActive = 0;
        FadeInLevel = 9;
        CurrentScene = ReplayScene;
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    // Replay files 0..count-1, file n holding n records on frames 0..n-1.
    void MakeReplays(int count) {
        for (int n = 0; n < count; ++n) {
            char name[64];
            std::snprintf(name, sizeof name, "Replay/Replay%02d.rep", n);
            std::ofstream out(name, std::ios::binary);
            const uint8_t header[9] = {0, 0, 0x12, 0, static_cast<uint8_t>(n), 0, 0, 0, 2};
            out.write(reinterpret_cast<const char*>(header), 9);
            for (int r = 0; r < n; ++r) {
                std::string record(kReplayRecordSize, '\0');
                record[0] = static_cast<char>(r);
                out.write(record.data(), static_cast<std::streamsize>(record.size()));
            }
        }
    }
    static std::string Line(int i) { return std::string(ReplayList[i]).substr(0, 12); }
    fs::path dir_, old_;
};

TEST_F(ReplaySelect, TwelveFilesMakeTwoPages) {
    MakeReplays(12);
    Frame();
    EXPECT_EQ(ReplayFileCount, 12);
    EXPECT_EQ(Line(0), "Replay00.rep");
    EXPECT_EQ(Line(9), "Replay09.rep");
    ReplayCursor = 4;
    Frame({kKeyRight});
    EXPECT_EQ(ReplayPage, 10);
    EXPECT_EQ(ReplayCursor, 0);
    EXPECT_EQ(Line(0), "Replay10.rep");
    EXPECT_EQ(Line(1), "Replay11.rep");
    EXPECT_EQ(ReplayList[2][0], '\0');
    Frames(40, {kKeyDown});
    EXPECT_EQ(ReplayCursor, 2) << "the return item is item 2 on this page";
    Frame();
    Frame({kKeyRight});
    EXPECT_EQ(ReplayPage, 10);
    Frame();
    Frame({kKeyLeft});
    EXPECT_EQ(ReplayPage, 0);
    EXPECT_EQ(ReplayCursor, 2);
    EXPECT_EQ(Line(0), "Replay00.rep");
}

TEST_F(ReplaySelect, ReturnInThePagingFrameChoosesWhatWasHighlighted) {
    MakeReplays(12);
    Frame();
    // Second page, return item (2) highlighted; left and Return in one frame: the page changes, and
    // Return still takes the return item that was drawn lit.
    Frame({kKeyRight});
    ReplayCursor = 2;
    Frame();
    Frame({kKeyLeft, kKeyEnter});
    EXPECT_EQ(ReplayPage, 0);
    EXPECT_EQ(ReplayChoice, kReplayChoiceBack);
    EXPECT_EQ(replayActive, 0);

    // First page, line 5; right and Return in one frame: the cursor moves to the first line of the new
    // page, which is chosen.
    TearDown();
    SetUp();
    MakeReplays(12);
    Frame();
    ReplayCursor = 5;
    Frame({kKeyRight, kKeyEnter});
    EXPECT_EQ(ReplayChoice, kReplayChoicePlay);
    EXPECT_EQ(replayLoaded, 10u) << "file 10 was read";
}

TEST_F(ReplaySelect, TenFilesMakeOnePageAndNoFilesOnlyTheReturnItem) {
    MakeReplays(10);
    Frame({kKeyRight});
    EXPECT_EQ(ReplayPage, 0);
    fs::remove_all("Replay");
    ReplayListStale = 1;
    Frame();
    Frames(5, {kKeyDown});
    EXPECT_EQ(ReplayCursor, 0);
    Frame({kKeyEnter});
    EXPECT_EQ(ReplayChoice, kReplayChoiceBack);
}

TEST_F(ReplaySelect, HeldReturnKeepsRestartingTheFadeThenThePlaybackStarts) {
    MakeReplays(12);
    Frame();
    ReplayCursor = 7;
    Frames(200, {kKeyEnter});
    EXPECT_EQ(CurrentScene, ReplayScene) << "held Return restarts the fade-out";
    EXPECT_EQ(replayActive, 1);
    EXPECT_EQ(replayLoaded, 7u) << "file 7 was read";
    EXPECT_EQ(ChoiceMade, 1);
    const int frames = UntilChange(200);
    EXPECT_GE(frames, 80);
    EXPECT_LE(frames, 91);
    EXPECT_EQ(CurrentScene, GameStartStep);
    EXPECT_EQ(ChoiceMade, 0);
    EXPECT_EQ(FadeInLevel, 100);
}

TEST_F(ReplaySelect, ReturnItemGoesBackToTheMenuAndEndsThePlaybackMode) {
    MakeReplays(3);
    replayActive = 1;
    Frame();
    ReplayCursor = 3;
    Frame({kKeyEnter});
    EXPECT_EQ(UntilChange(200), 90);
    EXPECT_EQ(CurrentScene, TitleMenuScene);
    EXPECT_EQ(replayActive, 0);
}

TEST_F(ReplaySelect, AfterAPlaybackTheLinesAreThoseOfThePageShown) {
    MakeReplays(15);
    Frame();
    Frame({kKeyRight});
    ReplayCursor = 3;
    ListReplays(0);  // what the start-up loading scene does after every game
    ReplayListStale = 1;
    Frame();
    EXPECT_EQ(ReplayPage, 10);
    EXPECT_EQ(ReplayCursor, 3);
    EXPECT_EQ(Line(3), "Replay13.rep");
    Frame({kKeyEnter});
    EXPECT_EQ(replayLoaded, 13u) << "the line opens the file it names";
}

// A replay cut short is never played: not listed, and a file that breaks after it was listed is not
// chosen but the page is listed again.
TEST_F(ReplaySelect, BrokenReplaysAreNotListedAndNeverPlayed) {
    MakeReplays(4);
    fs::resize_file("Replay/Replay02.rep", 9 + kReplayRecordSize);  // announces 2 records, holds 1
    Frame();
    EXPECT_EQ(ReplayFileCount, 4);
    EXPECT_EQ(Line(1), "Replay01.rep");
    EXPECT_EQ(Line(2), "Replay03.rep");
    EXPECT_EQ(ReplayList[3][0], '\0');

    ReplayCursor = 2;
    fs::resize_file("Replay/Replay03.rep", 9 + 2 * kReplayRecordSize);
    Frame({kKeyEnter});
    EXPECT_EQ(ReplayChoice, kReplayChoiceNone);
    EXPECT_EQ(replayActive, 0);
    EXPECT_EQ(replayLoaded, 0u);
    EXPECT_EQ(ChoiceMade, 0);
    Frame();
    EXPECT_EQ(ReplayList[2][0], '\0') << "listed again without it";
    EXPECT_EQ(ReplayCursor, 2) << "on the return item";
}
}  // namespace
