// Whole games on the test content set, headless, driven by key scripts: stage clear with its bonus
// and the end of the game, death and the continue screen, the save-replay question and playing the
// saved replay back with --timedemo (and --verify), the pause menu with its volume steps,
// hiding and screenshots, and every failure of the game start-up and stage set-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "e2e/game_content.h"

namespace {
namespace fs = std::filesystem;
using namespace game_content;

constexpr int kEnter = 28, kEscape = 1, kUp = 200, kDown = 208, kLeft = 203, kRight = 205, kZ = 44, kF12 = 88;

struct Frame {
    int frame, stage, score, lives, credits, paused, playState, scrollPos;
};

// The line without the field `"name":N`.
std::string WithoutField(std::string line, const char* name) {
    const std::string key = std::string("\"") + name + "\":";
    const size_t at = line.find(key);
    if (at == std::string::npos) return line;
    size_t end = at + key.size();
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    return line.erase(at, end - at);
}

std::vector<Frame> ReadTrace(const fs::path& path) {
    std::vector<Frame> frames;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) {
        frames.push_back({TraceField(l, "frame"), TraceField(l, "stage"), TraceField(l, "score"),
                          TraceField(l, "lives"), TraceField(l, "credits"), TraceField(l, "paused"),
                          TraceField(l, "playState"), TraceField(l, "scrollPos")});
    }
    return frames;
}

// One clean data folder for the whole suite, and the scene call of the first game frame.
class GameE2E : public ::testing::Test {
  protected:
    static fs::path root_;
    static int gameStart_;  // scene call of game frame 0

    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("zelvane_whole_game_" + std::to_string(getpid()));
        fs::remove_all(root_);
        ASSERT_TRUE(BuildGameData(root_ / "clean"));
        // A first short run writes the default settings.
        ASSERT_EQ(RunGame(root_ / "clean", "", {"--ticks", "2"}).exitCode, 0);
        const fs::path probe = root_ / "probe/data";
        Copy(probe);
        GameRunResult r = RunGame(probe, EnterGame(400).Text(),
                                  {"--ticks", "600", "--trace", (root_ / "probe/trace.json").string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const size_t frames = ReadTrace(root_ / "probe/trace.json").size();
        ASSERT_GT(frames, 100u) << "the game was not reached: " << r.err;
        gameStart_ = 600 - static_cast<int>(frames);
    }
    static void TearDownTestSuite() {
        if (!std::getenv("ZELVANE_KEEP")) fs::remove_all(root_);
    }

    static void Copy(const fs::path& to) {
        fs::remove_all(to);
        fs::create_directories(to.parent_path());
        fs::copy(root_ / "clean", to, fs::copy_options::recursive);
    }
    // Enter pulses through the logo, title and menu, up to `until`.
    static KeyTimeline EnterGame(int until) {
        KeyTimeline k;
        for (int t = 10; t + 10 < until; t += 20) k.Press(kEnter, t, 10);
        return k;
    }

    fs::path Dir(const char* name) {
        const fs::path data = root_ / name / "data";
        Copy(data);
        return data;
    }
    // A key timeline that enters the game. A key down from scene call At(f) on is first seen by the
    // game frame that the trace numbers f; what the pause check sets shows in the next line.
    KeyTimeline Keys() const { return EnterGame(gameStart_); }
    int At(int frame) const { return gameStart_ + frame; }
    GameRunResult Play(const fs::path& data, const KeyTimeline& keys, int frames,
                       std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--ticks", std::to_string(At(frames)), "--trace",
                                         (data.parent_path() / "trace.json").string()};
        args.insert(args.end(), more.begin(), more.end());
        return RunGame(data, keys.Text(), args);
    }
    std::vector<Frame> Trace(const fs::path& data) { return ReadTrace(data.parent_path() / "trace.json"); }
};
fs::path GameE2E::root_;
int GameE2E::gameStart_ = 0;

