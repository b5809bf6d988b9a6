// Replay recording, playback and files, run in a scratch folder: the exact file bytes, identical
// files for identical games, free-number search, listing, and files that are empty, truncated,
// oversized or not replays at all.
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

TEST_F(ReplayFiles, ReadsBrokenFilesWithinTheBuffer) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t result;
        uint32_t loaded;
    };
    std::vector<uint8_t> truncated = Header(5);
    AppendRecord(truncated, 0, 30);
    AppendRecord(truncated, 1, 31);
    truncated.resize(9 + 260 + 160);  // second record cut in its keys
    std::vector<uint8_t> oversized = Header(0xFFFFFFFFu);
    AppendRecord(oversized, 0, 30);
    std::vector<uint8_t> foreign = Header(1, 2, 0x000CD351);
    AppendRecord(foreign, 0, 30);
    const Case cases[] = {
        {"zero.rep", Header(0), 1, 0},
        {"trunc.rep", truncated, 1, 5},
        {"huge.rep", oversized, 1, kReplayRecordMax},
        {"foreign.rep", foreign, 0, 0},
        {"short.rep", {0x00, 0x00, 0x12}, 0, 0},
    };
    for (const Case& c : cases) {
        WriteAll(c.name, c.bytes);
        std::memset(ReplayRecords, 0, sizeof ReplayRecords);
        EXPECT_EQ(ReadReplayFile(nullptr, c.name, ReplayRecords), c.result) << c.name;
        EXPECT_EQ(replayLoaded, c.loaded) << c.name;
        EXPECT_EQ(replayPosition, c.loaded) << c.name;
    }
    EXPECT_EQ(ReadReplayFile(nullptr, "missing.rep", ReplayRecords), 0);

    // Zero records: no key is ever down.
    ReadReplayFile(nullptr, "zero.rep", ReplayRecords);
    replayPosition = 0;
    EXPECT_EQ(PlayFrames(4), (std::vector<int>{-1, -1, -1, -1}));

    // Truncated: the whole record plays, the cut one has the bytes the file held, and playback stops at
    // the announced count even though the buffer beyond holds matching zero frames.
    ReadReplayFile(nullptr, "trunc.rep", ReplayRecords);
    replayPosition = 0;
    EXPECT_EQ(PlayFrames(3), (std::vector<int>{30, 31, -1}));
    EXPECT_EQ(replayPosition, 2u);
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

    // A file without the check value is passed over; the lines keep naming the files they show.
    WriteAll("Replay/Replay03.rep", {'B', 'M', 0, 0, 0, 0, 0, 0, 0});
    WriteAll("Replay/Replay05.rep", {});
    EXPECT_EQ(ListReplays(0), 12);
    EXPECT_EQ(ReplayListNumbers[2], 2);
    EXPECT_EQ(ReplayListNumbers[3], 4);
    EXPECT_EQ(ReplayListNumbers[4], 6);
    EXPECT_EQ(std::string(ReplayList[3]).rfind("Replay04.rep", 0), 0u);
    EXPECT_EQ(ReplayListNumbers[9], 11);

    EXPECT_EQ(ListReplays(20), 20);
    EXPECT_EQ(ReplayList[0][0], 0);
}

}  // namespace
