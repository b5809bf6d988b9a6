// The example stage of the authoring guide, as the build assembles it into example/: tried with
// --stage 1 by a ship that only holds the rapid shot, its drones come and are shot down, the warden
// goes through both phases and its end, and the map's stage clear follows, without a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "content/script_asm.h"
#include "e2e/game_content.h"

namespace {
namespace fs = std::filesystem;
using game_content::ReadBytes;
using game_content::RunGame;

TEST(ExampleStage, DronesAreShotAndTheWardensTwoPhasesEndInAStageClear) {
    const std::vector<uint8_t> text =
        ReadBytes(fs::path(ZELVANE_SOURCE_DIR) / "content/examples/Example.script");
    const std::map<std::string, int32_t> routine = ScriptRoutineNames(std::string(text.begin(), text.end()));
    for (const char* name : {"drone", "pop", "warden", "wardenmad", "wardenend"})
        ASSERT_TRUE(routine.count(name)) << name;

    const fs::path root = game_content::FreshDataCopy("zelvane_example_" + std::to_string(getpid()),
                                                      fs::path(ZELVANE_BUILD_DIR) / "example");
    const fs::path data = root / "data";
    const fs::path trace = root / "trace.json";
    game_content::GameRunResult r =
        RunGame(data, "0 44\n", {"--stage", "1", "--ticks", "700", "--trace", trace.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");

    // Per pool node, the enemy routines it ran, in order, with the phase each was first seen in.
    std::map<int, std::vector<std::pair<int, int>>> runs;
    int clearFrame = -1, lastFrame = -1;
    const std::regex object(R"("node":(\d+),[^}]*"routine":(\d+),"phase":(\d+),"side":(\d+))");
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        ++lastFrame;
        if (clearFrame < 0 && line.find("\"stage\":1,") != std::string::npos &&
            line.find("\"paused\":1,\"playState\":3,") != std::string::npos)
            clearFrame = lastFrame;
        for (std::sregex_iterator m(line.begin(), line.end(), object), end; m != end; ++m) {
            if ((*m)[4] != "1") continue;  // the enemy side only: the ship runs routines of its own
            auto& seen = runs[std::stoi((*m)[1])];
            const std::pair<int, int> step{std::stoi((*m)[2]), std::stoi((*m)[3])};
            if (seen.empty() || seen.back() != step) seen.push_back(step);
        }
    }
    ASSERT_GT(lastFrame, 600);

    // A node is reused once its object has gone: count the runs of steps that follow each other.
    auto ran = [&](const std::vector<std::pair<int, int>>& want) {
        int count = 0;
        for (const auto& [node, seen] : runs)
            for (size_t i = 0; i + want.size() <= seen.size(); ++i)
                if (std::equal(want.begin(), want.end(), seen.begin() + static_cast<std::ptrdiff_t>(i))) ++count;
        return count;
    };
    const int drone = routine.at("drone"), pop = routine.at("pop");
    EXPECT_EQ(ran({{drone, 0}}), 6) << "the map places six drones";
    EXPECT_GE(ran({{drone, 0}, {pop, 2}}), 2) << "the two drones in the ship's line of fire shot down";
    EXPECT_EQ(ran({{routine.at("warden"), 0}, {routine.at("wardenmad"), 2}, {routine.at("wardenend"), 2}}), 1)
        << "the warden's two phases and its end";
    EXPECT_GT(clearFrame, 0) << "no stage clear";
    fs::remove_all(root);
}

}  // namespace
