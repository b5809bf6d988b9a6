// End-to-end runs of the real binary, headless: settings written at start, the single-instance
// refusal, data shared with other players, failed starts, bad harness input refused before anything
// starts, frame dumps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
    EXPECT_EQ(run.exitCode, 1) << run.err;  // an empty folder has no pictures: a failed start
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
        EXPECT_EQ(run.exitCode, 1) << run.err;  // no pictures in the folder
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

// Players of one install read its data at the same moment: a start beside another reader of every
// picture, table and sound (the shared lock a running player holds while it loads) starts as usual.
TEST_F(FoundationRun, DataReadByAnotherPlayerStillLoads) {
    const fs::path game = fs::path(ZELVANE_BUILD_DIR) / "game";
    if (!fs::exists(game / "Data" / "BB.hcs")) GTEST_SKIP() << "no demo data folder at " << game;
    fs::copy(game, data_, fs::copy_options::recursive);
    std::vector<int> held;
    for (const char* folder : {"Data", "data", "Sound", "sound"})
        for (const fs::directory_entry& e : fs::directory_iterator(fs::path(data_) / folder)) {
            const int fd = open(e.path().c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0) << e.path();
            ASSERT_EQ(flock(fd, LOCK_SH | LOCK_NB), 0) << e.path();
            held.push_back(fd);
        }
    ZelvaneRun run = RunZelvane({"--headless", "-C", data_, "--ticks", "20"}, root_);
    for (int fd : held) close(fd);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("開けない"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("directsound"), std::string::npos) << run.err;
}

// A start whose pictures cannot be loaded (missing, a folder, a pipe that would have held the start
// for ever) ends at once with the loader's message and exit code 1; a pipe where a replay would be
// is no replay and the start goes on.
TEST_F(FoundationRun, FailedStartsEndWithExitCodeOne) {
    const fs::path game = fs::path(ZELVANE_BUILD_DIR) / "game";
    if (!fs::exists(game / "Data" / "BB.hcs")) GTEST_SKIP() << "no demo data folder at " << game;
    enum class Make { kMissing, kFolder, kPipe };
    const struct {
        const char* name;
        Make make;
        int exitCode;
        const char* message;  // on stderr ("" for none)
    } cases[] = {
        {"Data/BB.hcs", Make::kMissing, 1, "LoadBMP: Cannot open Data/BB.hcs. Data/BB.hcs のファイルが開けない。"},
        {"Data/BB.hcs", Make::kFolder, 1, "LoadBMP: Cannot open Data/BB.hcs. Data/BB.hcs のファイルが開けない。"},
        {"Data/Title.bmp", Make::kMissing, 1, "LoadBMP: Cannot open Data/Title.bmp. Data/Title.bmp のファイルが開けない。"},
        {"Data/Title.bmp", Make::kPipe, 1, "LoadBMP: Cannot open Data/Title.bmp. Data/Title.bmp のファイルが開けない。"},
        {"Replay/Replay00.rep", Make::kPipe, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data_);
        fs::copy(game, data_, fs::copy_options::recursive);
        const fs::path target = fs::path(data_) / c.name;
        fs::create_directories(target.parent_path());
        fs::remove(target);
        if (c.make == Make::kFolder) fs::create_directory(target);
        if (c.make == Make::kPipe) {
            ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
        }
        ZelvaneRun run = RunZelvane({"--headless", "-C", data_, "--ticks", "20"}, root_);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (*c.message) {
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err.find(": "), std::string::npos) << run.err;
        }
    }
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
    EXPECT_EQ(run.exitCode, 1) << run.err;  // the frame is dumped even from a start without pictures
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
