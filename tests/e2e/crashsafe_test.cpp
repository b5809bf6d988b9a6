// Crash-safe files. Processes are killed (SIGKILL) at random moments while they write "System.dat",
// blend tables, replays with their sums and screenshots: a settings file is then always absent or a
// whole settings file, a blend table always whole, every replay beside its whole sum, every
// screenshot whole, and the replays and screenshots that were there before (one of them held open by
// another process) are never touched. A full disk (a file size limit of 40,960 bytes, and a small
// tmpfs where the test may mount one) and a folder where nothing can be created give the system's
// messages while the game goes on. The kill loops repeat with ZELVANE_CRASHSAFE_ROUNDS (default 60)
// rounds each.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "demo_data.h"
#include "gfx/image.h"
#include "gfx/screenshot.h"
#include "platform/platform.h"
#include "state/replay.h"
#include "state/replay_sum.h"
#include "state/settings.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int Rounds() {
    const char* env = std::getenv("ZELVANE_CRASHSAFE_ROUNDS");
    return env ? std::max(1, std::atoi(env)) : 60;
}

fs::path Fresh(const std::string& name) {
    const fs::path dir =
        fs::temp_directory_path() / ("zelvane_crashsafe_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Runs `work` over and over in a child working in `dir` and kills it after `delayUs`.
void KillDuring(const fs::path& dir, unsigned delayUs, const std::function<void()>& work) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(3);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);  // the message boxes of the refused saves
        for (;;) work();
    }
    usleep(delayUs);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

// A whole settings file: 40 bytes, the check value, then one of the records written.
void ExpectWholeSettings(const fs::path& file, const std::vector<SystemDataRec>& written, int round) {
    const std::vector<uint8_t> b = Bytes(file);
    ASSERT_EQ(b.size(), kSystemDataFileSize) << "round " << round;
    const uint8_t check[4] = {0x51, 0xD3, 0x0C, 0x00};
    ASSERT_EQ(std::memcmp(b.data(), check, 4), 0) << "round " << round;
    bool known = false;
    for (const SystemDataRec& r : written) known = known || std::memcmp(b.data() + 4, &r, sizeof r) == 0;
    EXPECT_TRUE(known) << "round " << round << ": a torn record";
}

TEST(CrashSafe, KilledSettingsWritesLeaveAWholeSettingsFile) {
    const fs::path dir = Fresh("settings");
    std::vector<SystemDataRec> records(2);
    for (SystemDataRec& r : records) std::memset(&r, 0, sizeof r);
    DefaultSystemData(&records[0]);
    DefaultSystemData(&records[1]);
    records[1].lives = 5;
    records[1].musicVolume = -4200;
    std::memset(records[1].keyTable, 0xC8, sizeof records[1].keyTable);
    {
        const fs::path here = fs::current_path();
        fs::current_path(dir);
        ASSERT_EQ(WriteSystemData(&records[0]), 1);
        fs::current_path(here);
    }
    std::mt19937 random(7);
    for (int round = 0; round < Rounds() * 4; ++round) {
        int i = 0;
        KillDuring(dir, random() % 3000, [&] { WriteSystemData(&records[++i & 1]); });
        ExpectWholeSettings(dir / kSystemDataFile, records, round);
        if (HasFatalFailure()) break;
    }
    fs::remove_all(dir);
}

