// Soak: a monkey plays the real binary headless with seeded random keyboard and joystick input
// (--keys and --joy files made here, reproducible from the seed) through menus, games, pauses,
// continues, saved and watched replays (the golden replays are there to be watched), options and
// key configuration. Run in the ASan build it must end without a crash or a sanitizer or leak
// report. The run goes on in chunks of at most 10,000 scene calls on the same data folder (a chunk
// also ends when the monkey picks a quit item) until it has made ZELVANE_SOAK_CALLS scene calls
// (default 20000); progress is counted from shots taken every 250 calls, game frames from the
// trace. At least three quarters of the calls must be game frames. Resident memory is sampled
// while it runs and printed for each chunk: after its first quarter, at its end, and its peak.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "demo_data.h"
#include "e2e/foundation_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kShotEvery = 250;

// Our own small generator, so the input files do not depend on the standard library's engines.
struct Monkey {
    uint64_t s;
    uint32_t Next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(s >> 33);
    }
    uint32_t Upto(uint32_t n) { return Next() % n; }
    bool Chance(uint32_t perMille) { return Upto(1000) < perMille; }
};

struct Scripts {
    std::string keys;
    std::string joy;
};

// The monkey spends most of its time playing: in its play spell it presses confirm, the attacks and
// every direction but down, and neither Escape nor any joystick button, so it starts games from the
// title (whose cursor only down moves towards quit), continues or goes back to the title after the
// last life, and never opens a pause menu. Each run ends with a wander spell of every key, where it
// pauses, changes options and replays, saves, and may quit; the options and the replay list need
// down to be left, so a wander spell in the middle would strand the next play spell there.
struct Spells {
    int64_t wanderFrom;
    bool Wander(int64_t t) const { return t >= wanderFrom; }
};

Spells MakeSpells(Monkey& m, int64_t calls) {
    return Spells{calls - calls * static_cast<int64_t>(8 + m.Upto(8)) / 100};
}

// Held keys change every 1..24 scene calls. Confirm and attacks are common, so the monkey gets
// through the menus into games; in wander spells Escape pauses and backs out, and down (key or stick)
// is much rarer than up, so the title menu's cursor (quit is the last item) drifts to the top.
Scripts MakeScripts(uint64_t seed, int64_t calls) {
    Monkey m{seed * 0x9E3779B97F4A7C15ull + 1};
    const Spells spells = MakeSpells(m, calls);
    struct Key {
        int code;
        uint32_t perMille;
        bool inPlay;
    } const keys[] = {{28, 250, true},  {1, 15, false},   {44, 400, true},  {45, 300, true},
                      {46, 100, true},  {88, 20, true},   {200, 250, true}, {208, 25, false},
                      {203, 250, true}, {205, 250, true}, {57, 30, true}};
    Scripts out;
    for (int64_t t = 0; t < calls;) {
        const bool wander = spells.Wander(t);
        out.keys += std::to_string(t);
        for (const Key& k : keys)
            if (m.Chance(k.perMille) && (wander || k.inPlay)) out.keys += " " + std::to_string(k.code);
        if (m.Chance(20) && wander) out.keys += " " + std::to_string(1 + m.Upto(255));
        out.keys += "\n";
        t += 1 + m.Upto(24);
    }
    for (int64_t t = 0; t < calls;) {
        const bool wander = spells.Wander(t);
        const auto axis = [&m] {
            const uint32_t r = m.Upto(4);
            return r == 0 ? 0 : r == 1 ? 1000 : r == 2 ? -1000 : static_cast<int>(m.Upto(2001)) - 1000;
        };
        const int x = axis(), y = axis();
        out.joy += std::to_string(t) + " " + std::to_string(x) + " " +
                   std::to_string(y > 0 && (!wander || !m.Chance(100)) ? -y : y);
        for (int b = 0; b < 11 && wander; ++b)
            if (m.Chance(60)) out.joy += " " + std::to_string(b);
        if (m.Chance(10) && wander) out.joy += " " + std::to_string(m.Upto(128));
        out.joy += "\n";
        t += 1 + m.Upto(60);
    }
    return out;
}

