// The example stage of the authoring guide, as the build assembles it into example/: tried with
// --stage 1 by a ship that only holds the rapid shot, its drones come and are shot down, the warden
// goes through both phases and its end, and the map's stage clear follows, without a message. The
// guide's aimed-fan recipe, put in the warden's place, fires fans centred on the ship.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
                if (std::equal(want.begin(), want.end(), seen.begin() + static_cast<std::ptrdiff_t>(i)))
                    ++count;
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

// The guide's aimed fan: the warden's ring replaced by the recipe, tried with --from at the warden
// while the ship moves off to the left. Every volley is five pellets at the warden's direction
// -30..+30 degrees, and the warden's direction is the one towards the ship.
TEST(ExampleStage, TheGuidesAimedFanSpreadsAroundTheShip) {
    const fs::path source = fs::path(ZELVANE_SOURCE_DIR) / "content/examples/Example.script";
    const std::vector<uint8_t> bytes = ReadBytes(source);
    std::string text(bytes.begin(), bytes.end());
    const std::string ring = "    Launch routine=pellet count=8 dir=fan(22,45) speed=150\n    Move wait=40\n";
    const size_t at = text.find(ring);
    ASSERT_NE(at, std::string::npos) << "the warden's ring is not in the example any more";
    text.replace(at, ring.size(),
                 "    Move wait=1 dir=aim(1,180)\n"
                 "    Launch routine=pellet count=5 dir=relfan(330,15) speed=150\n"
                 "    Move wait=40 dir=free\n");
    const std::map<std::string, int32_t> routine = ScriptRoutineNames(text);

    const fs::path root = game_content::FreshDataCopy("zelvane_example_fan_" + std::to_string(getpid()),
                                                      fs::path(ZELVANE_BUILD_DIR) / "example");
    const fs::path data = root / "data";
    ASSERT_TRUE(
        game_content::WriteBytes(root / "Fan.script", std::vector<uint8_t>(text.begin(), text.end())));
    const std::string assemble =
        std::string(ZELVANE_BUILD_DIR) + "/zscript assemble " + (root / "Fan.script").string() + " " +
        (data / "data/Stage1Emy.spt").string() + " --frames " + ZELVANE_BUILD_DIR + "/content/frames";
    ASSERT_EQ(std::system(assemble.c_str()), 0);
    const fs::path trace = root / "trace.json";
    game_content::GameRunResult r = RunGame(
        data, "80 203\n120\n",
        {"--stage", "1", "--from", "200", "--invincible", "--ticks", "300", "--trace", trace.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    struct Obj {
        int node, x, y, dir, routine, side;
        bool ship;
    };
    const std::regex object(
        R"(\{"node":(\d+),"x":(-?\d+),"y":(-?\d+),"life":-?\d+,"dir":(\d+),"speed":-?\d+,"routine":(\d+),)"
        R"("phase":\d+,"side":(\d+),[^}]*?(,"ship":1)?\})");
    const int pellet = routine.at("pellet"), warden = routine.at("warden");
    std::map<int, int> before;  // node -> routine, the frame before
    int volleys = 0, offCentre = 0;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        std::vector<Obj> objs;
        for (std::sregex_iterator m(line.begin(), line.end(), object), end; m != end; ++m)
            objs.push_back({std::stoi((*m)[1]), std::stoi((*m)[2]), std::stoi((*m)[3]), std::stoi((*m)[4]),
                            std::stoi((*m)[5]), std::stoi((*m)[6]), (*m)[7].matched});
        const Obj *ship = nullptr, *boss = nullptr;
        std::vector<int> fresh;
        std::map<int, int> now;
        for (const Obj& o : objs) {
            if (o.ship) ship = &o;
            if (o.side == 1 && o.routine == warden) boss = &o;
            if (o.side != 1) continue;
            now[o.node] = o.routine;
            if (o.routine == pellet && (!before.count(o.node) || before[o.node] != pellet))
                fresh.push_back(o.dir);
        }
        before = now;
        if (fresh.empty()) continue;
        ASSERT_TRUE(ship && boss) << line.substr(0, 300);
        ++volleys;
        std::vector<int> want;
        for (int k = 0; k < 5; ++k) want.push_back((boss->dir + 33000 + k * 1500) % 36000);
        std::sort(want.begin(), want.end());
        std::sort(fresh.begin(), fresh.end());
        EXPECT_EQ(fresh, want) << line.substr(0, 300);
        const double toShip =
            std::fmod(std::atan2(-(ship->y - boss->y), ship->x - boss->x) * 180 / M_PI + 360, 360);
        EXPECT_NEAR(boss->dir / 100.0, toShip, 3.0) << line.substr(0, 300);
        if (std::abs(toShip - 270) > 10) ++offCentre;
    }
    EXPECT_GE(volleys, 4);
    EXPECT_GE(offCentre, 2) << "the ship never moved off the warden's line";
    fs::remove_all(root);
}

}  // namespace
