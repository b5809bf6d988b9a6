// The demo game's content as the build makes it: every script lints clean, every map assembles
// without warnings, the pictures share the game palette and the backgrounds loop without a seam,
// and every stage is set up headless and survives 3000 frames of weaving, firing input without a
// single message. Stages after the first are reached through a copy of the data whose stage 1 map
// asks for that stage at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <sstream>

#include "content/bmp_writer.h"
#include "content/map_asm.h"
#include "content/script_asm.h"
#include "e2e/game_content.h"

namespace {
namespace fs = std::filesystem;
using game_content::BuiltFrames;
using game_content::FreshDataCopy;
using game_content::KeyTimeline;
using game_content::ReadBytes;
using game_content::RunGame;
using game_content::TraceField;

constexpr int kEnter = 28, kLeft = 203, kRight = 205, kUp = 200, kDown = 208, kZ = 44, kX = 45;

fs::path Source(const std::string& rel) {
    return fs::path(ZELVANE_SOURCE_DIR) / "content" / rel;
}
fs::path Game() {
    return fs::path(ZELVANE_BUILD_DIR) / "game";
}

std::string Text(const fs::path& p) {
    std::vector<uint8_t> b = ReadBytes(p);
    return std::string(b.begin(), b.end());
}

TEST(DemoContent, ScriptsAssembleAndLintClean) {
    for (const char* rel : {"player/Jiki.script", "stage1/Stage1Emy.script", "stage2/Stage2Emy.script",
                            "stage3/Stage3Emy.script", "endstage/EndStage.script"}) {
        SCOPED_TRACE(rel);
        // The frames come from the tables the build packed with the sheets.
        FrameTable table;
        const FrameTableLoader load = [&](const std::string& name, FrameTable* t,
                                          std::vector<std::string>* e) {
            return BuiltFrames(name, t, e) && (table = *t, true);
        };
        ScriptAsmResult r = AssembleScript(Text(Source(rel)), rel, load);
        ASSERT_TRUE(r.errors.empty()) << r.errors.front();
        ScriptImage image;
        std::memcpy(&image, r.file.data() + 4, sizeof image);
        std::vector<std::string> lint = LintScript(image, rel, &r.commandLine);
        EXPECT_TRUE(lint.empty()) << lint.front();
        lint = LintFramesInSheet(image, rel, &r.frameLine, table.width, table.height);
        EXPECT_TRUE(table.width > 0 && lint.empty()) << (lint.empty() ? "no table" : lint.front());
    }
}

TEST(DemoContent, MapsAssembleWithoutWarnings) {
    for (const char* rel :
         {"stage1/Stage1.map", "stage2/Stage2.map", "stage3/Stage3.map", "endstage/EndStage.map"}) {
        SCOPED_TRACE(rel);
        std::string text = Text(Source(rel));
        std::vector<uint8_t> bytes;
        std::vector<MapAsmMessage> errors, warnings;
        // The maps place routines by the names of their stage's script, beside them.
        const fs::path folder = Source(rel).parent_path();
        const MapRoutineLoader load = [&](const std::string& file, MapRoutineNames* names,
                                          std::set<int32_t>* empty, std::string*) {
            *names = ScriptRoutineNames(Text(folder / file));
            *empty = ScriptEmptyRoutines(Text(folder / file));
            return !names->empty();
        };
        EXPECT_TRUE(AssembleMap(text, &bytes, &errors, &warnings, load));
        EXPECT_EQ(bytes, ReadBytes(Game() / "Data" / (fs::path(rel).stem().string() + ".mpt")));
        EXPECT_TRUE(errors.empty() && warnings.empty())
            << (errors.empty() ? warnings : errors).front().line << ": "
            << (errors.empty() ? warnings : errors).front().text;
    }
}

// The background draw wraps at 2400 rows of a taller picture: it is seamless when the picture's
// first 240 rows repeat as rows 240..479 and the rest loops.
TEST(DemoContent, PicturesUseTheGamePaletteAndBackgroundsLoop) {
    Picture8 frame;
    std::string error;
    ASSERT_TRUE(ReadBmp8(ReadBytes(Game() / "Data/BB.hcs"), &frame, &error)) << error;
    auto load = [&](const fs::path& p) {
        Picture8 pic;
        EXPECT_TRUE(ReadBmp8(ReadBytes(p), &pic, &error)) << p << ": " << error;
        EXPECT_EQ(std::memcmp(pic.palette, frame.palette, sizeof frame.palette), 0) << p;
        return pic;
    };
    for (const char* s :
         {"data/Jiki.bmp", "data/Stage1.bmp", "data/Stage2.bmp", "data/Stage3.bmp", "data/EndStage.bmp"})
        load(Game() / s);
    for (const char* s :
         {"Data/Stage1Bg.bmp", "Data/Stage2Bg.bmp", "Data/Stage3Bg.bmp", "Data/EndStageBg.bmp"}) {
        SCOPED_TRACE(s);
        Picture8 bg = load(Game() / s);
        ASSERT_EQ(bg.width, 320);
        ASSERT_EQ(bg.height, 2640);
        EXPECT_EQ(std::memcmp(bg.pixels.data(), bg.pixels.data() + 240 * 320, 240 * 320), 0);
    }
}

struct StageRun {
    int stage;        // stageNumber while it runs (7: the end stage)
    const char* map;  // replaces Data/Stage1.mpt; empty: the real stage 1
    int endPos;       // nonzero: the map ends the game there, and reaching it counts as running on
};

class DemoStages : public ::testing::TestWithParam<StageRun> {};

// Enter through the logo, title and menu; one Enter on the stage-clear screen (released before the
// next stage starts, since the end stage leaves on that key); then weaving with shots, the laser
// and now and then the burst, never the confirm key again.
KeyTimeline WeavingKeys(int from, int to) {
    KeyTimeline k;
    for (int t = 10; t < 140; t += 20) k.Press(kEnter, t, 10);
    k.Press(kEnter, 420, 1);
    for (int t = from, i = 0; t < to; t += 45, ++i) {
        k.Hold(i % 2 ? kRight : kLeft, t, t + 40);
        k.Hold(kZ, t, t + 44);
        if (i % 3 == 0) k.Hold(i % 6 ? kUp : kDown, t + 10, t + 30);
        if (i % 4 == 1) k.Press(kX, t + 5, 4);
    }
    return k;
}

TEST_P(DemoStages, RunsThreeThousandFramesWithoutAMessage) {
    const StageRun& p = GetParam();
    const fs::path root =
        FreshDataCopy("zelvane_demo_" + std::to_string(getpid()) + "_" + std::to_string(p.stage));
    const fs::path data = root / "data";
    if (*p.map) {
        std::vector<uint8_t> bytes;
        std::vector<MapAsmMessage> errors;
        ASSERT_TRUE(AssembleMap(p.map, &bytes, &errors, nullptr));
        ASSERT_TRUE(game_content::WriteBytes(data / "Data/Stage1.mpt", bytes));
    }
    const fs::path trace = root / "trace.json";
    const int ticks = 3700;
    game_content::GameRunResult r = RunGame(data, WeavingKeys(430, ticks).Text(),
                                            {"--ticks", std::to_string(ticks), "--trace", trace.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The harness shows message boxes as "caption: text" lines; without ZELVANE_DEBUG nothing else.
    EXPECT_EQ(r.err, "");
    int frames = 0, scrollPos = 0;
    std::ifstream in(trace);
    const std::string want = "\"stage\":" + std::to_string(p.stage) + ",";
    for (std::string line; std::getline(in, line);) {
        if (line.find(want) == std::string::npos) continue;
        ++frames;
        const size_t at = line.find("\"scrollPos\":");
        if (at != std::string::npos) scrollPos = std::atoi(line.c_str() + at + 12);
    }
    const bool ended = p.endPos != 0 && scrollPos / 100 >= p.endPos;
    EXPECT_TRUE(frames >= 3000 || ended) << "stage " << p.stage << " ran for only " << frames << " frames";
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(EveryStage, DemoStages,
                         ::testing::Values(StageRun{1, "", 0},
                                           StageRun{2, "bitmap \"Stage1Bg.bmp\"\n5 jump stage=2\n", 0},
                                           StageRun{3, "bitmap \"Stage1Bg.bmp\"\n5 jump stage=3\n", 0},
                                           StageRun{7, "bitmap \"Stage1Bg.bmp\"\n5 jump stage=7\n", 1040}),
                         [](const ::testing::TestParamInfo<StageRun>& info) {
                             return "Stage" + std::to_string(info.param.stage);
                         });

}  // namespace

namespace {

// After its entry the ship is untouchable (hitmode 2) for a fixed time, however it moves. Here it
// sits on an invisible enemy beam across the field while it banks left and right every 20 frames,
// never settling in one bank state: it must survive the first 100 frames and still be hit soon
// after its guard ends, 110 frames into the stage.
TEST(DemoPlayer, InvulnerabilityEndsWhileTheShipKeepsWeaving) {
    const fs::path root = FreshDataCopy("zelvane_demo_guard_" + std::to_string(getpid()));
    const fs::path data = root / "data";
    std::vector<uint8_t> bytes;
    std::vector<MapAsmMessage> errors;
    ASSERT_TRUE(
        AssembleMap("bitmap \"Stage1Bg.bmp\"\n5 place routine=1 x=160 y=160\n", &bytes, &errors, nullptr));
    ASSERT_TRUE(game_content::WriteBytes(data / "Data/Stage1.mpt", bytes));
    ScriptAsmResult script = AssembleScript(R"(sheet "Stage1.bmp"
frame 0 dot 96 0 8 8
routine 1 beam
    Settings right=400 left=400 top=400 bottom=400 side=1
    Look kinds=3 box0=-200,-24,200,24 damage=1 sprite=dot mode=14
    Move wait=30000
)",
                                            "beam");
    ASSERT_TRUE(script.errors.empty()) << script.errors.front();
    ASSERT_TRUE(game_content::WriteBytes(data / "data/Stage1Emy.spt", script.file));
    KeyTimeline k;
    for (int t = 10; t < 140; t += 20) k.Press(kEnter, t, 10);
    for (int t = 150, i = 0; t < 600; t += 20, ++i) k.Hold(i % 2 ? kRight : kLeft, t, t + 20);
    const fs::path trace = root / "trace.json";
    game_content::GameRunResult r = RunGame(data, k.Text(), {"--ticks", "600", "--trace", trace.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<int> lives;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        lives.push_back(TraceField(line, "lives", 0, 99));
    }
    ASSERT_GT(lives.size(), 400u);
    EXPECT_EQ(lives[100], 2) << "untouchable while it flies in and just after";
    EXPECT_LT(lives[400], 2) << "still untouchable long after its guard ended";
    fs::remove_all(root);
}

}  // namespace

namespace {

// The golden replay: recorded on the demo game (tests/content/fixtures/demo_golden.keys, found by
// demo_golden_search.py beside it, made it), it clears stage 1 and ends in stage 2. Any change to the game's
// behaviour or content moves its frame count, score or picture hash.
TEST(DemoGolden, ReplayPlaysBackToItsPinnedTimedemoResult) {
    const fs::path root = FreshDataCopy("zelvane_demo_golden_" + std::to_string(getpid()));
    const fs::path data = root / "data";
    fs::create_directories(data / "Replay");
    const fs::path fixtures = fs::path(ZELVANE_SOURCE_DIR) / "tests/content/fixtures";
    fs::copy_file(fixtures / "demo_golden.rep", data / "Replay/Replay00.rep");
    fs::copy_file(fixtures / "demo_golden.rep.sum", data / "Replay/Replay00.rep.sum");

    game_content::GameRunResult r = RunGame(data, "", {"--timedemo", "Replay/Replay00.rep"}, "golden");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(r.out, m, std::regex("timedemo: ([0-9]+) frames, [0-9.]+ s, [0-9.]+ fps, (.*)\n")))
        << r.out;
    EXPECT_EQ(m[1], "4425");
    EXPECT_EQ(m[2], "score 319390, hash d028f4b0871a895d")
        << "score 319390 is stage 1 cleared without a death (219,390 from shooting), with its bonus";

    game_content::GameRunResult v =
        RunGame(data, "", {"--timedemo", "Replay/Replay00.rep", "--verify"}, "verify");
    EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
    EXPECT_NE(v.out.find("timedemo: verify ok"), std::string::npos) << v.out;

    // The same game's checksum file as the first format wrote it (FNV-1a hashes): refused by name
    // and format, never reported as a difference in the game.
    std::vector<uint8_t> bytes = ReadBytes(fixtures / "demo_golden.rep.sum");
    std::string stale(bytes.begin(), bytes.end());
    ASSERT_EQ(stale.compare(0, 14, "zelvane-sum 2\n"), 0) << stale;
    stale[12] = '1';
    std::ofstream(data / "Replay/Replay00.rep.sum", std::ios::binary) << stale;
    game_content::GameRunResult old =
        RunGame(data, "", {"--timedemo", "Replay/Replay00.rep", "--verify"}, "stale");
    EXPECT_EQ(old.exitCode, 1) << old.out;
    EXPECT_NE(old.out.find("timedemo: Replay/Replay00.rep.sum is a checksum file of format 1; this version "
                           "reads format 2"),
              std::string::npos)
        << old.out;
    EXPECT_EQ(old.out.find("verify failed"), std::string::npos) << old.out;
    fs::remove_all(root);
}

// A data copy holding the golden replay as Replay/Replay00.rep with its checksum file.
fs::path GoldenCopy(const std::string& name) {
    const fs::path root = FreshDataCopy(name + "_" + std::to_string(getpid()));
    const fs::path data = root / "data";
    fs::create_directories(data / "Replay");
    const fs::path fixtures = fs::path(ZELVANE_SOURCE_DIR) / "tests/content/fixtures";
    fs::copy_file(fixtures / "demo_golden.rep", data / "Replay/Replay00.rep");
    fs::copy_file(fixtures / "demo_golden.rep.sum", data / "Replay/Replay00.rep.sum");
    return root;
}

// The credits are the watcher's setting, not the recording's: the golden replay plays the same game
// and verifies against its unchanged checksum file with any of them. demo_golden_credits5.rep.sum is
// the same game saved under credits 5 by a build whose state hash still held the setting: such files
// verify too, whatever the watcher has set.
TEST(DemoGolden, VerifiesWhateverCreditsTheWatcherSet) {
    const fs::path root = GoldenCopy("zelvane_demo_credits");
    const fs::path data = root / "data";
    const fs::path fixtures = fs::path(ZELVANE_SOURCE_DIR) / "tests/content/fixtures";
    const struct {
        const char* sum;
        int credits;
    } cases[] = {
        {"demo_golden.rep.sum", 9},
        {"demo_golden.rep.sum", 1},
        {"demo_golden_credits5.rep.sum", 3},
        {"demo_golden_credits5.rep.sum", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sum) + " watched with credits " + std::to_string(c.credits));
        fs::copy_file(fixtures / c.sum, data / "Replay/Replay00.rep.sum", fs::copy_options::overwrite_existing);
        // System.dat: the check value, then the settings record with the defaults but the credits.
        std::vector<uint8_t> settings = {0x51, 0xD3, 0x0C, 0x00, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                         static_cast<uint8_t>(c.credits), 0, 0, 0, 0, 0, 0, 0, 0, 1, 10, 2, 5};
        settings.resize(40, 0);
        ASSERT_TRUE(game_content::WriteBytes(data / "System.dat", settings));
        game_content::GameRunResult v =
            RunGame(data, "", {"--timedemo", "Replay/Replay00.rep", "--verify"}, "credits");
        EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
        EXPECT_NE(v.out.find("score 319390, hash d028f4b0871a895d"), std::string::npos) << v.out;
        EXPECT_NE(v.out.find("timedemo: verify ok, 73 checkpoints"), std::string::npos) << v.out;
        EXPECT_EQ(ReadBytes(data / "System.dat")[16], c.credits) << "the run kept the watcher's setting";
    }
    // A hash that matches under no credits setting is still a difference.
    std::string bad = Text(fixtures / "demo_golden_credits5.rep.sum");
    const size_t at = bad.find("state 180 ");
    ASSERT_NE(at, std::string::npos);
    bad[at + 10] = bad[at + 10] == '0' ? '1' : '0';
    std::ofstream(data / "Replay/Replay00.rep.sum", std::ios::binary) << bad;
    game_content::GameRunResult w = RunGame(data, "", {"--timedemo", "Replay/Replay00.rep", "--verify"}, "bad");
    EXPECT_EQ(w.exitCode, 1) << w.out;
    EXPECT_NE(w.out.find("first difference at frame 180"), std::string::npos) << w.out;
    fs::remove_all(root);
}

std::vector<std::string> Lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The watcher's pace keys during a replay chosen in the replay selection: Tab runs four game frames a
// scene call, Backspace one every other call; the frames are those of a playback watched at the
// normal pace, only reached in fewer or more calls, and the replay pause menu works as before.
TEST(DemoGolden, PaceKeysChangeOnlyHowFastTheReplayIsWatched) {
    constexpr int kTab = 15, kBackspace = 14, kEscape = 1;
    const fs::path root = GoldenCopy("zelvane_demo_pace");
    const fs::path data = root / "data";
    fs::remove(data / "Replay/Replay00.rep.sum");
    // Through the title menu's replay item to the first line, as a watcher would.
    const auto watch = [] {
        KeyTimeline k;
        k.Press(kEnter, 5).Press(kEnter, 100).Press(kDown, 200).Press(kDown, 220).Press(kEnter, 240);
        k.Press(kEnter, 450);
        return k;
    };
    const auto trace = [&](const KeyTimeline& keys, int ticks, const std::string& tag) {
        const fs::path out = root / (tag + ".json");
        fs::remove(out);
        game_content::GameRunResult r =
            RunGame(data, keys.Text(), {"--ticks", std::to_string(ticks), "--trace", out.string()}, tag);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return Lines(out);
    };
    // The game without the replay pause menu's lines (they hold the frame the menu opened on) and
    // without the play state, which outlives the menu.
    const auto game = [](std::vector<std::string> lines) {
        std::erase_if(lines, [](const std::string& l) {
            return TraceField(l, "paused") == 1 && TraceField(l, "playState") == 4;
        });
        for (std::string& l : lines) l.replace(l.find(",\"playState\":"), 14, ",\"playState\":_");
        return lines;
    };
    const std::vector<std::string> plain = game(trace(watch(), 2300, "plain"));
    const std::vector<std::string> plainAt1400 = trace(watch(), 1400, "plain1400");
    ASSERT_GT(plainAt1400.size(), 600u) << "the replay was not reached";
    ASSERT_EQ(plain.size(), plainAt1400.size() + 900);

    struct Case {
        const char* name;
        int key;
        bool pause;
        size_t frames;  // game lines by scene call 1400
    };
    const Case cases[] = {
        {"Tab for 300 calls: 3 more frames each", kTab, false, plainAt1400.size() + 900},
        {"Backspace for 300 calls: a frame every other call", kBackspace, false, plainAt1400.size() - 150},
        {"Tab with the pause menu open for 60 calls", kTab, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyTimeline k = watch();
        k.Hold(c.key, 600, 900);
        if (c.pause) k.Press(kEscape, 700).Press(kEscape, 760);
        const std::vector<std::string> all = trace(k, 1400, "paced");
        const std::vector<std::string> seen = game(all);
        if (c.frames != 0) {
            EXPECT_EQ(seen.size(), c.frames);
        } else {
            EXPECT_GT(all.size() - seen.size(), 50u) << "the replay pause menu was not reached";
            EXPECT_GT(seen.size(), plainAt1400.size() + 600);
        }
        ASSERT_LE(seen.size(), plain.size());
        for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], plain[i]) << "trace line " << i;
    }

    // A timedemo keeps one game frame a scene call, whatever keys are held.
    KeyTimeline held;
    held.Hold(kTab, 0, 5000);
    game_content::GameRunResult r = RunGame(data, held.Text(), {"--timedemo", "Replay/Replay00.rep"}, "timedemo");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("timedemo: 4425 frames, "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("score 319390, hash d028f4b0871a895d"), std::string::npos) << r.out;
    fs::remove_all(root);
}

// A replay or checksum file that is not whole is refused by name before anything plays; nothing of
// it is ever reported as verified.
TEST(DemoGolden, BrokenReplaysAndChecksumFilesAreRefusedByName) {
    const fs::path root = GoldenCopy("zelvane_demo_broken");
    const fs::path data = root / "data";
    const fs::path fixtures = fs::path(ZELVANE_SOURCE_DIR) / "tests/content/fixtures";
    const std::vector<uint8_t> rep = ReadBytes(fixtures / "demo_golden.rep");
    const std::string sum = Text(fixtures / "demo_golden.rep.sum");
    ASSERT_GT(rep.size(), 9u + 2 * 260u);

    // Every hash wrong and the first checkpoint at -60.
    std::string negative = sum;
    for (size_t at = negative.find("state "); at != std::string::npos; at = negative.find("state ", at + 1)) {
        char& digit = negative[negative.find('\n', at) - 1];
        digit = digit == '0' ? '1' : '0';
    }
    negative.replace(negative.find("state 60 "), 9, "state -60 ");
    std::string swapped = sum;
    swapped.replace(swapped.find("state 60 "), 9, "state 130 ");
    std::vector<uint8_t> cut(rep.begin(), rep.end() - 260);
    std::vector<uint8_t> lives = rep;
    lives[8] = 9;
    std::vector<uint8_t> unordered = rep;
    std::copy(unordered.begin() + 9, unordered.begin() + 13, unordered.begin() + 9 + 260);

    struct Case {
        const char* name;
        std::vector<uint8_t> rep;
        std::string sum;
        const char* says;
    };
    const Case cases[] = {
        {"cut short", cut, sum, "timedemo: cannot read Replay/Replay00.rep"},
        {"lives out of range", lives, sum, "timedemo: cannot read Replay/Replay00.rep"},
        {"frames not rising", unordered, sum, "timedemo: cannot read Replay/Replay00.rep"},
        {"negative checkpoint", rep, negative, "timedemo: cannot read Replay/Replay00.rep.sum"},
        {"checkpoints out of order", rep, swapped, "timedemo: cannot read Replay/Replay00.rep.sum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(game_content::WriteBytes(data / "Replay/Replay00.rep", c.rep));
        std::ofstream(data / "Replay/Replay00.rep.sum", std::ios::binary) << c.sum;
        game_content::GameRunResult v =
            RunGame(data, "", {"--timedemo", "Replay/Replay00.rep", "--verify"}, "broken");
        EXPECT_EQ(v.exitCode, 1) << v.out;
        EXPECT_NE(v.out.find(c.says), std::string::npos) << v.out;
        EXPECT_EQ(v.out.find("frames,"), std::string::npos) << "nothing played: " << v.out;
        EXPECT_EQ(v.out.find("verify ok"), std::string::npos) << v.out;
    }
    fs::remove_all(root);
}

}  // namespace

namespace {

// One trace line as the boss checks need it.
struct TraceObject {
    int x = 0, y = 0, life = 0, routine = 0, side = 0, node = 0, sprite = 0, drawMode = 0;
};
struct TraceFrame {
    int frame = 0, stage = 0, score = 0, lives = 0, cameraX = 0, paused = 0, playState = 0;
    std::vector<TraceObject> objects;
};

std::vector<TraceFrame> ReadTrace(const fs::path& path) {
    std::vector<TraceFrame> frames;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        TraceFrame f;
        f.frame = TraceField(line, "frame", 0, 0);
        f.stage = TraceField(line, "stage", 0, 0);
        f.score = TraceField(line, "score", 0, 0);
        f.lives = TraceField(line, "lives", 0, 0);
        f.cameraX = TraceField(line, "cameraX", 0, 0);
        f.paused = TraceField(line, "paused", 0, 0);
        f.playState = TraceField(line, "playState", 0, 0);
        for (size_t at = line.find("{\"node\":"); at != std::string::npos; at = line.find("{\"node\":", at + 1)) {
            TraceObject o;
            o.node = TraceField(line, "node", at, 0);
            o.x = TraceField(line, "x", at, 0);
            o.y = TraceField(line, "y", at, 0);
            o.life = TraceField(line, "life", at, 0);
            o.routine = TraceField(line, "routine", at, 0);
            o.side = TraceField(line, "side", at, 0);
            o.sprite = TraceField(line, "sprite", at, 0);
            o.drawMode = TraceField(line, "drawMode", at, 0);
            f.objects.push_back(o);
        }
        frames.push_back(std::move(f));
    }
    return frames;
}

// The golden replay's keys clear stage 1 without a death: its boss fight as a player sees it. A
// hit flash must leave the boss readable (its picture is sampled on frames it was hit, when a
// plain silhouette would show), its fall must end every enemy bullet, and the stage's kills must
// be worth clearly more than the stage-clear bonus they are followed by.
TEST(DemoBoss, FightReadsCleanlyEndsItsBulletsAndOutscoresTheBonus) {
    const fs::path root = FreshDataCopy("zelvane_demo_boss_" + std::to_string(getpid()));
    const fs::path data = root / "data";
    const std::string keys = Text(fs::path(ZELVANE_SOURCE_DIR) / "tests/content/fixtures/demo_golden.keys");
    const std::map<std::string, int32_t> names = ScriptRoutineNames(Text(Source("stage1/Stage1Emy.script")));
    auto routine = [&](const char* name) {
        const auto it = names.find(name);
        return it == names.end() ? -1 : it->second;
    };
    const std::set<int> fighting = {routine("boss"), routine("boss2")};
    const std::set<int> bullets = {routine("aimed"), routine("straight"), routine("spinner")};
    const int falling = routine("bossdeath");
    const int banner = routine("warning");

    const fs::path trace = root / "trace.json";
    game_content::GameRunResult r = RunGame(data, keys, {"--ticks", "5000", "--trace", trace.string()}, "fight");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<TraceFrame> frames = ReadTrace(trace);

    std::vector<const TraceFrame*> hits;  // frames on which the boss lost life, so flashed
    std::map<int, int> lastLife;          // by node
    int fall = -1, kills = -1, afterBonus = -1, lostAt = -1, lateBullet = -1;
    int bossIn = -1, bannerFrom = -1, bannerTo = -1;
    for (const TraceFrame& f : frames) {
        if (f.stage == 2 && kills >= 0) {
            afterBonus = f.score;
            break;
        }
        if (f.stage != 1) continue;
        if (f.lives != 2 && lostAt < 0) lostAt = f.frame;
        kills = f.score;
        for (const TraceObject& o : f.objects) {
            if (o.side != 1) continue;
            if (o.routine == banner) {
                if (bannerFrom < 0) bannerFrom = f.frame;
                bannerTo = f.frame;
            }
            if (fighting.count(o.routine) && bossIn < 0) bossIn = f.frame;
            if (fighting.count(o.routine)) {
                const auto it = lastLife.find(o.node);
                if (it != lastLife.end() && o.life < it->second) hits.push_back(&f);
                lastLife[o.node] = o.life;
            }
            if (o.routine == falling && fall < 0) fall = f.frame;
            if (fall >= 0 && f.frame >= fall + 30 && bullets.count(o.routine) && lateBullet < 0)
                lateBullet = f.frame - fall;
        }
    }
    EXPECT_EQ(lostAt, -1) << "the golden run lost a ship";
    ASSERT_GE(fall, 0) << "the boss never fell";
    // The warning shows as the boss comes in, for about two seconds, and is gone before the fight.
    ASSERT_GE(bannerFrom, 0) << "no warning banner before the boss";
    EXPECT_TRUE(bannerFrom < bossIn && bossIn <= bannerTo) << bannerFrom << ".." << bannerTo << ", boss " << bossIn;
    EXPECT_GE(bannerTo - bannerFrom, 100);
    EXPECT_LT(bannerTo, fall);
    EXPECT_EQ(lateBullet, -1) << "an enemy bullet still flies " << lateBullet << " frames after the boss fell";
    ASSERT_GT(hits.size(), 100u);
    EXPECT_EQ(afterBonus - kills, 100000) << "the bonus of a game without continues";
    EXPECT_GT(kills, 150000) << "a clean stage 1 earns clearly more from shooting than its bonus";

    // Scene calls run ahead of game frames by the menus: a short run tells by how many.
    const fs::path shortTrace = root / "short.json";
    ASSERT_EQ(RunGame(data, keys, {"--ticks", "400", "--trace", shortTrace.string()}, "lead").exitCode, 0);
    const std::vector<TraceFrame> lead = ReadTrace(shortTrace);
    ASSERT_FALSE(lead.empty());
    const int ahead = 399 - lead.back().frame;

    std::vector<std::string> args = {"--ticks", "0"};
    std::vector<const TraceFrame*> sampled;
    for (size_t i = 0; i < hits.size(); i += hits.size() / 40) {
        sampled.push_back(hits[i]);
        args.push_back("--shot");
        args.push_back(std::to_string(hits[i]->frame + ahead) + ":" +
                       (root / ("hit" + std::to_string(sampled.size()) + ".bmp")).string());
    }
    args[1] = std::to_string(sampled.back()->frame + ahead + 1);
    ASSERT_EQ(RunGame(data, keys, args, "shots").exitCode, 0);
    int blank = 0;
    for (size_t i = 0; i < sampled.size(); ++i) {
        Picture8 pic;
        std::string error;
        ASSERT_TRUE(ReadBmp8(ReadBytes(root / ("hit" + std::to_string(i + 1) + ".bmp")), &pic, &error)) << error;
        const TraceObject* boss = nullptr;
        for (const TraceObject& o : sampled[i]->objects)
            if (o.side == 1 && fighting.count(o.routine)) boss = &o;
        ASSERT_NE(boss, nullptr);
        // The boss's 96x64 picture; a flash silhouette is drawn in colours 255 and 254.
        const int left = boss->x / 100 - 48 + 160 - sampled[i]->cameraX / 100, top = boss->y / 100 - 32 + 120;
        int inside = 0, flat = 0;
        for (int y = std::max(top, 0); y < std::min(top + 64, 240); ++y)
            for (int x = std::max(left, 40); x < std::min(left + 96, 280); ++x) {
                const uint8_t c = pic.pixels[static_cast<size_t>(y) * 320 + x];
                ++inside;
                flat += c == 255 || c == 254;
            }
        if (inside > 0 && flat * 4 > inside) ++blank;
    }
    EXPECT_LE(blank * 20, static_cast<int>(sampled.size()))
        << blank << " of " << sampled.size() << " sampled hit frames show the boss as a flat silhouette";
    fs::remove_all(root);
}

}  // namespace

