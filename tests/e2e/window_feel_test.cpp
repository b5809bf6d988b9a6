// How the game feels in a real window under Xvfb, with keys sent by xdotool: taps shorter than a frame
// each count once in the options, a key chosen in zelvane.cfg fires in a game, and the default display
// pacing, which Xvfb cannot serve, falls back to the frame gate: the program idles at the title without
// spinning and quits by its menu. The runs are followed through the audio log, the trace and the files
// they write, each wait by the clock. Skipped where Xvfb or xdotool is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/game_content.h"
#include "e2e/window_run.h"

namespace {

using game_content::TraceField;

void Xdotool(const std::string& args) {
    std::system(("xdotool " + args + " >/dev/null 2>&1").c_str());
}

// Polls `done` until it holds or `limit` has passed.
bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Lines of the audio log that begin with `prefix`.
std::vector<std::string> LogLines(const std::string& log, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : Lines(log))
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
}

class WindowFeel : public WindowRun {
  protected:
    size_t Count(const std::string& prefix) const { return LogLines(log_, prefix).size(); }
    // One press of `key`, and whether the log then gained a line beginning with `prefix`.
    bool Press(const char* key, const std::string& prefix) {
        const size_t before = Count(prefix);
        Xdotool(std::string("key ") + key);
        const bool seen = WaitUntil([&] { return Count(prefix) > before; }, 30s);
        LetAFramePass();
        return seen;
    }
    // A few frames with no key down after a press was seen: the same key pressed again in the very
    // next frame would read as held, which is no new press.
    static void LetAFramePass() { std::this_thread::sleep_for(100ms); }
    // Presses `key` now and then until the log gains a `prefix` line: for a screen whose fades take
    // an unknown number of real frames, during which the key is read and ignored. The presses are
    // far enough apart that a late one is not left in flight.
    bool PressUntil(const char* key, const std::string& prefix) {
        const size_t before = Count(prefix);
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            Xdotool(std::string("key ") + key);
            if (WaitUntil([&] { return Count(prefix) > before; }, 2s)) {
                LetAFramePass();
                return true;
            }
        }
        return false;
    }
    // The effect volume's last logged value.
    int EffectVolume() const {
        const std::vector<std::string> v = LogLines(log_, kEffectVolume);
        return v.empty() ? 1 : std::atoi(v.back().c_str() + std::string(kEffectVolume).size());
    }

    static constexpr const char* kCursor = "play 97 ";
    static constexpr const char* kConfirm = "play 98 ";
    static constexpr const char* kTitleMusic = "play 99 ";
    static constexpr const char* kEffectVolume = "volume 0 ";
    std::string log_;
};

// System.dat's effect volume (hundredths of a dB) after its 4-byte header; 1 when the file is not a
// whole settings file.
int SavedEffectVolume(const std::string& path) {
    const std::string s = ReadTextFile(path);
    if (s.size() != 40) return 1;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[8 + static_cast<size_t>(i)]);
    return static_cast<int32_t>(v);
}

TEST_F(WindowFeel, TwentyTapsShorterThanAFrameStepTheVolumeTwentyTimes) {
    log_ = root_ + "/audio.log";
    std::string id;
    ZelvaneRun run = StartShown({"--audio-log", log_}, -1, &id);
    ASSERT_FALSE(id.empty()) << NoWindow(run);
    // The logo hands over to the title by itself, with the title music.
    ASSERT_TRUE(WaitUntil([&] { return Count(kTitleMusic) > 0; })) << ReadTextFile(log_);
    Xdotool("key Return");
    // Up on the menu's first item only sounds: the proof that the menu is up.
    ASSERT_TRUE(PressUntil("Up", kCursor)) << "no title menu";
    ASSERT_TRUE(Press("Down", kCursor));
    ASSERT_TRUE(Press("Return", kConfirm)) << "options not chosen";
    ASSERT_TRUE(PressUntil("Down", kCursor)) << "no options screen";
    ASSERT_TRUE(Press("Down", kCursor));
    // Left is read but does nothing until the options have faded in: the first step says they have.
    ASSERT_TRUE(PressUntil("Left", kEffectVolume)) << ReadTextFile(log_);
    const int start = EffectVolume();
    ASSERT_EQ(start, -100) << "one step down from full volume";
    for (int i = 0; i < 20; ++i) {
        const size_t before = Count(kEffectVolume);
        // Down and up in one go: both reach the game between two of its frames.
        Xdotool("keydown Left keyup Left");
        EXPECT_TRUE(WaitUntil([&] { return Count(kEffectVolume) > before; }, 30s)) << "tap " << i << " lost";
        LetAFramePass();
    }
    EXPECT_EQ(EffectVolume(), start - 20 * 100) << ReadTextFile(log_);
    // Down to "back" and out: leaving the options saves the settings.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(Press("Down", kCursor));
    ASSERT_TRUE(Press("Return", kConfirm));
    const std::string settings = data_ + "/System.dat";
    EXPECT_TRUE(WaitUntil([&] { return SavedEffectVolume(settings) == start - 2000; }))
        << "saved " << SavedEffectVolume(settings);
    // The title menu's cursor is back on OPTIONS: two down to QUIT.
    ASSERT_TRUE(Press("Down", kCursor));
    ASSERT_TRUE(Press("Down", kCursor));
    ASSERT_TRUE(Press("Return", kConfirm));
    Finish(&run);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(SavedEffectVolume(settings), start - 2000);
    EXPECT_EQ(Count(kEffectVolume), 1u + 1u + 20u) << "the start-up's volume, the first step and the taps";
}