// Counts the lines of the game's trace, one per game frame, through a pipe: the trace of a long run
// would fill the disk. The count stops at a byte no trace line holds, sent by Stop.
class FrameCounter {
  public:
    explicit FrameCounter(const fs::path& fifo) : path_(fifo) {
        fs::remove(fifo);
        mkfifo(fifo.c_str(), 0600);
        // Read and write: the open never waits for the game, and no end of file comes between runs.
        fd_ = open(fifo.c_str(), O_RDWR);
        reader_ = std::thread([this] {
            char buffer[65536];
            for (ssize_t n; fd_ >= 0 && (n = read(fd_, buffer, sizeof buffer)) > 0;) {
                for (ssize_t i = 0; i < n; ++i) {
                    if (buffer[i] == '\x01') return;
                    frames_ += buffer[i] == '\n';
                }
            }
        });
    }
    int64_t Stop() {
        const char end = '\x01';
        if (fd_ >= 0 && write(fd_, &end, 1) != 1) close(fd_);
        reader_.join();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        fs::remove(path_);
        return frames_;
    }

  private:
    fs::path path_;
    int fd_ = -1;
    int64_t frames_ = 0;
    std::thread reader_;
};

int64_t ResidentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
    return -1;
}

struct Chunk {
    int exitCode = -1;
    std::string err;
    int64_t calls = 0;  // scene calls known to have run
    int64_t gameFrames = 0;
    std::vector<int64_t> rssKb;
};

Chunk RunChunk(const fs::path& root, const fs::path& data, uint64_t seed, int64_t calls) {
    const std::string tag = "chunk" + std::to_string(seed);
    const Scripts s = MakeScripts(seed, calls);
    std::ofstream(root / (tag + ".keys")) << s.keys;
    std::ofstream(root / (tag + ".joy")) << s.joy;
    const fs::path shots = root / (tag + "-shots");
    fs::create_directories(shots);
    std::vector<std::string> args = {"-C", data.string(), "--headless"};
    args.insert(args.end(), {"--keys", (root / (tag + ".keys")).string(), "--joy",
                             (root / (tag + ".joy")).string(), "--ticks", std::to_string(calls)});
    for (int64_t t = kShotEvery - 1; t < calls; t += kShotEvery) {
        args.push_back("--shot");
        args.push_back(std::to_string(t) + ":" + (shots / (std::to_string(t + 1) + ".bmp")).string());
    }
    args.push_back("--shot");
    args.push_back(std::to_string(calls - 1) + ":" + (shots / "last.bmp").string());
    FrameCounter frames(root / (tag + ".trace"));
    args.insert(args.end(), {"--trace", (root / (tag + ".trace")).string()});
    const fs::path runtime = root / "runtime";
    fs::create_directories(runtime);
    ZelvaneRun run = StartZelvane(args, runtime.string(), tag);
    Chunk c;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(run.pid, &status, WNOHANG);
        if (done == run.pid) break;
        const int64_t kb = ResidentKb(run.pid);
        if (kb > 0) c.rssKb.push_back(kb);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    c.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    c.gameFrames = frames.Stop();
    c.err = ReadTextFile(run.errPath);
    if (fs::exists(shots / "last.bmp")) {
        c.calls = calls;
    } else {
        for (const auto& f : fs::directory_iterator(shots))
            c.calls = std::max<int64_t>(c.calls, std::atoll(f.path().stem().c_str()));
    }
    fs::remove_all(shots);
    return c;
}