namespace {

// A stage script's text with every phase of its boss made to fall at its first hit, assembled.
std::vector<uint8_t> WeakBossScript(const std::string& text, const std::string& name) {
    const std::string weak = std::regex_replace(
        text, std::regex("Vitals life=[0-9]+ (score=[0-9]+ death=(boss2|boss3|bossdeath))"),
        "Vitals life=1 $1");
    EXPECT_NE(weak, text);
    ScriptAsmResult script = AssembleScript(weak, name, BuiltFrames);
    EXPECT_TRUE(script.errors.empty()) << script.errors.front();
    return script.file;
}

// A stage map's text with every placing before FROM left out and a jump there right after the
// stage's first speed line, assembled with the routine names of its script.
std::vector<uint8_t> MapFrom(const std::string& mapText, const std::string& scriptText, int from) {
    std::string map, line;
    std::istringstream lines(mapText);
    bool jumped = false;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, std::regex("^[0-9]+ place ")) && std::atoi(line.c_str()) < from) continue;
        map += line + "\n";
        if (!jumped && std::regex_search(line, std::regex("^0 speed value="))) {
            map += "1 jump target=" + std::to_string(from - 10) + "\n";
            jumped = true;
        }
    }
    const MapRoutineLoader routines = [&](const std::string&, MapRoutineNames* n, std::set<int32_t>* empty,
                                          std::string*) {
        *n = ScriptRoutineNames(scriptText);
        *empty = ScriptEmptyRoutines(scriptText);
        return true;
    };
    std::vector<uint8_t> bytes;
    std::vector<MapAsmMessage> errors;
    EXPECT_TRUE(AssembleMap(map, &bytes, &errors, nullptr, routines)) << errors.front().text;
    return bytes;
}

