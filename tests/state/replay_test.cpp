// Replay recording, playback and files, run in a scratch folder: the exact file bytes, identical
// files for identical games, free-number search, listing, and files that are empty, truncated,
// oversized, out of order or not replays at all.
#include "state/replay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "state/game_status.h"
#include "state/settings.h"

namespace fs = std::filesystem;

namespace {

class ReplayFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("zelvane_replay_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        replayPosition = replayLoaded = 0;
        frameCounter = 0;
        SystemData.lives = 3;
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    fs::path old_, dir_;
};

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Header(uint32_t count, uint8_t lives = 2, uint32_t check = 0x00120000) {
    std::vector<uint8_t> h(9);
    for (int i = 0; i < 4; ++i) h[i] = static_cast<uint8_t>(check >> (8 * i));
    for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<uint8_t>(count >> (8 * i));
    h[8] = lives;
    return h;
}

void AppendRecord(std::vector<uint8_t>& bytes, int32_t frame, uint8_t key) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(frame) >> (8 * i)));
    std::vector<uint8_t> keys(256, 0);
    keys[key] = 0x80;
    bytes.insert(bytes.end(), keys.begin(), keys.end());
}

// Records a short game: Z on frames 0 and 2, nothing on 1, up on 5.
void RecordGame() {
    replayPosition = 0;
    uint8_t keys[256];
    for (frameCounter = 0; frameCounter < 8; ++frameCounter) {
        std::memset(keys, 0, sizeof keys);
        if (frameCounter == 0 || frameCounter == 2) keys[44] = 0x80;
        if (frameCounter == 5) keys[200] = 0x80;
        RecordReplay(keys);
    }
}

// Plays `frames` frames and returns, per frame, the first key down or -1.
std::vector<int> PlayFrames(int frames) {
    std::vector<int> out;
    uint8_t keys[256];
    for (frameCounter = 0; frameCounter < frames; ++frameCounter) {
        std::memset(keys, 0xAA, sizeof keys);
        PlayReplay(keys);
        int down = -1;
        for (int k = 0; k < 256 && down < 0; ++k)
            if (keys[k]) down = k;
        out.push_back(down);
    }
    return out;
}

TEST_F(ReplayFiles, RecordsOnlyFramesWithKeysAndWritesExactBytes) {
    RecordGame();
    ASSERT_EQ(replayPosition, 3u);
    EXPECT_EQ(ReplayRecords[1].frame, 2);
    ASSERT_EQ(WriteReplayFile(nullptr, "a.rep", ReplayRecords), 1);

    std::vector<uint8_t> expect = Header(3, 3);
    AppendRecord(expect, 0, 44);
    AppendRecord(expect, 2, 44);
    AppendRecord(expect, 5, 200);
    EXPECT_EQ(ReadAll("a.rep"), expect);

    // The same game again gives the same file; the file never replaces an existing one.
    RecordGame();
    EXPECT_EQ(WriteReplayFile(nullptr, "a.rep", ReplayRecords), 0);
    ASSERT_EQ(WriteReplayFile(nullptr, "b.rep", ReplayRecords), 1);
    EXPECT_EQ(ReadAll("b.rep"), expect);

    ASSERT_EQ(ReadReplayFile(nullptr, "a.rep", ReplayRecords), 1);
    EXPECT_EQ(replayLives, 3);
    EXPECT_EQ(replayLoaded, 3u);
    replayPosition = 0;
    EXPECT_EQ(PlayFrames(8), (std::vector<int>{44, -1, 44, -1, -1, 200, -1, -1}));
}

// A save killed half-way leaves only its working file: nothing torn is listed, and the next save
// replaces the leftover and publishes a whole file.
TEST_F(ReplayFiles, SaveIsPublishedWholeOverALeftoverWorkingFile) {
    RecordGame();
    WriteAll("a.rep.part", {1, 2, 3});
    ASSERT_EQ(WriteReplayFile(nullptr, "a.rep", ReplayRecords), 1);
    EXPECT_EQ(ReadAll("a.rep").size(), 9u + 260u * 3u);
    EXPECT_FALSE(fs::exists("a.rep.part"));
    // Refused against an existing name, the working file is cleaned up as well.
    EXPECT_EQ(WriteReplayFile(nullptr, "a.rep", ReplayRecords), 0);
    EXPECT_FALSE(fs::exists("a.rep.part"));
}

