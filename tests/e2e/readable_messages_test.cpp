// Starts that fail, as a player meets them: each says so with an English sentence first (naming the
// file), keeps the system's text after it, and every line on stderr is valid UTF-8, even where the
// file name came from a data file or the command line as bytes that are not.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/parts_table_format.h"
#include "demo_data.h"
#include "e2e/foundation_run.h"
#include "platform/message_box.h"

namespace {
namespace fs = std::filesystem;

class FailingStart : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path game = fs::path(ZELVANE_BUILD_DIR) / "game";
        if (!fs::exists(game / "Data/BB.hcs")) GTEST_SKIP() << "no demo data folder at " << game;
        char tmpl[] = "/tmp/zelvane_messages_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        data_ = root_ / "data";
        CopyDemoData(data_, game);
    }
    void TearDown() override {
        if (!root_.empty()) fs::remove_all(root_);
    }
    ZelvaneRun Run(const std::vector<std::string>& args) { return RunZelvane(args, root_.string()); }

    fs::path root_, data_;
};

TEST_F(FailingStart, EachSaysWhatFailedInEnglishAndInValidUtf8) {
    // The title's sheet named by the parts table with bytes that are no UTF-8.
    {
        std::fstream table(data_ / "Data/Title.gpt", std::ios::in | std::ios::out | std::ios::binary);
        table.seekp(offsetof(PartsTableFile, sheetName));
        const char name[] = "\xFF\xFE\x82\xA0sheet.bmp";
        table.write(name, sizeof name);
    }
    const struct {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string expected;  // a line of stderr
    } cases[] = {
        {"a sheet name of stray bytes",
         {"--headless", "-C", data_.string(), "--ticks", "30"},
         1,  // a start whose pictures fail ends with 1
         "LoadBMP: Cannot open Data/????sheet.bmp. Data/????sheet.bmp のファイルが開けない。"},
        {"a folder name of stray bytes",
         {"--headless", "-C", (root_ / "\xFF\xFE").string()},
         2,
         "zelvane: cannot change to folder '" + (root_ / "??").string() + "'"},
        {"a data folder name of stray bytes",
         {"--headless", "--data", (root_ / "\xC0\xAF").string()},
         2,
         "zelvane: --data '" + (root_ / "??").string() + "' holds no game (no Data/BB.hcs)"},
        {"a key script name of stray bytes",
         {"--headless", "--keys", (root_ / "\xE9.keys").string()},
         2,
         (root_ / "?.keys").string() + ": cannot read the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ZelvaneRun run = Run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
        EXPECT_EQ(ValidUtf8(run.err), run.err) << "stderr holds bytes that are not UTF-8";
    }

    // The first file the game loads, missing.
    fs::remove(data_ / "Data/BB.hcs");
    const ZelvaneRun run = Run({"--headless", "-C", data_.string(), "--ticks", "30"});
    EXPECT_EQ(run.err.rfind("LoadBMP: Cannot open Data/BB.hcs. Data/BB.hcs のファイルが開けない。\n", 0), 0u)
        << run.err;
    EXPECT_EQ(ValidUtf8(run.err), run.err);
}

}  // namespace