// The game's last fight is stage 3's boss: the flagship, drawn with its own picture, goes through
// its three phases in order; its fall ends every enemy bullet and brings the stage-clear screen, whose
// confirm leads to the end stage. The end stage's script has no boss left. The run is made short and
// sure in a copy of the data: the map skips to the alarm, and each phase falls at its first hits.
TEST(DemoFlagship, ClosesStageThreeAndItsFallLeadsToTheEndStage) {
    const fs::path root = FreshDataCopy("zelvane_demo_flagship_" + std::to_string(getpid()));
    const fs::path data = root / "data";
    const std::string scriptText = Text(Source("stage3/Stage3Emy.script"));
    ASSERT_TRUE(game_content::WriteBytes(data / "data/Stage3Emy.spt",
                                         WeakBossScript(scriptText, "Stage3Emy.script")));
    ASSERT_TRUE(game_content::WriteBytes(data / "Data/Stage3.mpt",
                                         MapFrom(Text(Source("stage3/Stage3.map")), scriptText, 1900)));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(scriptText, m, std::regex("\nframe ([0-9]+) flagship\n")));
    const int flagshipPicture = std::stoi(m[1]);
    const std::map<std::string, int32_t> names = ScriptRoutineNames(scriptText);
    const std::vector<int> phases = {names.at("boss"), names.at("boss2"), names.at("boss3"),
                                     names.at("bossdeath")};
    const std::set<int> bullets = {names.at("aimed"), names.at("straight"), names.at("spinner"),
                                   names.at("shot2")};

    KeyTimeline k;
    k.Hold(kZ, 150, 1500);  // from after the flagship came in, so each phase shows for some frames
    int clearAt = -1;
    const fs::path probe = root / "probe.json";
    ASSERT_EQ(RunGame(data, k.Text(), {"--stage", "3", "--ticks", "1500", "--trace", probe.string()}, "probe")
                  .exitCode,
              0);
    for (const TraceFrame& f : ReadTrace(probe))
        if (f.paused && f.playState == 3 && clearAt < 0) clearAt = f.frame;
    ASSERT_GE(clearAt, 0) << "no stage-clear screen after the flagship";
    // The stage-clear screen waits for a new press; the scene calls run a few ahead of the frames.
    k.Press(kEnter, clearAt + 40, 4);
    const fs::path trace = root / "trace.json";
    ASSERT_EQ(RunGame(data, k.Text(),
                      {"--stage", "3", "--ticks", std::to_string(clearAt + 200), "--trace", trace.string()})
                  .exitCode,
              0);

    std::vector<int> seen;  // the flagship's routines in the order they first show
    int fall = -1, lateBullet = -1, wrongPicture = 0, endStage = -1;
    for (const TraceFrame& f : ReadTrace(trace)) {
        if (f.stage == 7 && endStage < 0) endStage = f.frame;
        if (f.stage != 3) continue;
        for (const TraceObject& o : f.objects) {
            if (o.side != 1) continue;
            const auto phase = std::find(phases.begin(), phases.end(), o.routine);
            if (phase != phases.end()) {
                if (std::find(seen.begin(), seen.end(), o.routine) == seen.end()) seen.push_back(o.routine);
                // The last explosions leave it invisible, so only the fighting phases show the picture.
                wrongPicture += o.routine != phases.back() && o.sprite != flagshipPicture;
                if (o.routine == phases.back() && fall < 0) fall = f.frame;
            }
            if (fall >= 0 && f.frame >= fall + 30 && bullets.count(o.routine) && lateBullet < 0)
                lateBullet = f.frame - fall;
        }
    }
    EXPECT_EQ(seen, phases) << "the flagship's phases, in order";
    EXPECT_EQ(wrongPicture, 0) << "frames of the flagship drawn without its picture";
    EXPECT_EQ(lateBullet, -1) << "an enemy bullet still flies " << lateBullet
                              << " frames after the flagship fell";
    ASSERT_GE(fall, 0);
    EXPECT_GT(clearAt, fall);
    EXPECT_GT(endStage, clearAt) << "the stage-clear screen's confirm did not lead to the end stage";

    for (const auto& [name, routine] : ScriptRoutineNames(Text(Source("endstage/EndStage.script"))))
        EXPECT_NE(name.rfind("boss", 0), 0u) << "the end stage still has a boss routine: " << name;
    if (!std::getenv("ZELVANE_KEEP")) fs::remove_all(root);
}

