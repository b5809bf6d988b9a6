// Replays of paused games, end to end on the test content set: a game that the player paused (and
// worked the pause menu in) is saved, and its replay must play the same game, both as a --timedemo
// with --verify and when watched through the replay selection with the watcher pausing it too.
#include <gtest/gtest.h>

#include <map>

#include "e2e/game_content.h"

namespace {
namespace fs = std::filesystem;
using namespace game_content;

constexpr int kEnter = 28, kEscape = 1, kUp = 200, kDown = 208, kLeft = 203, kZ = 44;

// The traced game by frame number, pause-menu lines left out: score, gauge, lives and every object.
std::map<int, std::string> GameByFrame(const fs::path& trace) {
    std::map<int, std::string> frames;
    std::ifstream in(trace);
    for (std::string l; std::getline(in, l);) {
        const int state = TraceField(l, "playState");
        if (TraceField(l, "paused") == 1 && (state == 1 || state == 4)) continue;
        const size_t objects = l.find("\"objects\"");
        frames.emplace(TraceField(l, "frame"), std::to_string(TraceField(l, "score")) + " " +
                                              std::to_string(TraceField(l, "gauge")) + " " +
                                              std::to_string(TraceField(l, "lives")) + " " + l.substr(objects));
    }
    return frames;
}

// Frames both traces hold that differ (the first few), and how many they share.
std::vector<int> Differences(const std::map<int, std::string>& a, const std::map<int, std::string>& b,
                             int* shared) {
    std::vector<int> bad;
    *shared = 0;
    for (const auto& [frame, state] : a) {
        auto it = b.find(frame);
        if (it == b.end()) continue;
        ++*shared;
        if (it->second != state && bad.size() < 5) bad.push_back(frame);
    }
    return bad;
}

TEST(QaReplayPause, PausedGameReplaysTheSameWithAndWithoutTheWatchersPause) {
    const fs::path root = fs::temp_directory_path() / ("zelvane_qa_pause_" + std::to_string(getpid()));
    const fs::path data = root / "data";
    fs::remove_all(root);
    ASSERT_TRUE(BuildGameData(data));
    ASSERT_EQ(RunGame(data, "", {"--ticks", "2"}).exitCode, 0);

    // The first game frame, from a probe run.
    KeyTimeline enter;
    for (int t = 10; t + 10 < 400; t += 20) enter.Press(kEnter, t, 10);
    GameRunResult probe =
        RunGame(data, enter.Text(), {"--ticks", "600", "--trace", (root / "probe.json").string()});
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    const int start = 600 - static_cast<int>(GameByFrame(root / "probe.json").size());
    ASSERT_GT(start, 0);
    fs::remove_all(data / "Replay");

    // One shot, then the pause menu from frame 100 with keys that would steer the ship, closed at
    // scene call start + 180; the ship dies at frame 322 as in an unpaused game, 81 calls later.
    KeyTimeline k;
    for (int t = 10; t + 10 < start; t += 20) k.Press(kEnter, t, 10);
    k.Hold(kZ, start + 1, start + 3);
    k.Press(kEscape, start + 100);
    k.Press(kDown, start + 120);
    k.Hold(kLeft, start + 130, start + 160);
    k.Press(kUp, start + 165);
    k.Press(kEscape, start + 180);
    k.Press(kDown, start + 420);   // give up
    k.Press(kEnter, start + 440);  // to the save-replay question
    k.Press(kEnter, start + 460);  // save
    GameRunResult live =
        RunGame(data, k.Text(),
                {"--ticks", std::to_string(start + 600), "--trace", (root / "live.json").string()}, "live");
    ASSERT_EQ(live.exitCode, 0) << live.err;
    const std::map<int, std::string> game = GameByFrame(root / "live.json");
    ASSERT_TRUE(game.count(322));
    EXPECT_NE(game.at(322).find(" -1 "), std::string::npos) << "the last life is lost at frame 322";
    ASSERT_TRUE(fs::exists(data / "Replay/Replay00.rep"));

    GameRunResult demo = RunGame(
        data, "", {"--timedemo", "Replay/Replay00.rep", "--verify", "--trace", (root / "demo.json").string()},
        "demo");
    EXPECT_EQ(demo.exitCode, 0) << demo.out;
    EXPECT_NE(demo.out.find("timedemo: verify ok"), std::string::npos) << demo.out;
    int shared = 0;
    EXPECT_EQ(Differences(game, GameByFrame(root / "demo.json"), &shared), std::vector<int>{});
    EXPECT_GT(shared, 300);

    // Watched through the title menu's replay item; the watcher pauses from call 700 to 800.
    KeyTimeline w;
    w.Press(kEnter, 5).Press(kEnter, 100).Press(kDown, 200).Press(kDown, 220).Press(kEnter, 240);
    w.Press(kEnter, 450).Press(kEscape, 700).Press(kEscape, 800);
    GameRunResult watched =
        RunGame(data, w.Text(), {"--ticks", "1400", "--trace", (root / "watched.json").string()}, "watched");
    ASSERT_EQ(watched.exitCode, 0) << watched.err;
    const std::map<int, std::string> seen = GameByFrame(root / "watched.json");
    EXPECT_EQ(Differences(game, seen, &shared), std::vector<int>{});
    EXPECT_GT(shared, 300);
    int menuLines = 0;
    std::ifstream in(root / "watched.json");
    for (std::string l; std::getline(in, l);)
        menuLines += TraceField(l, "playState") == 4 && TraceField(l, "paused") == 1;
    EXPECT_GT(menuLines, 50) << "the watcher's pause menu was not reached";
    if (!std::getenv("ZELVANE_KEEP")) fs::remove_all(root);
}

}  // namespace