TEST_F(ReplayFiles, FullBufferStopsRecordingAndSaveWritesTheFullCount) {
    uint8_t keys[256] = {};
    keys[1] = 0x80;
    replayPosition = kReplayRecordMax - 1;
    frameCounter = 77;
    RecordReplay(keys);
    frameCounter = 78;
    RecordReplay(keys);  // no room: dropped, the game goes on
    EXPECT_EQ(replayPosition, kReplayRecordMax);
    EXPECT_EQ(ReplayRecords[kReplayRecordMax - 1].frame, 77);
    ASSERT_EQ(WriteReplayFile(nullptr, "full.rep", ReplayRecords), 1);
    EXPECT_EQ(fs::file_size("full.rep"), 9u + 260u * kReplayRecordMax);
}

// Only whole replays load; anything else leaves an empty buffer, so that no record of the replay
// loaded before it can play back.
TEST_F(ReplayFiles, LoadsOnlyWholeReplaysAndClearsTheBuffer) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t result;
        uint32_t loaded;
    };
    std::vector<uint8_t> whole = Header(2);
    AppendRecord(whole, 0, 30);
    AppendRecord(whole, 1, 31);
    std::vector<uint8_t> cutInKeys = whole;
    cutInKeys.resize(9 + 260 + 160);
    std::vector<uint8_t> missingRecords = Header(5);
    AppendRecord(missingRecords, 0, 30);
    AppendRecord(missingRecords, 1, 31);
    std::vector<uint8_t> oversized = Header(0xFFFFFFFFu);
    AppendRecord(oversized, 0, 30);
    std::vector<uint8_t> pastBuffer = Header(kReplayRecordMax + 1);
    std::vector<uint8_t> foreign = Header(1, 2, 0x000CD351);
    AppendRecord(foreign, 0, 30);
    std::vector<uint8_t> repeated = Header(2);
    AppendRecord(repeated, 4, 30);
    AppendRecord(repeated, 4, 31);
    std::vector<uint8_t> falling = Header(2);
    AppendRecord(falling, 4, 30);
    AppendRecord(falling, 3, 31);
    std::vector<uint8_t> negative = Header(1);
    AppendRecord(negative, -1, 30);
    std::vector<uint8_t> noLives = Header(1, 0);
    AppendRecord(noLives, 0, 30);
    std::vector<uint8_t> sixLives = Header(1, 6);
    AppendRecord(sixLives, 0, 30);
    std::vector<uint8_t> fiveLives = Header(1, 5);
    AppendRecord(fiveLives, 0, 30);
    const Case cases[] = {
        {"zero.rep", Header(0), 1, 0},
        {"whole.rep", whole, 1, 2},
        {"five.rep", fiveLives, 1, 1},
        {"cut.rep", cutInKeys, 0, 0},
        {"missing.rep", missingRecords, 0, 0},
        {"header.rep", std::vector<uint8_t>(whole.begin(), whole.begin() + 9), 0, 0},
        {"huge.rep", oversized, 0, 0},
        {"past.rep", pastBuffer, 0, 0},
        {"repeated.rep", repeated, 0, 0},
        {"falling.rep", falling, 0, 0},
        {"negative.rep", negative, 0, 0},
        {"nolives.rep", noLives, 0, 0},
        {"six.rep", sixLives, 0, 0},
        {"foreign.rep", foreign, 0, 0},
        {"short.rep", {0x00, 0x00, 0x12}, 0, 0},
    };
    std::vector<uint8_t> previous = Header(3, 4);
    for (int32_t f : {0, 1, 2}) AppendRecord(previous, f, 50);
    WriteAll("previous.rep", previous);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(c.name, c.bytes);
        ASSERT_EQ(ReadReplayFile(nullptr, "previous.rep", ReplayRecords), 1);
        EXPECT_EQ(ReadReplayFile(nullptr, c.name, ReplayRecords), c.result);
        EXPECT_EQ(replayLoaded, c.loaded);
        EXPECT_EQ(replayPosition, c.loaded);
        // Nothing of the previous file is left, loaded or not.
        for (uint32_t i = c.loaded; i < 3; ++i) EXPECT_EQ(ReplayRecords[i].keys[50], 0) << i;
        replayPosition = 0;
        const std::vector<int> keys = PlayFrames(3);
        if (c.result == 0) {
            EXPECT_EQ(keys, (std::vector<int>{-1, -1, -1}));
        }
    }
    EXPECT_EQ(ReadReplayFile(nullptr, "absent.rep", ReplayRecords), 0);
    EXPECT_EQ(replayLoaded, 0u);

    ReadReplayFile(nullptr, "whole.rep", ReplayRecords);
    replayPosition = 0;
    EXPECT_EQ(PlayFrames(3), (std::vector<int>{30, 31, -1}));
    EXPECT_EQ(replayLives, 2);
}