// The end stage tried with --stage 4 is a victory lap: without input, weaving with every attack
// but the confirm key, or with the camera panned as far as it goes, no life is lost before the map
// ends the game; the congratulations card comes up, stays several seconds whole inside the field
// and is there when the game ends.
TEST(DemoEnding, NothingCostsALifeAndTheCardStaysWholeUntilTheGameEnds) {
    const fs::path root = FreshDataCopy("zelvane_demo_ending_" + std::to_string(getpid()));
    const fs::path data = root / "data";
    const std::string scriptText = Text(Source("endstage/EndStage.script"));
    const int card = ScriptRoutineNames(scriptText).at("ending");
    // The card's place on screen: its drawing offset in the script, its width in the frame table.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(scriptText, m, std::regex("routine [0-9]+ ending\n[^\n]*\n *Look x=(-?[0-9]+)")));
    const int cardLeft = std::stoi(m[1]);
    FrameTable table;
    std::vector<std::string> errors;
    ASSERT_TRUE(BuiltFrames("EndStage.frames", &table, &errors));
    ASSERT_TRUE(table.index.count("ending"));
    const int cardWidth = table.frames[table.index.at("ending")].second.width;

    KeyTimeline weaving, panned;
    for (int t = 0, i = 0; t < 2000; t += 45, ++i) {
        weaving.Hold(i % 2 ? kRight : kLeft, t, t + 40);
        weaving.Hold(kZ, t, t + 44);
        if (i % 3 == 0) weaving.Hold(i % 6 ? kUp : kDown, t + 10, t + 30);
        if (i % 4 == 1) weaving.Press(kX, t + 5, 4);
    }
    panned.Hold(kLeft, 0, 2000).Hold(kZ, 0, 2000);
    const struct {
        const char* name;
        std::string keys;
        bool fullPan;
    } cases[] = {{"still", "", false}, {"weaving", weaving.Text(), false}, {"panned", panned.Text(), true}};
    constexpr int kTicks = 2000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path trace = root / (std::string(c.name) + ".json");
        game_content::GameRunResult r =
            RunGame(data, c.keys,
                    {"--stage", "4", "--ticks", std::to_string(kTicks), "--trace", trace.string()}, c.name);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        int frames = 0, lost = -1, cardFirst = -1, cardFrames = 0, cardFramesPanned = 0, last = -1;
        bool cardAtEnd = false;
        std::string clipped;
        for (const TraceFrame& f : ReadTrace(trace)) {
            if (f.stage != 7) continue;
            ++frames;
            last = f.frame;
            if (f.lives != 2 && lost < 0) lost = f.frame;
            cardAtEnd = false;
            for (const TraceObject& o : f.objects) {
                if (o.side != 1 || o.routine != card) continue;
                if (cardFirst < 0) cardFirst = f.frame;
                ++cardFrames;
                cardAtEnd = true;
                const int left = o.x / 100 + cardLeft + 160 - f.cameraX / 100;
                if ((left < 40 || left + cardWidth > 280) && clipped.empty())
                    clipped = "frame " + std::to_string(f.frame) + ", camera " + std::to_string(f.cameraX) +
                              ": card at " + std::to_string(left) + ".." + std::to_string(left + cardWidth);
                if (std::abs(f.cameraX) >= 4000) ++cardFramesPanned;
            }
        }
        EXPECT_EQ(lost, -1) << "a life was lost in the end stage at frame " << lost;
        EXPECT_GT(frames, 600) << "the end stage ran only " << frames << " frames";
        EXPECT_LT(last, kTicks - 600) << "the map never ended the game";
        ASSERT_GE(cardFirst, 0) << "no congratulations card";
        EXPECT_GE(cardFrames, 250) << "the card showed for only " << cardFrames << " frames";
        EXPECT_TRUE(cardAtEnd) << "the card was gone before the game ended";
        EXPECT_EQ(clipped, "") << "the card went under the frame (field 40..280)";
        if (c.fullPan) {
            EXPECT_GE(cardFramesPanned, 250) << "the camera was not panned fully while the card showed";
        }
    }
    fs::remove_all(root);
}

