// Trying a stage and seeing its boxes, as an author does: --stage N starts the demo game at stage N
// straight after the loading scene, and --hitboxes outlines the collision boxes in the picture
// without changing anything of the game.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "demo_data.h"
#include "e2e/game_content.h"

namespace {
namespace fs = std::filesystem;
using game_content::ReadBytes;
using game_content::RunGame;

fs::path FreshData(const std::string& name) {
    const fs::path root =
        fs::temp_directory_path() / ("zelvane_trial_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(root);
    fs::create_directories(root);
    CopyDemoData(root / "data");
    return root / "data";
}

std::string FirstLine(const fs::path& p) {
    std::ifstream in(p);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(StageTrial, EachStageStartsAtOnceWithTheSettingsLives) {
    const struct {
        int option;
        int stage;  // the stage number the game runs
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 7}};
    const fs::path data = FreshData("stages");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const fs::path trace = data.parent_path() / ("trace" + std::to_string(c.option) + ".json");
        game_content::GameRunResult r = RunGame(
            data, "", {"--stage", std::to_string(c.option), "--ticks", "6", "--trace", trace.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Loading scene, start step, GameInit, then the first game frame: no logo, no title.
        const std::string first = FirstLine(trace);
        EXPECT_EQ(first.rfind("{\"frame\":0,\"stage\":" + std::to_string(c.stage) + ",", 0), 0u) << first;
        EXPECT_NE(first.find("\"lives\":2,\"credits\":3,"), std::string::npos) << first;
    }
    fs::remove_all(data.parent_path());
}

TEST(StageTrial, HitboxesOnlyDraw) {
    const fs::path data = FreshData("boxes");
    const fs::path base = data.parent_path();
    std::vector<uint8_t> shots[2];
    std::string traces[2];
    for (int boxes : {0, 1}) {
        std::vector<std::string> args = {
            "--stage", "1",
            "--ticks", "400",
            "--shot",  "390:" + (base / ("shot" + std::to_string(boxes) + ".bmp")).string(),
            "--trace", (base / ("trace" + std::to_string(boxes))).string()};
        if (boxes) args.push_back("--hitboxes");
        game_content::GameRunResult r = RunGame(data, "", args, "boxes" + std::to_string(boxes));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        shots[boxes] = ReadBytes(base / ("shot" + std::to_string(boxes) + ".bmp"));
        std::vector<uint8_t> t = ReadBytes(base / ("trace" + std::to_string(boxes)));
        traces[boxes].assign(t.begin(), t.end());
    }
    EXPECT_EQ(traces[0], traces[1]);  // the same game, frame by frame
    ASSERT_EQ(shots[0].size(), shots[1].size());
    ASSERT_GT(shots[0].size(), 1078u);
    size_t changed = 0;
    for (size_t i = 1078; i < shots[0].size(); ++i) changed += shots[0][i] != shots[1][i];
    // The ship and the first enemies are on screen by then: some outlines, not a repainted picture.
    EXPECT_GT(changed, 20u);
    EXPECT_LT(changed, 320u * 240u / 10);
    fs::remove_all(base);
}

}  // namespace