TEST_F(GameE2E, DodgingPlayerClearsStageOneOnceAndTheMapEndsTheGame) {
    const fs::path data = Dir("clear");
    KeyTimeline k = Keys();
    k.Hold(kLeft, At(0), At(3000));
    k.Hold(kEnter, At(1010), At(1050));  // held far longer than one press: the bonus still comes once
    GameRunResult r = Play(data, k, 1400);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(data / "Memory.txt"),
              std::vector<uint8_t>({0xe7, 0xa2, 0xba, 0xe4, 0xbf, 0x9d, 0xe3, 0x81, 0x97, 0xe3, 0x81,
                                    0x9f, 0xe3, 0x83, 0xa1, 0xe3, 0x83, 0xa2, 0xe3, 0x83, 0xaa, 0xe3,
                                    0x83, 0xbc, 0x20, 0x3a, '3',  '5',  '4',  '1',  '1',  '9',  '2',
                                    '8',  0xe3, 0x83, 0x90, 0xe3, 0x82, 0xa4, 0xe3, 0x83, 0x88}));
    const std::vector<Frame> t = Trace(data);
    ASSERT_GT(t.size(), 1010u);
    for (const Frame& f : t) ASSERT_EQ(f.lives, 2) << "the fixture's dodge failed at frame " << f.frame;
    EXPECT_EQ(t[999].playState, 0);
    EXPECT_EQ(t[1000].playState, 3);  // the map asked for stage 2
    const Frame& last = t.back();
    EXPECT_EQ(last.stage, 2);
    EXPECT_EQ(last.score, 100000) << "the bonus is 100000 with no continue used, added once";
    // Stage 2 ends the game after 60 pixels: back to the logo, no more game frames.
    EXPECT_LT(static_cast<int>(t.size()), 1400);
}

TEST_F(GameE2E, SecondGameWithTheSameKeysPlaysTheSame) {
    const fs::path data = Dir("twice");
    const fs::path trace = data.parent_path() / "trace.json";
    auto lines = [&] {
        std::vector<std::string> v;
        std::ifstream in(trace);
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    };
    // Game 1 dodges, clears stage 1 and ends; the pulses after it start game 2.
    const int after = At(1100);
    KeyTimeline k = Keys();
    k.Hold(kLeft, At(0), At(1000)).Press(kEnter, At(1010));
    for (int t = after; t < after + 400; t += 20) k.Press(kEnter, t, 10);
    const int ticks = after + 700;
    ASSERT_EQ(RunGame(data, k.Text(), {"--ticks", std::to_string(ticks), "--trace", trace.string()}).exitCode,
              0);
    std::vector<std::string> probe = lines();
    size_t second = 1;
    while (second < probe.size() && TraceField(probe[second], "frame") != 0) ++second;
    ASSERT_LT(second, probe.size()) << "game 2 did not start";
    const int start2 = ticks - static_cast<int>(probe.size() - second);

    // The same keys again, now on game 2's frames too.
    KeyTimeline k2 = Keys();
    k2.Hold(kLeft, At(0), At(1000)).Press(kEnter, At(1010));
    for (int t = after; t < start2; t += 20) k2.Press(kEnter, t, 10);
    k2.Hold(kLeft, start2, start2 + 1000).Press(kEnter, start2 + 1010);
    ASSERT_EQ(RunGame(data, k2.Text(), {"--ticks", std::to_string(start2 + 1100), "--trace", trace.string()})
                  .exitCode,
              0);
    const std::vector<std::string> both = lines();
    ASSERT_GT(both.size(), second + 1000);
    ASSERT_EQ(both.size(), 2 * second) << "both games end after the same number of frames";
    // The play state outlives a game (it only means something while paused), so it is left out.
    for (size_t i = 0; i < second; ++i)
        ASSERT_EQ(WithoutField(both[i], "playState"), WithoutField(both[second + i], "playState"))
            << "frame " << i;
}