// FNV-1a, 64 bits, of a whole file.
uint64_t FileHash(const fs::path& path) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : ReadBytes(path)) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

// The title screen is drawn once its fade-in is over and then left standing: its frame dumps are
// still those of the build that drew it whole every frame (the hashes of whole dump files, taken
// from that build), through the logo, the fade, the still title and the menu the confirm key opens
// at 400. When the title art changes, they are taken again from these dumps.
TEST(DemoTitle, StandingTitleDumpsTheFramesOfOneDrawnWholeEveryFrame) {
    const fs::path root = FreshDataCopy("zelvane_demo_title");
    const fs::path data = root / "data";
    const struct {
        int tick;
        uint64_t hash;
    } frames[] = {
        {200, 0x6d249c1d944c686aull},  // fading in
        {250, 0x225f1b7c4d880e83ull}, {274, 0x33b4149b227bb0b1ull},
        {278, 0x95618d16b9e3829bull},  // faded in: the same picture from here on
        {300, 0x95618d16b9e3829bull}, {398, 0x95618d16b9e3829bull},
        {402, 0x5f421001cc34188bull},  // the menu
        {420, 0x5f421001cc34188bull},
    };
    std::vector<std::string> args = {"--ticks", "430"};
    for (const auto& f : frames) {
        args.push_back("--shot");
        args.push_back(std::to_string(f.tick) + ":" + (root / (std::to_string(f.tick) + ".bmp")).string());
    }
    ASSERT_EQ(RunGame(data, "400 28\n401\n", args, "title").exitCode, 0);
    for (const auto& f : frames) {
        const fs::path shot = root / (std::to_string(f.tick) + ".bmp");
        ASSERT_TRUE(fs::exists(shot)) << f.tick;
        EXPECT_EQ(FileHash(shot), f.hash) << "frame dump at scene call " << f.tick;
    }
    // Every call around the fade's end, dumped: the last one the fade changes (274) differs, and
    // from the next on, through the calls that leave the picture standing, every one shows it.
    args = {"--ticks", "300"};
    for (int t = 274; t < 300; ++t) {
        args.push_back("--shot");
        args.push_back(std::to_string(t) + ":" + (root / ("s" + std::to_string(t) + ".bmp")).string());
    }
    ASSERT_EQ(RunGame(data, "", args, "still").exitCode, 0);
    EXPECT_NE(FileHash(root / "s274.bmp"), 0x95618d16b9e3829bull);
    for (int t = 275; t < 300; ++t)
        EXPECT_EQ(FileHash(root / ("s" + std::to_string(t) + ".bmp")), 0x95618d16b9e3829bull) << t;
    fs::remove_all(root);
}

