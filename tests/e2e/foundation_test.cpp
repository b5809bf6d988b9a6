// End-to-end runs of the real binary, headless: settings written at start, the single-instance
// refusal, bad harness input refused before anything starts, frame dumps.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "demo_data.h"
#include "e2e/foundation_run.h"

namespace {
namespace fs = std::filesystem;

class FoundationRun : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zelvane_e2e_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        data_ = root_ + "/data";
        fs::create_directory(data_);
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string root_;  // runtime folder and captured output
    std::string data_;  // the -C folder
};

TEST_F(FoundationRun, HeadlessTicksLeaveTheDefaultSettings) {
    ZelvaneRun run = RunZelvane({"--headless", "-C", data_, "--ticks", "100"}, root_);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string expected(
        "\x51\xD3\x0C\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x03\x00\x00\x00\x00\x00\x00\x00\x00\x01\x0A\x02\x05"
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00",
        40);
    EXPECT_EQ(ReadTextFile(data_ + "/System.dat"), expected);
    EXPECT_FALSE(fs::exists(data_ + "/System.dat.tmp"));
    // The debug channel stays quiet unless asked for.
    EXPECT_EQ(run.err.find("AAA"), std::string::npos) << run.err;
}

TEST_F(FoundationRun, DebugOutputOnlyWithZelvaneDebug) {
    const struct {
        const char* value;  // null: unset
        bool shown;
    } cases[] = {{nullptr, false}, {"0", false}, {"", false}, {"yes", false}, {"1", true}};
    for (const auto& c : cases) {
        if (c.value) {
            setenv("ZELVANE_DEBUG", c.value, 1);
        } else {
            unsetenv("ZELVANE_DEBUG");
        }
        ZelvaneRun run = RunZelvane({"--headless", "-C", data_, "--ticks", "3"}, root_);
        unsetenv("ZELVANE_DEBUG");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const bool endsWithAaa = run.err.size() >= 4 && run.err.substr(run.err.size() - 4) == "AAA\n";
        EXPECT_EQ(endsWithAaa, c.shown) << (c.value ? c.value : "(unset)") << ": " << run.err;
        if (!c.shown) {
            EXPECT_EQ(run.err.find("AAA"), std::string::npos) << run.err;
        }
    }
}

TEST_F(FoundationRun, SecondInstanceIsRefusedAndTheFirstRunsOn) {
    // The first copy needs the demo data to stay in its scenes instead of ending at a failed load.
    const fs::path game = fs::path(ZELVANE_BUILD_DIR) / "game";
    if (!fs::exists(game / "Data" / "BB.hcs")) GTEST_SKIP() << "no demo data folder at " << game;
    CopyDemoData(data_, game);
    ZelvaneRun first = StartZelvane({"--headless", "-C", data_, "--ticks", "4000000000"}, root_, "first");
    // The settings file appears once the first copy holds the lock.
    for (int i = 0; i < 500 && !fs::exists(data_ + "/System.dat"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(data_ + "/System.dat"));
    ZelvaneRun second = RunZelvane({"--headless", "-C", data_, "--ticks", "10"}, root_, "second");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_NE(second.err.find("警告: Zelvane is already running. 2重起動はだめですよ。"), std::string::npos)
        << second.err;
    EXPECT_EQ(second.err.find("AAA"), std::string::npos);  // refused before the main loop
    int status = 0;
    EXPECT_EQ(waitpid(first.pid, &status, WNOHANG), 0);  // still running
    kill(first.pid, SIGKILL);
    waitpid(first.pid, &status, 0);
}

TEST_F(FoundationRun, MalformedHarnessInputIsRefusedBeforeStart) {
    std::ofstream(data_ + "/keys.txt") << "# walk up\n0 200\n10 two hundred\n";
    std::ofstream(data_ + "/joy.txt") << "0 0 0 3\n5 0\n";
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--headless", "-C", data_, "--keys", "keys.txt"}, "keys.txt:3: "},
        {{"--headless", "-C", data_, "--joy", "joy.txt"}, "joy.txt:2: "},
        {{"--headless", "-C", data_, "--keys", "missing.txt"}, "missing.txt: "},
        {{"--headless", "--ticks", "many"}, "zelvane: "},
    };
    for (const auto& c : cases) {
        ZelvaneRun run = RunZelvane(c.args, root_);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        EXPECT_FALSE(fs::exists(data_ + "/System.dat")) << c.message;  // nothing started
    }
}

TEST_F(FoundationRun, ShotWritesTheFrameAsAnEightBitBmp) {
    std::ofstream(data_ + "/keys.txt") << "0 200\n";
    ZelvaneRun run = RunZelvane(
        {"--headless", "-C", data_, "--keys", "keys.txt", "--ticks", "3", "--shot", "0:shot.bmp"}, root_);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string bmp = ReadTextFile(data_ + "/shot.bmp");
    ASSERT_EQ(bmp.size(), 14u + 40 + 1024 + 320 * 240);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(bmp[28], 8);
}
TEST_F(FoundationRun, TicksCountSceneCallsFromZero) {
    const fs::path game = fs::path(ZELVANE_BUILD_DIR) / "game";
    if (!fs::exists(game / "Data" / "BB.hcs")) GTEST_SKIP() << "no demo data folder at " << game;
    CopyDemoData(data_, game);
    ZelvaneRun run = RunZelvane(
        {"--headless", "-C", data_, "--ticks", "5", "--shot", "4:last.bmp", "--shot", "5:beyond.bmp"}, root_);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(data_ + "/last.bmp"));     // the fifth call is call 4
    EXPECT_FALSE(fs::exists(data_ + "/beyond.bmp"));  // there is no sixth
}
}  // namespace