TEST_F(GameE2E, ContinueWithNoCreditsLeftForcesGiveUpAndSkipsTheSaveQuestion) {
    const fs::path data = Dir("continue");
    ASSERT_TRUE(PatchSettings(data, 2, 1));
    KeyTimeline k = Keys();
    k.Press(kEnter, At(330));  // first game over: continue
    k.Press(kUp, At(700));     // would move the cursor to "continue" if credits were left
    k.Press(kEnter, At(720));
    GameRunResult r = Play(data, k, 1000);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Frame> t = Trace(data);
    ASSERT_GT(t.size(), 700u);
    EXPECT_EQ(t[322].playState, 2);
    EXPECT_EQ(t[322].lives, -1);
    // Continuing refills the lives, spends the credit and keeps the stage position.
    EXPECT_EQ(t[331].paused, 0);
    EXPECT_EQ(t[331].lives, 2);
    EXPECT_EQ(t[331].credits, 0);
    EXPECT_GT(t[331].scrollPos, t[322].scrollPos);
    EXPECT_EQ(t[699].playState, 2) << "the second game over must come before frame 700";
    EXPECT_EQ(t[719].playState, 2);
    for (const Frame& f : t) ASSERT_NE(f.playState, 5);
    EXPECT_EQ(t.back().frame, 720) << "give up ends the game at once";
    EXPECT_FALSE(fs::exists(data / "Replay/Replay00.rep"));
}

TEST_F(GameE2E, SavedReplayPlaysBackToTheSameScoreAndHashAndVerifies) {
    const fs::path data = Dir("replay");
    KeyTimeline k = Keys();
    k.Hold(kZ, At(1), At(3));  // one shot: the drone is hit once and lives on
    k.Press(kDown, At(340));   // give up
    k.Press(kEnter, At(360));  // to the save-replay question
    k.Press(kEnter, At(380));  // save
    GameRunResult r = Play(data, k, 600);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Frame> t = Trace(data);
    ASSERT_GT(t.size(), 361u);
    EXPECT_EQ(t[322].playState, 2);
    EXPECT_EQ(t[361].playState, 5);
    ASSERT_TRUE(fs::exists(data / "Replay/Replay00.rep"));
    const std::string sum = ReadTextFile((data / "Replay/Replay00.rep.sum").string());
    const size_t scoreAt = sum.find("\nscore ");
    ASSERT_NE(scoreAt, std::string::npos) << sum;
    int score = 0;
    char hash[17] = {};
    ASSERT_EQ(std::sscanf(sum.c_str() + scoreAt, "\nscore %d\nhash %16[0-9a-f]\n", &score, hash), 2) << sum;
    ASSERT_EQ(std::string(hash).size(), 16u) << sum;

    GameRunResult a = RunGame(data, "", {"--timedemo", "Replay/Replay00.rep"}, "demo-a");
    ASSERT_EQ(a.exitCode, 0) << a.out << a.err;
    const size_t lineAt = a.out.find("timedemo: ");
    ASSERT_NE(lineAt, std::string::npos) << a.out;
    int frames = 0, playedScore = 0, length = 0;
    double seconds = 0, fps = 0;
    char playedHash[17] = {};
    ASSERT_EQ(std::sscanf(a.out.c_str() + lineAt,
                          "timedemo: %d frames, %lf s, %lf fps, score %d, hash %16[0-9a-f]%n", &frames,
                          &seconds, &fps, &playedScore, playedHash, &length),
              5)
        << a.out;
    EXPECT_EQ(a.out[lineAt + static_cast<size_t>(length)], '\n') << a.out;
    EXPECT_EQ(frames, 322) << "played frames up to the game over";
    EXPECT_EQ(playedScore, score);
    EXPECT_STREQ(playedHash, hash);

    GameRunResult v = RunGame(data, "", {"--timedemo", "Replay/Replay00.rep", "--verify"}, "demo-v");
    EXPECT_EQ(v.exitCode, 0) << v.out;
    EXPECT_NE(v.out.find("timedemo: verify ok, 5 checkpoints"), std::string::npos) << v.out;

    // A checksum that disagrees at frame 180 is named as the first difference.
    std::string bad = sum;
    const size_t at = bad.find("state 180 ");
    ASSERT_NE(at, std::string::npos) << sum;
    bad[at + 10] = bad[at + 10] == '0' ? '1' : '0';
    std::ofstream(data / "Replay/Replay00.rep.sum", std::ios::binary) << bad;
    GameRunResult w = RunGame(data, "", {"--timedemo", "Replay/Replay00.rep", "--verify"}, "demo-w");
    EXPECT_EQ(w.exitCode, 1);
    EXPECT_NE(w.out.find("first difference at frame 180"), std::string::npos) << w.out;

    // The replay listing sees one replay, not its checksum file beside it.
    EXPECT_FALSE(fs::exists(data / "Replay/Replay01.rep"));

    // Missing inputs end the run with exit code 1 and a line saying what could not be read.
    fs::remove(data / "Replay/Replay00.rep.sum");
    struct Missing {
        std::vector<std::string> args;
        const char* says;
    } missing[] = {
        {{"--timedemo", "Replay/Replay07.rep"}, "timedemo: cannot read Replay/Replay07.rep"},
        {{"--timedemo", "Replay/Replay00.rep", "--verify"}, "timedemo: cannot read Replay/Replay00.rep.sum"}};
    for (const Missing& c : missing) {
        GameRunResult x = RunGame(data, "", c.args, "demo-x");
        EXPECT_EQ(x.exitCode, 1) << c.says;
        EXPECT_NE(x.out.find(c.says), std::string::npos) << x.out;
    }
}

