// Determinism across builds: every golden replay (tests/*/fixtures/*.rep with its ".sum") is played
// with --timedemo --verify by the game of each build found, on one copy of this build's data, and
// every build must print the same frame count, score and picture hash and pass its own verification.
// The builds are this one plus those named in ZELVANE_DETERMINISM_BUILDS (folders holding a zelvane
// binary; the test script builds GCC unoptimised, Clang optimised and ASan ones); with
// ZELVANE_DETERMINISM_REQUIRE=1 a missing build fails the test instead of being passed over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "demo_data.h"
#include "e2e/foundation_run.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> GoldenReplays() {
    std::vector<fs::path> found;
    for (const auto& dir : fs::directory_iterator(fs::path(ZELVANE_SOURCE_DIR) / "tests")) {
        const fs::path fixtures = dir.path() / "fixtures";
        if (!fs::is_directory(fixtures)) continue;
        for (const auto& f : fs::directory_iterator(fixtures))
            if (f.path().extension() == ".rep" && fs::exists(f.path().string() + ".sum"))
                found.push_back(f.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// This build first, then the named ones that are not this one.
std::vector<fs::path> Builds(std::vector<std::string>* missing) {
    std::vector<fs::path> builds = {fs::weakly_canonical(ZELVANE_BUILD_DIR)};
    std::istringstream named(
        std::getenv("ZELVANE_DETERMINISM_BUILDS") ? std::getenv("ZELVANE_DETERMINISM_BUILDS") : "");
    for (std::string dir; named >> dir;) {
        const fs::path p = fs::weakly_canonical(dir);
        if (std::find(builds.begin(), builds.end(), p) != builds.end()) continue;
        if (access((p / "zelvane").c_str(), X_OK) == 0)
            builds.push_back(p);
        else
            missing->push_back(p.string());
    }
    return builds;
}

// The summary line without its timing: "F frames, score N, hash H".
std::string Summary(const std::string& out) {
    std::smatch m;
    static const std::regex line(
        "timedemo: ([0-9]+) frames, [0-9.]+ s, [0-9.]+ fps, (score -?[0-9]+, hash [0-9a-f]+)");
    if (!std::regex_search(out, m, line)) return "";
    return m[1].str() + " frames, " + m[2].str();
}

TEST(Determinism, GoldenReplaysGiveTheSameTimedemoResultInEveryBuild) {
    const std::vector<fs::path> replays = GoldenReplays();
    ASSERT_FALSE(replays.empty()) << "no golden replay with a .sum under tests/*/fixtures";
    std::vector<std::string> missing;
    const std::vector<fs::path> builds = Builds(&missing);
    const char* require = std::getenv("ZELVANE_DETERMINISM_REQUIRE");
    if (require && std::string(require) == "1") {
        for (const std::string& m : missing) ADD_FAILURE() << "no zelvane in " << m;
    }

    const fs::path root = fs::temp_directory_path() / ("zelvane_determinism_" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path data = root / "data";
    fs::create_directories(root);
    CopyDemoData(data);
    fs::create_directories(data / "Replay");
    int number = 0;
    for (const fs::path& replay : replays) {
        SCOPED_TRACE(replay.string());
        char name[32];
        std::snprintf(name, sizeof name, "Replay/Replay%02d.rep", number++);
        fs::copy_file(replay, data / name);
        fs::copy_file(replay.string() + ".sum", data / (std::string(name) + ".sum"));
        std::string first;
        for (size_t b = 0; b < builds.size(); ++b) {
            SCOPED_TRACE(builds[b].string());
            // A runtime folder of its own for every run.
            const fs::path runtime = root / ("runtime-" + std::to_string(number) + "-" + std::to_string(b));
            fs::create_directories(runtime);
            const ZelvaneRun r = RunProgram(
                (builds[b] / "zelvane").string(),
                {"-C", data.string(), "--headless", "--timedemo", name, "--verify"}, runtime.string());
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            EXPECT_NE(r.out.find("timedemo: verify ok"), std::string::npos) << r.out;
            const std::string summary = Summary(r.out);
            EXPECT_NE(summary, "") << r.out;
            if (b == 0)
                first = summary;
            else
                EXPECT_EQ(summary, first) << "differs from " << builds[0];
            std::printf("  %s: %s\n", builds[b].filename().c_str(), summary.c_str());
        }
    }
    fs::remove_all(root);
}

}  // namespace