TEST(Soak, MonkeyInputThroughEveryScreenEndsCleanly) {
    const char* env = std::getenv("ZELVANE_SOAK_CALLS");
    const int64_t target = env ? std::max<int64_t>(1000, std::atoll(env)) : 20000;
    const char* seedEnv = std::getenv("ZELVANE_SOAK_SEED");
    const uint64_t firstSeed = seedEnv ? std::strtoull(seedEnv, nullptr, 10) : 1;
    const fs::path root = fs::temp_directory_path() / ("zelvane_soak_" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path data = root / "data";
    fs::create_directories(root);
    CopyDemoData(data);
    // Replays to choose and watch from the start: the golden ones, under the first numbers.
    fs::create_directories(data / "Replay");
    int replayNumber = 0;
    for (const auto& dir : fs::directory_iterator(fs::path(ZELVANE_SOURCE_DIR) / "tests")) {
        if (!fs::is_directory(dir.path() / "fixtures")) continue;
        for (const auto& f : fs::directory_iterator(dir.path() / "fixtures")) {
            if (f.path().extension() != ".rep") continue;
            char name[32];
            std::snprintf(name, sizeof name, "Replay%02d.rep", replayNumber++);
            fs::copy_file(f.path(), data / "Replay" / name);
        }
    }

    int64_t total = 0;
    int64_t gameFrames = 0;
    int64_t peakKb = 0;
    int chunks = 0;
    for (uint64_t seed = firstSeed; total < target && chunks < 400; ++seed, ++chunks) {
        const int64_t calls = std::min<int64_t>(target - total, 10000);
        Chunk c = RunChunk(root, data, seed, std::max<int64_t>(calls, kShotEvery));
        ASSERT_EQ(c.exitCode, 0) << "seed " << seed << "\n" << c.err.substr(0, 20000);
        for (const char* bad : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "UndefinedBehavior"})
            ASSERT_EQ(c.err.find(bad), std::string::npos) << "seed " << seed << "\n"
                                                          << c.err.substr(0, 20000);
        // A quit before the first shot still ran some hundreds of calls; count it as one.
        total += std::max<int64_t>(c.calls, 1);
        gameFrames += c.gameFrames;
        if (!c.rssKb.empty()) {
            const auto quarter = c.rssKb.begin() + static_cast<std::ptrdiff_t>(c.rssKb.size() / 4);
            const int64_t settled = *quarter, last = c.rssKb.back();
            const int64_t peak = *std::max_element(c.rssKb.begin(), c.rssKb.end());
            peakKb = std::max(peakKb, peak);
            std::printf(
                "  seed %llu: %lld calls, %lld game frames, resident %lld kB after a quarter, %lld kB at the "
                "end, peak %lld kB\n",
                static_cast<unsigned long long>(seed), static_cast<long long>(c.calls),
                static_cast<long long>(c.gameFrames), static_cast<long long>(settled),
                static_cast<long long>(last), static_cast<long long>(peak));
        }
    }
    int replays = -replayNumber, pictures = 0;
    if (fs::exists(data / "Replay"))
        for (const auto& f : fs::directory_iterator(data / "Replay"))
            replays += f.path().extension() == ".rep";
    if (fs::exists(data / "衛星写真"))
        for ([[maybe_unused]] const auto& f : fs::directory_iterator(data / "衛星写真")) ++pictures;
    const double share = total > 0 ? static_cast<double>(gameFrames) / static_cast<double>(total) : 0.0;
    std::printf(
        "  %lld scene calls in %d runs, %.1f %% of them game frames, %d replays saved, %d screenshots, peak "
        "resident %lld kB\n",
        static_cast<long long>(total), chunks, 100.0 * share, replays, pictures,
        static_cast<long long>(peakKb));
    EXPECT_GE(total, target);
    EXPECT_GE(share, 0.75) << "the monkey spent too little of its time in games";
    // ZELVANE_SOAK_KEEP=1 keeps the data folder and the input files for a closer look.
    if (const char* keep = std::getenv("ZELVANE_SOAK_KEEP"); keep && std::string(keep) == "1")
        std::printf("  kept in %s\n", root.c_str());
    else
        fs::remove_all(root);
}

}  // namespace