TEST_F(GameE2E, PauseMenuStepsVolumesHidesForScreenshotsIntoGapsAndQuits) {
    const fs::path data = Dir("pause");
    const fs::path shots = data / "衛星写真";
    fs::create_directories(shots);
    std::ofstream(shots / "衛星写真000.bmp") << "x";
    std::ofstream(shots / "衛星写真002.bmp") << "x";
    KeyTimeline k = Keys();
    k.Hold(kEscape, At(50), At(60));  // the held key that opened the menu does not close it
    k.Press(kDown, At(70));           // effect volume
    k.Hold(kLeft, At(80), At(140));   // 60 frames: -100 on the press, then every 6 frames
    k.Hold(kRight, At(150), At(230));
    k.Press(kUp, At(240));
    k.Press(kEnter, At(250));        // hide
    k.Hold(kF12, At(260), At(380));  // a picture every 51 frames while held
    k.Press(kEnter, At(400));        // show
    k.Press(kUp, At(410));           // wraps to "quit"
    k.Press(kEnter, At(420));
    const fs::path log = data.parent_path() / "audio.log";
    GameRunResult r = Play(data, k, 2000,
                           {"--audio-log", log.string(), "--shot",
                            std::to_string(At(300)) + ":" + (data.parent_path() / "hidden.bmp").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Frame> t = Trace(data);
    ASSERT_GT(t.size(), 60u);
    EXPECT_EQ(t[50].playState, 0);
    EXPECT_EQ(t[51].playState, 1);
    for (int f = 51; f <= 421; ++f) ASSERT_EQ(t[f].paused, 1) << f;
    EXPECT_EQ(t.size(), 422u) << "quit ends the program on the closing frame";
    EXPECT_EQ(t.back().frame, 51) << "the pause menu counts no game frames";

    std::vector<int> volumes;
    std::ifstream in(log);
    for (std::string l; std::getline(in, l);)
        if (l.rfind("volume 0 ", 0) == 0) volumes.push_back(std::atoi(l.c_str() + 9));
    ASSERT_FALSE(volumes.empty());
    // From the first step on; the start-up's own calls come before.
    std::vector<int> steps(std::find(volumes.begin(), volumes.end(), -100), volumes.end());
    std::vector<int> expected;
    for (int v = -100; v >= -1000; v -= 100) expected.push_back(v);
    for (int v = -900; v <= 0; v += 100) expected.push_back(v);
    while (expected.size() < 24) expected.push_back(0);
    EXPECT_EQ(steps, expected);

    for (const char* n : {"001", "003", "004"}) {
        const fs::path p = shots / (std::string("衛星写真") + n + ".bmp");
        ASSERT_TRUE(fs::exists(p)) << n;
        EXPECT_EQ(fs::file_size(p), 77878u) << n;
    }
    EXPECT_FALSE(fs::exists(shots / "衛星写真005.bmp"));
    EXPECT_EQ(fs::file_size(shots / "衛星写真000.bmp"), 1u);
    // Headers and colours are those of the frame bitmap; the pixels are the frozen picture.
    const std::vector<uint8_t> shot = ReadBytes(shots / "衛星写真001.bmp");
    const std::vector<uint8_t> hcs = ReadBytes(data / "Data/BB.hcs");
    ASSERT_GE(hcs.size(), 4u + 1078u);
    EXPECT_TRUE(std::equal(shot.begin(), shot.begin() + 1078, hcs.begin() + 4));
    const std::vector<uint8_t> dump = ReadBytes(data.parent_path() / "hidden.bmp");
    ASSERT_GE(dump.size(), 76800u);
    EXPECT_TRUE(std::equal(shot.end() - 76800, shot.end(), dump.end() - 76800));
    EXPECT_EQ(ReadBytes(shots / "衛星写真003.bmp"), shot);
}

// How long a press takes to show: none. The game frame that first sees a key down (the trace line of
// the frame its scene call runs) already has the ship moved by it.
TEST_F(GameE2E, TheShipMovesInTheFrameThatFirstSeesTheKey) {
    // The ship is the player's side's object that the controls drive (phase 1); no shot is fired.
    auto ship = [](const std::string& line, const char* field) {
        for (size_t at = line.find("{\"node\":"); at != std::string::npos;
             at = line.find("{\"node\":", at + 1)) {
            if (TraceField(line, "side", at) == 0 && TraceField(line, "phase", at) == 1)
                return TraceField(line, field, at);
        }
        return -999;
    };
    const struct {
        int key;
        const char* field;
    } cases[] = {{kRight, "x"}, {kLeft, "x"}, {kUp, "y"}, {kDown, "y"}};
    constexpr int kPress = 40;  // after the entry routine, before the drone's first hit
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const fs::path data = Dir("latency");
        KeyTimeline k = Keys();
        k.Press(c.key, At(kPress), 4);
        ASSERT_EQ(Play(data, k, kPress + 8).exitCode, 0);
        std::vector<std::string> lines;
        std::ifstream in(data.parent_path() / "trace.json");
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        ASSERT_GT(lines.size(), static_cast<size_t>(kPress + 1));
        ASSERT_EQ(TraceField(lines[kPress], "frame"), kPress);
        const int still = ship(lines[kPress - 2], c.field);
        ASSERT_NE(still, -999) << "no ship under the controls at frame " << kPress - 2;
        EXPECT_EQ(ship(lines[kPress - 1], c.field), still) << "the ship stands still before the press";
        EXPECT_NE(ship(lines[kPress], c.field), still) << "the ship moves in the frame of the press";
    }
}

TEST_F(GameE2E, StartUpAndStageSetUpFailures) {
    struct Case {
        const char* name;
        const char* remove;   // file removed from the data folder
        const char* corrupt;  // file whose first byte is changed
        const char* message;  // expected on stderr ("" for none)
        int minFrames, maxFrames;
    } cases[] = {
        {"noplayer", "data/Jiki.spt", nullptr, "GameInit: Cannot read data/Jiki.spt. スクリプトが読めない", 0,
         0},
        {"nostage2", "data/Stage2Emy.spt", nullptr,
         "警告: Cannot open data/Stage2Emy.spt. data/Stage2Emy.sptが開けない", 1001, 1020},
        {"badmap", nullptr, "Data/Stage1.mpt", "", 1, 1},
        {"nobg", "Data/StageBg.bmp", nullptr,
         "LoadBMP: Cannot open Data/StageBg.bmp. Data/StageBg.bmp のファイルが開けない。", 1, 1},
        {"nosound", "sound/Boom.wav", nullptr, "directsound: The sound device reported a failure. ", 1060,
         1080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path data = Dir(c.name);
        if (c.remove) fs::remove(data / c.remove);
        if (c.corrupt) {
            std::vector<uint8_t> b = ReadBytes(data / c.corrupt);
            b[0] ^= 0xFF;
            WriteBytes(data / c.corrupt, b);
        }
        KeyTimeline k = Keys();
        k.Hold(kLeft, At(0), At(3000));
        k.Press(kEnter, At(1010));
        GameRunResult r = Play(data, k, 1200);
        EXPECT_EQ(r.exitCode, 0);
        const std::vector<Frame> t = Trace(data);
        EXPECT_GE(static_cast<int>(t.size()), c.minFrames);
        EXPECT_LE(static_cast<int>(t.size()), c.maxFrames);
        if (*c.message) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err.find(": "), std::string::npos) << r.err;
        }
        for (const Frame& f : t) ASSERT_EQ(f.stage, t.front().stage == 0 ? 0 : f.stage);
    }
}

}  // namespace