// In the end stage the confirm key (Enter, also attack C) leaves the game for the title at once,
// whenever it is pressed: the end stage's frames stop there, and the title menu then starts a new
// game at stage 1.
TEST(DemoEnding, ConfirmReturnsToTheTitle) {
    const fs::path root = FreshDataCopy("zelvane_demo_leave_" + std::to_string(getpid()));
    const fs::path data = root / "data";
    for (const int at : {60, 400, 700}) {
        SCOPED_TRACE(at);
        KeyTimeline k;
        k.Hold(kZ, 0, at);
        k.Press(kEnter, at, 3);
        // The logo plays again; then the title, and START on the menu.
        for (int t = at + 100; t < at + 400; t += 40) k.Press(kEnter, t, 10);
        const fs::path trace = root / ("leave" + std::to_string(at) + ".json");
        game_content::GameRunResult r = RunGame(
            data, k.Text(), {"--stage", "4", "--ticks", std::to_string(at + 600), "--trace", trace.string()},
            "leave");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        int endFrames = 0, lastEnd = -1, newGame = -1, lives = -1;
        for (const TraceFrame& f : ReadTrace(trace)) {
            if (f.stage == 7) {
                ++endFrames;
                lastEnd = f.frame;
                lives = f.lives;
            }
            if (f.stage == 1 && newGame < 0) newGame = f.frame;
        }
        EXPECT_EQ(lives, 2);
        // A few scene calls of the start run ahead of the first game frame.
        EXPECT_GE(endFrames, at - 10);
        EXPECT_LE(endFrames, at + 2) << "the end stage ran on after the confirm key";
        EXPECT_EQ(newGame, 0) << "no new game from the title after leaving (last end-stage frame " << lastEnd
                              << ")";
    }
    fs::remove_all(root);
}

}  // namespace

