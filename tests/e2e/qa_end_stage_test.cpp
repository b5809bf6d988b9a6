// Reaching the end stage as a player does: the stage-clear screen is confirmed with an ordinary
// press (held for several frames), and the end stage must then run until a new press of the
// confirm key leaves it. The test content's stage 1 map is replaced by one that asks for the end
// stage at once.
#include <gtest/gtest.h>

#include "content/map_asm.h"
#include "e2e/game_content.h"

namespace {
namespace fs = std::filesystem;
using namespace game_content;

constexpr int kEnter = 28;

struct Line {
    int frame, stage, playState;
};

std::vector<Line> ReadTrace(const fs::path& path) {
    std::vector<Line> lines;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);)
        lines.push_back(
            {TraceField(l, "frame"), TraceField(l, "stage"), TraceField(l, "paused") ? TraceField(l, "playState") : 0});
    return lines;
}

TEST(QaEndStage, HeldStageClearPressDoesNotSkipTheEndStageANewPressLeavesIt) {
    const fs::path root = fs::temp_directory_path() / ("zelvane_qa_end_" + std::to_string(getpid()));
    const fs::path data = root / "data";
    fs::remove_all(root);
    ASSERT_TRUE(BuildGameData(data));
    ASSERT_EQ(RunGame(data, "", {"--ticks", "2"}).exitCode, 0);
    // The first game frame, from a probe on the content's long stage 1.
    KeyTimeline enter;
    for (int t = 10; t + 10 < 400; t += 20) enter.Press(kEnter, t, 10);
    ASSERT_EQ(
        RunGame(data, enter.Text(), {"--ticks", "600", "--trace", (root / "probe.json").string()}).exitCode,
        0);
    const int start = 600 - static_cast<int>(ReadTrace(root / "probe.json").size());
    ASSERT_GT(start, 0);

    std::vector<uint8_t> map;
    std::vector<MapAsmMessage> errors;
    ASSERT_TRUE(
        AssembleMap("bitmap \"StageBg.bmp\"\n0 speed value=100\n20 jump stage=7\n", &map, &errors, nullptr));
    ASSERT_TRUE(WriteBytes(data / "Data/Stage1.mpt", map));
    ASSERT_TRUE(AssembleMap("bitmap \"StageBg.bmp\"\n0 speed value=100\n", &map, &errors, nullptr));
    ASSERT_TRUE(WriteBytes(data / "Data/EndStage.mpt", map));  // an end stage that never ends by itself

    KeyTimeline k;
    for (int t = 10; t + 10 < start; t += 20) k.Press(kEnter, t, 10);
    k.Press(kEnter, start + 60, 6);   // confirms the stage-clear screen; still down in the end stage
    k.Press(kEnter, start + 300, 3);  // leaves the end stage
    ASSERT_EQ(RunGame(data, k.Text(),
                      {"--ticks", std::to_string(start + 500), "--trace", (root / "t.json").string()})
                  .exitCode,
              0);
    const std::vector<Line> t = ReadTrace(root / "t.json");
    int endFrames = 0;
    for (const Line& l : t) endFrames += l.stage == 7;
    EXPECT_GT(endFrames, 200) << "the end stage ran only " << endFrames << " frames";
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back().stage, 7);
    EXPECT_LT(static_cast<int>(t.size()), 320) << "the new press leaves the end stage";
    if (!std::getenv("ZELVANE_KEEP")) fs::remove_all(root);
}

}  // namespace
