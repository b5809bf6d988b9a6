// A game played the way scripts/play starts it (the build's data folder read through --data, the
// user files under the XDG folders) writes settings, caches, a replay and a screenshot, and leaves
// the data folder that every other test copies exactly as the build made it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "e2e/foundation_run.h"

namespace {
namespace fs = std::filesystem;

// Every entry of the tree by relative name: a file's bytes, a link's target, or "<dir>".
std::map<std::string, std::string> TreeContents(const fs::path& dir) {
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(e.path(), dir).string();
        if (e.is_symlink()) {
            tree[name] = "-> " + fs::read_symlink(e.path()).string();
        } else if (e.is_directory()) {
            tree[name] = "<dir>";
        } else {
            tree[name] = ReadTextFile(e.path().string());
        }
    }
    return tree;
}

class PlayFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        game_ = fs::path(ZELVANE_BUILD_DIR) / "game";
        if (!fs::exists(game_ / "Data/BB.hcs")) GTEST_SKIP() << "no demo data folder at " << game_;
        char tmpl[] = "/tmp/zelvane_play_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        for (const char* d : {"config", "cache", "share", "run", "home"}) fs::create_directory(root_ / d);
    }
    void TearDown() override {
        if (!root_.empty()) fs::remove_all(root_);
    }
    // The built game as scripts/play runs it, from the source tree, with scratch XDG folders.
    ZelvaneRun Play(const std::vector<std::string>& more, const std::string& tag) {
        std::vector<std::string> args = {"HOME=" + (root_ / "home").string(),
                                         "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                                         "XDG_CACHE_HOME=" + (root_ / "cache").string(),
                                         "XDG_DATA_HOME=" + (root_ / "share").string(),
                                         ZELVANE_BIN,
                                         "--data",
                                         game_.string(),
                                         "--headless"};
        args.insert(args.end(), more.begin(), more.end());
        return RunProgram("/usr/bin/env", args, (root_ / "run").string(), tag);
    }

    fs::path game_, root_;
};

TEST_F(PlayFolder, ScriptsPlayReadsTheBuildsDataThroughDataOption) {
    const std::string script = ReadTextFile(std::string(ZELVANE_SOURCE_DIR) + "/scripts/play");
    EXPECT_NE(script.find("zelvane --data build/default/game"), std::string::npos) << script;
}

TEST_F(PlayFolder, DataOptionWithoutAGameIsRefused) {
    const std::string empty = (root_ / "home").string();
    const ZelvaneRun run =
        RunZelvane({"--data", empty, "--headless", "--ticks", "1"}, (root_ / "run").string());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "zelvane: --data '" + empty + "' holds no game (no Data/BB.hcs)\n");
}

TEST_F(PlayFolder, PlayingLeavesTheDataFolderTheTestsCopyUnchanged) {
    const std::map<std::string, std::string> before = TreeContents(game_);

    // The golden keys clear stage 1 and save the replay; the settings are written on the way.
    const std::string golden = std::string(ZELVANE_SOURCE_DIR) + "/tests/content/fixtures/demo_golden.keys";
    ZelvaneRun saved = Play({"--keys", golden, "--ticks", "4800"}, "golden");
    ASSERT_EQ(saved.exitCode, 0) << saved.err;

    // Into a game, the pause menu hidden, F12: a screenshot.
    const fs::path keys = root_ / "shot.keys";
    std::ofstream(keys) << "10 28\n20\n30 28\n40\n50 28\n60\n70 28\n80\n90 28\n100\n110 28\n120\n130 28\n"
                           "140\n400 1\n410\n430 28\n440\n460 88\n470\n";
    ZelvaneRun shot = Play({"--keys", keys.string(), "--ticks", "520"}, "shot");
    ASSERT_EQ(shot.exitCode, 0) << shot.err;

    const fs::path user = root_ / "share/zelvane";
    EXPECT_TRUE(fs::exists(user / "Replay/Replay00.rep"));
    EXPECT_TRUE(fs::exists(user / "衛星写真/衛星写真000.bmp"));
    EXPECT_EQ(fs::file_size(root_ / "config/zelvane/System.dat"), 40u);
    EXPECT_TRUE(fs::exists(root_ / "cache/zelvane/Alpha0Tbl.tbl2"));
    EXPECT_TRUE(TreeContents(game_) == before) << "the build's data folder was written into";
}

}  // namespace