namespace {

// The boss warning keeps its place on the screen, centred above the field, however the camera
// pans: shown while the ship sits to the far left, the far right and in the middle, the banner's
// picture lies at the same screen columns, pixel for pixel its sprite's. Stage 3, its map skipped
// to the alarm.
TEST(DemoWarning, BannerStaysCentredOnTheScreenWhateverThePan) {
    const fs::path root = FreshDataCopy("zelvane_demo_warning_" + std::to_string(getpid()));
    const fs::path data = root / "data";
    const std::string scriptText = Text(Source("stage3/Stage3Emy.script"));
    ASSERT_TRUE(game_content::WriteBytes(data / "Data/Stage3.mpt",
                                         MapFrom(Text(Source("stage3/Stage3.map")), scriptText, 1900)));
    const int banner = ScriptRoutineNames(scriptText).at("warning");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        scriptText, m, std::regex("routine [0-9]+ warning\n[^\n]*\n *Look x=(-?[0-9]+) y=(-?[0-9]+)")));
    const int offsetX = std::stoi(m[1]), offsetY = std::stoi(m[2]);
    FrameTable table;
    std::vector<std::string> errors;
    ASSERT_TRUE(BuiltFrames("Stage3.frames", &table, &errors));
    ASSERT_TRUE(table.index.count("warning"));
    const FrameRect rect = table.frames[table.index.at("warning")].second;
    Picture8 sheet;
    std::string error;
    ASSERT_TRUE(ReadBmp8(ReadBytes(Game() / "data/Stage3.bmp"), &sheet, &error)) << error;

    const struct {
        const char* name;
        int key;  // held from the start; 0: none
        int cameraX;
    } cases[] = {{"left", kLeft, -4000}, {"right", kRight, 4000}, {"middle", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyTimeline k;
        if (c.key) k.Hold(c.key, 0, 400);
        const std::string keys = c.key ? k.Text() : "";
        const fs::path trace = root / (std::string(c.name) + ".json");
        ASSERT_EQ(RunGame(data, keys, {"--stage", "3", "--ticks", "300", "--trace", trace.string()}, c.name)
                      .exitCode,
                  0);
        const std::vector<TraceFrame> frames = ReadTrace(trace);
        const int ahead = 300 - static_cast<int>(frames.size());
        // A frame late in the banner's life, well after the camera has panned, on which it shows.
        const TraceFrame* shown = nullptr;
        const TraceObject* object = nullptr;
        for (const TraceFrame& f : frames)
            for (const TraceObject& o : f.objects)
                if (o.side == 1 && o.routine == banner && o.drawMode == 0 && f.cameraX == c.cameraX) {
                    shown = &f;
                    object = &o;
                }
        ASSERT_NE(shown, nullptr) << "no frame with the banner showing and the camera at " << c.cameraX;
        const fs::path shot = root / (std::string(c.name) + ".bmp");
        ASSERT_EQ(RunGame(data, keys,
                          {"--stage", "3", "--ticks", std::to_string(shown->frame + ahead + 1), "--shot",
                           std::to_string(shown->frame + ahead) + ":" + shot.string()},
                          c.name)
                      .exitCode,
                  0);
        Picture8 pic;
        ASSERT_TRUE(ReadBmp8(ReadBytes(shot), &pic, &error)) << error;
        // Centred: where the banner's own x puts it with the camera in the middle.
        const int left = object->x / 100 + offsetX + 160, top = object->y / 100 + offsetY + 120;
        EXPECT_EQ(left * 2 + rect.width, 320) << "the banner is not placed in the middle of the screen";
        int drawn = 0, wrong = 0;
        for (int y = 0; y < rect.height; ++y)
            for (int x = 0; x < rect.width; ++x) {
                const uint8_t want = sheet.pixels[static_cast<size_t>(rect.y + y) * sheet.width + rect.x + x];
                if (want == 97) continue;
                ++drawn;
                wrong += pic.pixels[static_cast<size_t>(top + y) * 320 + left + x] != want;
            }
        ASSERT_GT(drawn, 0);
        EXPECT_EQ(wrong, 0) << wrong << " of the banner's " << drawn
                            << " pixels are not where the centred banner lies";
    }
    fs::remove_all(root);
}

}  // namespace
