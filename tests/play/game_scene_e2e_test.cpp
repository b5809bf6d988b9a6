// The real program, headless, driven by a key script from the title into a game: the game scene runs
// one game frame per scene call, numbers its frames from 0 without gaps, and two runs with the same
// keys give the same game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_data.h"
#include "e2e/foundation_run.h"

namespace fs = std::filesystem;

namespace {

struct GameRun {
    int exitCode = -1;
    std::vector<std::string> trace;
};

// Enter pressed for 20 calls every 40 calls: enough to pass the logo, the title and the menu.
GameRun RunGame(const fs::path& dir, int ticks) {
    fs::create_directories(dir);
    std::ofstream keys(dir / "keys.txt");
    for (int t = 10; t < 800; t += 40) keys << t << " 28\n" << t + 20 << "\n";
    keys.close();
    // A private copy of the data folder: the program writes its settings and reports there.
    const fs::path built = fs::path(ZELVANE_BUILD_DIR) / "game";
    const fs::path data = dir / "data";
    CopyDemoData(data, built);
    // Its own runtime folder, so that parallel runs never meet at the single-instance lock.
    GameRun run;
    run.exitCode = RunZelvane({"-C", data.string(), "--headless", "--keys", (dir / "keys.txt").string(),
                               "--ticks", std::to_string(ticks), "--trace", (dir / "trace.json").string()},
                              dir.string())
                       .exitCode;
    std::ifstream in(dir / "trace.json");
    for (std::string line; std::getline(in, line);) run.trace.push_back(line);
    return run;
}

int FrameOf(const std::string& line) {
    const auto at = line.find("\"frame\":");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 8);
}

TEST(GameSceneEndToEnd, ReachesTheGameAndCountsFrames) {
    const fs::path base = fs::temp_directory_path() / ("zelvane_game_e2e_" + std::to_string(getpid()));
    fs::remove_all(base);
    ASSERT_TRUE(fs::exists(fs::path(ZELVANE_BUILD_DIR) / "game/Data/BB.hcs"))
        << "build the content target first";
    const GameRun a = RunGame(base / "a", 900);
    ASSERT_EQ(a.exitCode, 0);
    ASSERT_GT(a.trace.size(), 100u) << "the game scene was not reached";
    for (size_t i = 0; i < a.trace.size(); ++i)
        ASSERT_EQ(FrameOf(a.trace[i]), static_cast<int>(i)) << a.trace[i];
    EXPECT_NE(a.trace.front().find("\"stage\":1"), std::string::npos);

    // One more scene call is one more game frame.
    const GameRun b = RunGame(base / "b", 901);
    ASSERT_EQ(b.exitCode, 0);
    ASSERT_EQ(b.trace.size(), a.trace.size() + 1);
    for (size_t i = 0; i < a.trace.size(); ++i) ASSERT_EQ(a.trace[i], b.trace[i]) << "frame " << i;
    fs::remove_all(base);
}

}  // namespace
