// The installed game: `cmake --install` into a scratch prefix, the data folder made read-only, and
// the installed binary run from a folder without data. It must find its data beside itself, keep its
// settings under XDG_CONFIG_HOME, its caches under XDG_CACHE_HOME and its replays under XDG_DATA_HOME
// (or their folders in HOME), move the older all-in-one layout over once, fall back to the system's write
// failures when no user folder can be made, and stay portable where the data is. As root the runs drop to the
// user "nobody", so that a read-only folder is read-only for them too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "e2e/foundation_run.h"

namespace {
namespace fs = std::filesystem;

std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        names.insert(fs::relative(it->path(), dir).string());
    }
    return names;
}

class Installed : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v cmake >/dev/null 2>&1") != 0) GTEST_SKIP() << "no cmake";
        char tmpl[] = "/tmp/zelvane_install_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        chmod(root_.c_str(), 0755);
        prefix_ = root_ + "/prefix";
        const std::string install = "cmake --install '" + std::string(ZELVANE_BUILD_DIR) + "' --prefix '" +
                                    prefix_ + "' >'" + root_ + "/install.log' 2>&1";
        ASSERT_EQ(std::system(install.c_str()), 0) << ReadTextFile(root_ + "/install.log");
        data_ = prefix_ + "/share/games/zelvane";
        ASSERT_TRUE(fs::exists(prefix_ + "/games/zelvane"));
        ASSERT_TRUE(fs::exists(data_ + "/Data/BB.hcs"));
        // Read-only for everyone but root, who runs nothing here.
        std::system(("chmod -R a-w '" + data_ + "'").c_str());
        dataBefore_ = Listing(data_);
        for (const char* d : {"cwd", "xdg", "config", "cache", "run", "home"}) {
            fs::create_directory(root_ + "/" + d);
            chmod((root_ + "/" + d).c_str(), 0777);
        }
        keys_ = root_ + "/golden.keys";
        fs::copy_file(fs::path(ZELVANE_SOURCE_DIR) / "tests/content/fixtures/demo_golden.keys", keys_);
        chmod(keys_.c_str(), 0644);
    }
    void TearDown() override {
        if (root_.empty()) return;
        std::system(("chmod -R u+w '" + root_ + "'").c_str());
        fs::remove_all(root_);
    }

    // The installed binary in `cwd`, with exactly the environment given (and a runtime folder).
    ZelvaneRun Run(const std::string& cwd, std::vector<std::string> args, std::vector<std::string> env) {
        ZelvaneRun run;
        run.outPath = root_ + "/run.out";
        run.errPath = root_ + "/run.err";
        const std::string program = prefix_ + "/games/zelvane";
        env.push_back("XDG_RUNTIME_DIR=" + root_ + "/run");
        run.pid = fork();
        if (run.pid == 0) {
            int o = open(run.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(run.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(o, 1);
            dup2(e, 2);
            if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
            if (chdir(cwd.c_str()) != 0) _exit(125);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            std::vector<char*> envp;
            for (std::string& v : env) envp.push_back(v.data());
            envp.push_back(nullptr);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        FinishZelvane(&run);
        return run;
    }
    // Plays the golden key script, which clears stage 1 and saves its replay.
    ZelvaneRun PlayAndSave(const std::string& cwd, std::vector<std::string> env) {
        return Run(cwd, {"--headless", "--keys", "../golden.keys", "--ticks", "4800"}, env);
    }

    std::string root_, prefix_, data_, keys_;
    std::set<std::string> dataBefore_;
};

TEST_F(Installed, RunsFromAnyFolderAndWritesUnderTheXdgFolders) {
    const std::string cwd = root_ + "/cwd";
    ZelvaneRun run =
        PlayAndSave(cwd, {"XDG_DATA_HOME=" + root_ + "/xdg", "XDG_CONFIG_HOME=" + root_ + "/config",
                          "XDG_CACHE_HOME=" + root_ + "/cache", "HOME=" + root_ + "/home"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "") << "nothing failed";
    const std::string user = root_ + "/xdg/zelvane";
    EXPECT_EQ(fs::file_size(root_ + "/config/zelvane/System.dat"), 40u);
    EXPECT_TRUE(fs::exists(user + "/Replay/Replay00.rep"));
    EXPECT_TRUE(fs::exists(user + "/Replay/Replay00.rep.sum"));
    EXPECT_TRUE(fs::exists(user + "/Memory.txt"));
    EXPECT_TRUE(fs::exists(root_ + "/cache/zelvane/Alpha0Tbl.tbl2"));
    EXPECT_FALSE(fs::exists(user + "/System.dat"));
    EXPECT_FALSE(fs::exists(user + "/Alpha0Tbl.tbl2"));
    EXPECT_EQ(Listing(data_), dataBefore_) << "the data folder is left as installed";
    EXPECT_TRUE(fs::is_empty(cwd));
    EXPECT_TRUE(fs::is_empty(root_ + "/home"));

    // Its own files are read back from there: the saved replay verifies, named from the start folder.
    ZelvaneRun verify = Run(cwd, {"--timedemo", "../xdg/zelvane/Replay/Replay00.rep", "--verify"},
                            {"XDG_DATA_HOME=" + root_ + "/xdg"});
    EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
    EXPECT_NE(verify.out.find("timedemo: verify ok"), std::string::npos) << verify.out;
}

TEST_F(Installed, VersionAndHelpPrintAndExitWithoutTouchingAnyFolder) {
    for (const char* option : {"--version", "--help"}) {
        SCOPED_TRACE(option);
        ZelvaneRun run = Run(root_ + "/cwd", {option}, {"HOME=" + root_ + "/home"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(fs::is_empty(root_ + "/home"));
        if (std::string(option) == "--version") {
            EXPECT_EQ(run.out, std::string("zelvane ") + ZELVANE_VERSION + "\n");
        } else {
            EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
            EXPECT_NE(run.out.find("XDG_CONFIG_HOME"), std::string::npos) << run.out;
        }
    }
}

TEST_F(Installed, WithoutXdgVariablesTheUserFoldersAreInHome) {
    ZelvaneRun run = Run(root_ + "/cwd", {"--headless", "--ticks", "30"}, {"HOME=" + root_ + "/home"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_directory(root_ + "/home/.local/share/zelvane"));
    EXPECT_EQ(fs::file_size(root_ + "/home/.config/zelvane/System.dat"), 40u);
    EXPECT_TRUE(fs::exists(root_ + "/home/.cache/zelvane/Alpha0Tbl.tbl2"));
    // A relative XDG_DATA_HOME is no base folder: ignored.
    run = Run(root_ + "/cwd", {"--headless", "--ticks", "30"},
              {"HOME=" + root_ + "/home", "XDG_DATA_HOME=xdg"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(fs::exists(root_ + "/cwd/xdg"));
    EXPECT_EQ(Listing(data_), dataBefore_);
}

TEST_F(Installed, FilesOfTheOlderLayoutAreMovedOverOnce) {
    const std::string user = root_ + "/xdg/zelvane";
    fs::create_directories(user);
    // Settings of the older layout (a valid check value), a zelvane.cfg and one cache file, all in the data
    // home.
    std::string old(40, '\0');
    const uint32_t check = 840529;
    std::memcpy(old.data(), &check, 4);
    std::ofstream(user + "/System.dat", std::ios::binary) << old;
    std::ofstream(user + "/zelvane.cfg") << "scale = 2\n";
    std::ofstream(user + "/Alpha0Tbl.tbl2", std::ios::binary) << std::string(65536, '\7');
    // A cache file already in the new place is the newer one and wins.
    fs::create_directories(root_ + "/cache/zelvane");
    std::ofstream(root_ + "/cache/zelvane/Alpha10Tbl.tbl2", std::ios::binary) << std::string(65536, '\3');
    std::ofstream(user + "/Alpha10Tbl.tbl2", std::ios::binary) << std::string(65536, '\5');
    system(("chmod -R a+rwX '" + root_ + "/xdg' '" + root_ + "/cache'").c_str());
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + root_ + "/xdg",
                                          "XDG_CONFIG_HOME=" + root_ + "/config",
                                          "XDG_CACHE_HOME=" + root_ + "/cache", "HOME=" + root_ + "/home"};

    ZelvaneRun run = Run(root_ + "/cwd", {"--headless", "--ticks", "30"}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadTextFile(root_ + "/config/zelvane/System.dat"), old) << "moved, not rewritten";
    EXPECT_EQ(ReadTextFile(root_ + "/config/zelvane/zelvane.cfg"), "scale = 2\n");
    EXPECT_EQ(ReadTextFile(root_ + "/cache/zelvane/Alpha0Tbl.tbl2"), std::string(65536, '\7'));
    EXPECT_EQ(ReadTextFile(root_ + "/cache/zelvane/Alpha10Tbl.tbl2"), std::string(65536, '\3'));
    EXPECT_FALSE(fs::exists(user + "/System.dat"));
    EXPECT_FALSE(fs::exists(user + "/zelvane.cfg"));
    EXPECT_FALSE(fs::exists(user + "/Alpha0Tbl.tbl2"));
    EXPECT_EQ(ReadTextFile(user + "/Alpha10Tbl.tbl2"), std::string(65536, '\5')) << "the older copy is left";

    // Once moved, a new file in the old place is not taken again.
    std::ofstream(user + "/System.dat", std::ios::binary) << "stray";
    run = Run(root_ + "/cwd", {"--headless", "--ticks", "30"}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadTextFile(root_ + "/config/zelvane/System.dat"), old);
}

TEST_F(Installed, AUserFolderThatCannotBeMadeFallsBackToTheSystemsWriteFailures) {
    ZelvaneRun run = PlayAndSave(root_ + "/cwd", {"XDG_DATA_HOME=/dev/null/share", "HOME=/dev/null"});
    ASSERT_EQ(run.exitCode, 0) << run.err;  // the game went on to the end
    EXPECT_NE(run.err.find("zelvane: cannot use the user folder '/dev/null/share/zelvane'"),
              std::string::npos)
        << run.err;
    if (getuid() == 0 || access(data_.c_str(), W_OK) != 0) {
        // The replay could not be written: the box that says so, with no text of the system's.
        EXPECT_NE(run.err.find("\n: The replay was not saved.\n"), std::string::npos) << run.err;
        EXPECT_EQ(Listing(data_), dataBefore_);
    }
}

TEST_F(Installed, AFolderHoldingTheDataIsPlayedInAsAlways) {
    const std::string here = root_ + "/cwd/game";
    fs::create_directory(here);
    for (const char* d : {"Data", "data", "Sound", "sound"})
        fs::copy(data_ + "/" + d, here + "/" + d, fs::copy_options::recursive);
    std::system(("chmod -R a+w '" + here + "'").c_str());
    ZelvaneRun run = Run(here, {"--headless", "--ticks", "30"}, {"XDG_DATA_HOME=" + root_ + "/xdg"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(fs::file_size(here + "/System.dat"), 40u);
    EXPECT_TRUE(fs::is_empty(root_ + "/xdg"));
    // And -C to the read-only install: every write fails, the game still runs.
    run = Run(root_ + "/cwd", {"--headless", "-C", data_, "--ticks", "30"},
              {"XDG_DATA_HOME=" + root_ + "/xdg"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_empty(root_ + "/xdg"));
    if (getuid() == 0 || access(data_.c_str(), W_OK) != 0) {
        EXPECT_EQ(Listing(data_), dataBefore_);
    }
}

}  // namespace