// Runs the game headless; `limitBytes` > 0 caps the size of every file it writes (a full disk).
struct GameRun {
    int exitCode = -1;
    std::string err;
};
pid_t StartGame(const fs::path& data, const std::vector<std::string>& extra, int errFd, long limitBytes) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(errFd >= 0 ? errFd : null, 2);
        const std::string runtime = data.parent_path().string() + "/runtime";
        mkdir(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        if (limitBytes > 0) {
            signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail instead of killing the process
            const rlimit limit = {static_cast<rlim_t>(limitBytes), static_cast<rlim_t>(limitBytes)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<std::string> args = {ZELVANE_BIN, "-C", data.string(), "--headless"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(ZELVANE_BIN, argv.data());
        _exit(127);
    }
    return pid;
}

GameRun RunGame(const fs::path& data, const std::vector<std::string>& extra, long limitBytes = 0) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = StartGame(data, extra, fds[1], limitBytes);
    close(fds[1]);
    GameRun r;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        r.err.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

fs::path CopyGame(const fs::path& root) {
    const fs::path data = root / "data";
    CopyDemoData(data);
    for (const auto& f : fs::directory_iterator(data))
        if (f.path().extension() == ".tbl2" || f.path().filename() == kSystemDataFile) fs::remove(f.path());
    return data;
}

TEST(CrashSafe, KilledFirstStartsLeaveWholeBlendTablesAndSettings) {
    const fs::path root = Fresh("start");
    const fs::path data = CopyGame(root);
    // The tables a whole first start writes.
    ASSERT_EQ(RunGame(data, {"--ticks", "2"}).exitCode, 0);
    std::vector<std::pair<fs::path, std::vector<uint8_t>>> tables;
    for (const auto& f : fs::directory_iterator(data))
        if (f.path().extension() == ".tbl2") tables.emplace_back(f.path(), Bytes(f.path()));
    ASSERT_EQ(tables.size(), 15u);
    std::mt19937 random(11);
    int whole = 0;
    for (int round = 0; round < Rounds(); ++round) {
        // Drop some tables and now and then the settings, so that every start writes again.
        for (const auto& t : tables)
            if (random() % 2) fs::remove(t.first);
        if (random() % 3 == 0) fs::remove(data / kSystemDataFile);
        const pid_t pid = StartGame(data, {"--ticks", "100000"}, -1, 0);
        usleep(random() % 40000);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        for (const auto& [path, bytes] : tables) {
            if (!fs::exists(path)) continue;
            ++whole;
            ASSERT_EQ(Bytes(path), bytes) << "round " << round << ": " << path.filename();
        }
        if (fs::exists(data / kSystemDataFile)) {
            const std::vector<uint8_t> b = Bytes(data / kSystemDataFile);
            ASSERT_EQ(b.size(), kSystemDataFileSize) << "round " << round;
            ASSERT_EQ(b[0], 0x51) << "round " << round;
        }
    }
    EXPECT_GT(whole, 0);
    // Leftover temporary files are never taken for tables, and the next start is whole again.
    ASSERT_EQ(RunGame(data, {"--ticks", "2"}).exitCode, 0);
    for (const auto& [path, bytes] : tables) EXPECT_EQ(Bytes(path), bytes) << path.filename();
    fs::remove_all(root);
}

// Holds `path` open with an exclusive lock, as a second copy of the program would.
struct HeldFile {
    int fd;
    explicit HeldFile(const fs::path& path) : fd(open(path.c_str(), O_RDONLY)) { flock(fd, LOCK_EX); }
    ~HeldFile() { close(fd); }
};

TEST(CrashSafe, KilledReplayAndScreenshotSavesLeaveOnlyWholeFilesAndNeverTouchExistingOnes) {
    const fs::path dir = Fresh("saves");
    fs::create_directories(dir / "Replay");
    fs::create_directories(dir / "衛星写真");
    // Existing files: numbers 0 and 3 of each kind; number 3 is held by another process.
    const std::vector<fs::path> existing = {dir / "Replay/Replay00.rep", dir / "Replay/Replay03.rep",
                                            dir / "衛星写真/衛星写真000.bmp",
                                            dir / "衛星写真/衛星写真003.bmp"};
    for (const fs::path& p : existing) std::ofstream(p) << "mine: " << p.filename().string();
    std::vector<std::vector<uint8_t>> before;
    for (const fs::path& p : existing) before.push_back(Bytes(p));
    HeldFile heldReplay(existing[1]), heldShot(existing[3]);

    ImageRec frame{};
    // A private copy: the loader's exclusive lock would refuse a parallel test the shared built file.
    fs::copy_file(fs::path(ZELVANE_BUILD_DIR) / "game/Data/BB.hcs", dir / "BB.hcs");
    ASSERT_EQ(LoadBMP(nullptr, (dir / "BB.hcs").c_str(), &frame), 1);
    ASSERT_TRUE(PlatformInit(true));
    std::mt19937 random(5);
    // Small replays, so that the kills fall on the sums and screenshots as often as on the replays.
    constexpr uint32_t kRecords = 64;
    // The bytes of a whole screenshot and of a whole sum, from saves that ran to the end elsewhere.
    const fs::path reference = Fresh("saves_reference");
    const fs::path here = fs::current_path();
    std::memset(&GameSum, 0, sizeof GameSum);
    GameSum.frames = 1234;
    GameSum.checkpointCount = 3000;  // a sum of some size, so that a kill can tear it
    fs::current_path(reference);
    replayPosition = kRecords;
    SaveReplayWithSum();
    SaveScreenshot(&frame);
    fs::current_path(here);
    const std::vector<uint8_t> wholeShot = Bytes(reference / "衛星写真/衛星写真000.bmp");
    const std::vector<uint8_t> wholeSum = Bytes(reference / "Replay/Replay00.rep.sum");
    ASSERT_EQ(wholeShot.size(), 77878u);
    ASSERT_GT(wholeSum.size(), 3000u * 20);
    fs::remove_all(reference);
    // Whatever stands under a final name is whole; working files may lie beside them.
    const auto expectNothingTorn = [&](int round) {
        for (const auto& entry : fs::directory_iterator(dir / "Replay")) {
            const fs::path& p = entry.path();
            if (p.extension() != ".rep" || p == existing[0] || p == existing[1]) continue;
            ASSERT_EQ(fs::file_size(p), 9u + 260u * kRecords) << "round " << round << ": " << p;
            ASSERT_EQ(Bytes(p.string() + ".sum"), wholeSum) << "round " << round << ": the sum of " << p;
        }
        for (const auto& entry : fs::directory_iterator(dir / "衛星写真")) {
            const fs::path& p = entry.path();
            if (p.extension() != ".bmp" || p == existing[2] || p == existing[3]) continue;
            ASSERT_EQ(Bytes(p), wholeShot) << "round " << round << ": " << p;
        }
    };
    for (int round = 0; round < Rounds(); ++round) {
        // Odd rounds take screenshots alone, from a folder of the two old ones and early in the run,
        // where the kill falls on a write often: beside the replays' flushes it would hardly do.
        KillDuring(dir, round % 2 ? random() % 1500 : random() % 4000, [&] {
            replayPosition = kRecords;
            if (round % 2 == 0) SaveReplayWithSum();
            SaveScreenshot(&frame);
        });
        for (size_t i = 0; i < existing.size(); ++i)
            ASSERT_EQ(Bytes(existing[i]), before[i]) << "round " << round << ": " << existing[i].filename();
        expectNothingTorn(round);
        if (HasFatalFailure()) break;
        for (const auto& entry : fs::directory_iterator(dir / "衛星写真"))
            if (entry.path() != existing[2] && entry.path() != existing[3]) fs::remove(entry.path());
    }
    // Saves that run to the end take the free numbers only (the held ones count as taken), and
    // working files left by the kills are never taken for saves.
    fs::current_path(dir);
    replayPosition = kRecords;
    SaveReplayWithSum();
    SaveScreenshot(&frame);
    fs::current_path(here);
    EXPECT_TRUE(fs::exists(dir / "Replay/Replay01.rep"));
    EXPECT_TRUE(fs::exists(dir / "衛星写真/衛星写真001.bmp"));
    expectNothingTorn(-1);
    for (size_t i = 0; i < existing.size(); ++i) EXPECT_EQ(Bytes(existing[i]), before[i]);
    FreeImage(&frame);
    fs::remove_all(dir);
}

// Enter through the menus into a game; then twice: pause, hide the menu, the screenshot key, show
// the menu, resume. The second try shows that the game went on after the first one failed.
std::string PauseAndShootTwice() {
    std::string k = "0\n";
    for (int t = 10; t < 340; t += 20) k += std::to_string(t) + " 28\n" + std::to_string(t + 3) + "\n";
    for (int at : {600, 900}) {
        k += std::to_string(at) + " 1\n" + std::to_string(at + 3) + "\n";
        k += std::to_string(at + 20) + " 28\n" + std::to_string(at + 23) + "\n";
        k += std::to_string(at + 40) + " 88\n" + std::to_string(at + 60) + "\n";
        k += std::to_string(at + 100) + " 28\n" + std::to_string(at + 103) + "\n";
        k += std::to_string(at + 120) + " 1\n" + std::to_string(at + 123) + "\n";
    }
    return k;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A small file system that really fills: a 280 KiB tmpfs on each of the screenshot and replay folders,
// mounted in a private mount namespace of a child process (so nothing outlives it). Three screenshots
// fit; the next two find room for the headers only and get the system's message for the rows; a replay too
// large for the disk is refused with the empty message box and leaves neither replay nor sum; a small one is
// saved with its sum. The child reports what stands in the folders, since the mounts go with it.
TEST(CrashSafe, SmallFullFileSystemGivesTheMessagesAndLeavesNoTornFile) {
    const fs::path dir = Fresh("tmpfs");
    fs::create_directories(dir / "衛星写真");
    fs::create_directories(dir / "Replay");
    fs::copy_file(fs::path(ZELVANE_BUILD_DIR) / "game/Data/BB.hcs", dir / "BB.hcs");
    const fs::path report = dir / "report.txt", err = dir / "err.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(77);
        for (const char* folder : {"衛星写真", "Replay"})
            if (mount("zelvane", (dir / folder).c_str(), "tmpfs", 0, "size=280k") != 0) _exit(77);
        if (chdir(dir.c_str()) != 0) _exit(3);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(e, 2);
        ImageRec frame{};
        if (LoadBMP(nullptr, "BB.hcs", &frame) != 1 || !PlatformInit(true)) _exit(4);
        for (int i = 0; i < 5; ++i) SaveScreenshot(&frame);
        std::fprintf(stderr, "--\n");
        std::memset(&GameSum, 0, sizeof GameSum);
        replayPosition = 2000;  // 520,009 bytes
        SaveReplayWithSum();
        std::fprintf(stderr, "--\n");
        replayPosition = 100;
        SaveReplayWithSum();
        std::ofstream out(report);
        for (const char* folder : {"衛星写真", "Replay"})
            for (const auto& f : fs::directory_iterator(folder))
                out << f.path().filename().string() << " " << fs::file_size(f.path()) << "\n";
        out.close();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        fs::remove_all(dir);
        GTEST_SKIP() << "no private tmpfs here (needs mount rights)";
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Bytes(err).data()), Bytes(err).size()),
              "警告: Cannot write the picture's pixels. ビット書き込めない\n: The screenshot was not saved.\n"
              "警告: Cannot write the picture's pixels. ビット書き込めない\n: The screenshot was not saved.\n"
              "--\n: The replay was not saved.\n--\n");
    std::vector<std::string> lines;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    // The sum of the saved replay: a game of nothing, as the child left GameSum.
    std::memset(&GameSum, 0, sizeof GameSum);
    char sum[256];
    const size_t sumBytes = FormatReplaySum(GameSum, sum, sizeof sum);
    const std::vector<std::string> expected = {
        "Replay00.rep 26009", "Replay00.rep.sum " + std::to_string(sumBytes), "衛星写真000.bmp 77878",
        "衛星写真001.bmp 77878", "衛星写真002.bmp 77878"};
    EXPECT_EQ(lines, expected);
    fs::remove_all(dir);
}

