// A --timedemo whose replay runs out of keys at a screen that waits for one must still end: the
// test content's stage 1 is cleared by holding left, and the replay stops before the stage-clear
// screen's confirm press. The run ends with exit code 1 and says that the playback did not return.
#include <gtest/gtest.h>

#include "e2e/game_content.h"

namespace {
namespace fs = std::filesystem;
using namespace game_content;

// A replay file: check value, record count, lives, then one record per frame with `key` down.
std::vector<uint8_t> HoldingReplay(int frames, int key, uint8_t lives) {
    std::vector<uint8_t> bytes = {0x00, 0x00, 0x12, 0x00};
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(frames) >> (8 * i)));
    bytes.push_back(lives);
    for (int f = 0; f < frames; ++f) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(f) >> (8 * i)));
        std::vector<uint8_t> keys(256, 0);
        keys[key] = 0x80;
        bytes.insert(bytes.end(), keys.begin(), keys.end());
    }
    return bytes;
}

TEST(QaTimedemo, ReplayThatStopsAtTheStageClearScreenEnds) {
    const fs::path root = fs::temp_directory_path() / ("zelvane_qa_stall_" + std::to_string(getpid()));
    const fs::path data = root / "data";
    fs::remove_all(root);
    ASSERT_TRUE(BuildGameData(data));
    fs::create_directories(data / "Replay");
    ASSERT_TRUE(WriteBytes(data / "Replay/Replay00.rep", HoldingReplay(1010, 203, 2)));

    GameRunResult r =
        RunGame(data, "", {"--timedemo", "Replay/Replay00.rep", "--trace", (root / "t.json").string()});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("timedemo: the playback did not return to the title"), std::string::npos) << r.out;
    // It really was waiting at the stage-clear screen.
    std::ifstream in(root / "t.json");
    std::string last;
    for (std::string l; std::getline(in, l);) last = l;
    EXPECT_NE(last.find("\"playState\":3"), std::string::npos) << last.substr(0, 200);
    if (!std::getenv("ZELVANE_KEEP")) fs::remove_all(root);
}

}  // namespace