// The ship's side (0) in a trace line: the ship and its shots.
int PlayerSideObjects(const std::string& line) {
    int n = 0;
    for (size_t at = line.find("{\"node\":"); at != std::string::npos; at = line.find("{\"node\":", at + 1))
        if (TraceField(line, "side", at) == 0) ++n;
    return n;
}

bool ShipUnderControl(const std::string& line) {
    for (size_t at = line.find("{\"node\":"); at != std::string::npos; at = line.find("{\"node\":", at + 1))
        if (TraceField(line, "side", at) == 0 && TraceField(line, "phase", at) == 1) return true;
    return false;
}

TEST_F(WindowFeel, AttackKeyChosenInTheSettingsFileFiresAndTheDefaultKeyStays) {
    const struct {
        const char* cfg;  // null: the default file the program writes
        const char* key;  // xdotool's name
        bool fires;
    } cases[] = {
        {nullptr, "z", true},
        {nullptr, "space", false},
        {"key.attack_a = Space\n", "space", true},
        {"key.attack_a = Space\n", "z", true},
    };
    constexpr int kHeld = 90;  // game frames the key is held
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cfg ? c.cfg : "default zelvane.cfg") + " key " + c.key);
        fs::remove(data_ + "/zelvane.cfg");
        if (c.cfg != nullptr) WriteFile("zelvane.cfg", c.cfg);
        const std::string trace = root_ + "/trace";
        fs::remove(trace);
        std::string id;
        ZelvaneRun run = StartShown({"--stage", "1", "--trace", trace}, -1, &id);
        ASSERT_FALSE(id.empty()) << NoWindow(run);
        // The ship has flown in and nothing of its side is on screen yet.
        int from = -1;
        ASSERT_TRUE(WaitUntil([&] {
            const std::vector<std::string> lines = Lines(trace);
            if (lines.empty() || !ShipUnderControl(lines.back()) || PlayerSideObjects(lines.back()) != 1)
                return false;
            from = TraceField(lines.back(), "frame");
            return true;
        })) << "the ship never came under control";
        Xdotool(std::string("keydown ") + c.key);
        const bool held = WaitUntil([&] {
            const std::vector<std::string> lines = Lines(trace);
            return !lines.empty() && TraceField(lines.back(), "frame") >= from + kHeld;
        });
        Xdotool(std::string("keyup ") + c.key);
        EXPECT_TRUE(held) << "the game stopped";
        int most = 0;
        for (const std::string& line : Lines(trace)) {
            const int frame = TraceField(line, "frame");
            if (frame > from && frame <= from + kHeld) most = std::max(most, PlayerSideObjects(line));
        }
        EXPECT_EQ(most > 1, c.fires) << "the ship's side held at most " << most << " objects";
        kill(run.pid, SIGTERM);
        Finish(&run);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.find("zelvane.cfg:"), std::string::npos) << run.err;
    }
}

// User and system CPU time of a process so far, in clock ticks; -1 when it cannot be read.
long CpuTicks(pid_t pid) {
    const std::string stat = ReadTextFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name in parentheses may hold spaces: the fields are counted after its ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < stat.size() && fields.size() < 13) {
        const size_t end = stat.find(' ', at);
        fields.push_back(stat.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    if (fields.size() < 13) return -1;
    return std::atol(fields[11].c_str()) + std::atol(fields[12].c_str());
}

TEST_F(WindowFeel, DisplayPacingWithoutARealRefreshIdlesAtTheTitleAndQuitsByItsMenu) {
    std::string id;
    ZelvaneRun run = StartShown({}, -1, &id);
    ASSERT_FALSE(id.empty()) << NoWindow(run);
    ASSERT_TRUE(WaitForText(run, "video: picture ")) << "no first frame";
    const std::string cfg = ReadTextFile(data_ + "/zelvane.cfg");
    EXPECT_NE(cfg.find("\nvsync = 1\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("\npacing = display\n"), std::string::npos) << cfg;
    // The logo and the title wait for the next frame: a pacer that never fell back to the frame gate
    // would present as fast as Xvfb takes it.
    const long hz = sysconf(_SC_CLK_TCK);
    const long before = CpuTicks(run.pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(3s);
    const long after = CpuTicks(run.pid);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_GE(before, 0);
    ASSERT_GE(after, before);
    EXPECT_LT(static_cast<double>(after - before) / static_cast<double>(hz), seconds / 2)
        << "CPU ticks " << after - before << " in " << seconds << " s";
    // On the logo and the title Down does nothing and Return goes on; on the menu Down stops at QUIT,
    // which Return takes. The round suits whichever screen it meets, so it goes on until the end.
    const bool ended = WaitUntil(
        [&] {
            if (!Running(run)) return true;
            for (const char* key : {"Down", "Down", "Down", "Down", "Return"}) {
                Xdotool(std::string("key ") + key);
                std::this_thread::sleep_for(100ms);
            }
            return !Running(run);
        },
        120s);
    EXPECT_TRUE(ended) << "the menu's QUIT did not end the program";
    Finish(&run);
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

}  // namespace