TEST_F(ReplayFiles, SaveTakesTheFirstFreeNumber) {
    RecordGame();
    fs::create_directory("Replay");
    for (int n : {1, 2, 4}) WriteAll("Replay/Replay0" + std::to_string(n) + ".rep", Header(0));
    SaveReplay(ReplayRecords);  // Replay00 is missing: it is used even though later numbers exist
    EXPECT_EQ(fs::file_size("Replay/Replay00.rep"), 9u + 3 * 260u);
    SaveReplay(ReplayRecords);
    EXPECT_TRUE(fs::exists("Replay/Replay03.rep"));
    SaveReplay(ReplayRecords);
    EXPECT_TRUE(fs::exists("Replay/Replay05.rep"));
    EXPECT_EQ(fs::file_size("Replay/Replay04.rep"), 9u);  // untouched
}

TEST_F(ReplayFiles, SaveCreatesTheFolderAndNumbersPastNinetyNine) {
    RecordGame();
    SaveReplay(ReplayRecords);
    EXPECT_TRUE(fs::exists("Replay/Replay00.rep"));
    char path[64];
    FormatReplayPath(100, path, sizeof path);
    EXPECT_STREQ(path, "Replay/Replay100.rep");
    FormatReplayPath(7, path, sizeof path);
    EXPECT_STREQ(path, "Replay/Replay07.rep");
}

TEST_F(ReplayFiles, ListingFillsTenLinesSkipsForeignFilesAndCountsOn) {
    fs::create_directory("Replay");
    char path[64];
    for (int n = 0; n < 12; ++n) {
        FormatReplayPath(n, path, sizeof path);
        WriteAll(path, Header(0));
    }
    EXPECT_EQ(ListReplays(0), 12);
    for (int i = 0; i < kReplayListLines; ++i) {
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "Replay%02d.rep ", i);
        EXPECT_EQ(std::string(ReplayList[i]).rfind(prefix, 0), 0u) << ReplayList[i];
        EXPECT_EQ(ReplayListNumbers[i], i);
    }
    // "ReplayNN.rep YYYY / MM/DD hh:mm"
    EXPECT_EQ(std::strlen(ReplayList[0]), std::strlen("Replay00.rep 2024 / 01/02 03:04"));

    EXPECT_EQ(ListReplays(10), 12);
    EXPECT_EQ(ReplayListNumbers[0], 10);
    EXPECT_EQ(ReplayListNumbers[1], 11);
    EXPECT_EQ(ReplayList[2][0], 0);
    EXPECT_EQ(ReplayListNumbers[2], -1);

    // A file that is not a whole replay is passed over (it would not play) but keeps its number; the
    // lines keep naming the files they show.
    WriteAll("Replay/Replay03.rep", {'B', 'M', 0, 0, 0, 0, 0, 0, 0});
    WriteAll("Replay/Replay05.rep", {});
    std::vector<uint8_t> cut = Header(2);
    AppendRecord(cut, 0, 30);
    WriteAll("Replay/Replay07.rep", cut);
    EXPECT_EQ(ListReplays(0), 12);
    EXPECT_EQ(ReplayListNumbers[2], 2);
    EXPECT_EQ(ReplayListNumbers[3], 4);
    EXPECT_EQ(ReplayListNumbers[4], 6);
    EXPECT_EQ(ReplayListNumbers[5], 8);
    EXPECT_EQ(std::string(ReplayList[3]).rfind("Replay04.rep", 0), 0u);
    EXPECT_EQ(ReplayListNumbers[8], 11);
    EXPECT_EQ(ReplayList[9][0], 0);

    EXPECT_EQ(ListReplays(20), 20);
    EXPECT_EQ(ReplayList[0][0], 0);
}

}  // namespace