TEST(CrashSafe, FullDiskGivesTheMessagesAndTheGameGoesOn) {
    const fs::path root = Fresh("full");
    const fs::path data = CopyGame(root);
    std::ofstream(root / "keys") << PauseAndShootTwice();
    // 40,960 bytes: the settings and a screenshot's headers fit, its rows and any blend table do not.
    const GameRun r = RunGame(data, {"--keys", (root / "keys").string(), "--ticks", "1200"}, 40960);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Count(r.err, "警告: Cannot write the picture's pixels. ビット書き込めない"), 2u) << r.err;
    for (const char* kind :
         {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100", "Add", "Add+", "Sub", "Sub+"})
        EXPECT_EQ(
            Count(r.err, std::string("zelvane: Alpha") + kind + "Tbl.tbl2 could not be saved (disk full?)\n"),
            1u)
            << r.err;
    for (const auto& f : fs::directory_iterator(data)) {
        EXPECT_NE(f.path().extension(), ".tbl2") << "a torn table would be trusted for good";
        EXPECT_NE(f.path().extension(), ".tmp");
    }
    EXPECT_TRUE(fs::is_empty(data / "衛星写真")) << "a torn screenshot under its final name";
    EXPECT_EQ(fs::file_size(data / kSystemDataFile), kSystemDataFileSize);
    fs::remove_all(root);
}

TEST(CrashSafe, FolderWhereNothingCanBeCreatedGivesTheMessagesAndTheGameGoesOn) {
    const fs::path root = Fresh("readonly");
    const fs::path data = CopyGame(root);
    std::ofstream(root / "keys") << PauseAndShootTwice();
    // Every name the game would create is taken by something it cannot write into or replace.
    std::ofstream(data / "衛星写真") << "not a folder";
    fs::create_directories(data / "System.dat.tmp");
    for (const char* kind :
         {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100", "Add", "Add+", "Sub", "Sub+"})
        fs::create_directories(data / (std::string("Alpha") + kind + "Tbl.tbl2.tmp"));
    const GameRun r = RunGame(data, {"--keys", (root / "keys").string(), "--ticks", "1200"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Count(r.err, "警告: Cannot open 衛星写真/衛星写真000.bmp. 衛星写真/衛星写真000.bmpが開かない"),
              2u)
        << r.err;
    EXPECT_FALSE(fs::exists(data / kSystemDataFile));
    fs::remove_all(root);
}

}  // namespace
