// Harness options and script files: what is accepted, what is refused with "file:line: message", and
// how the key script drives the keyboard from scene call to scene call.
#include "app/harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/platform.h"

namespace {

TEST(HarnessOptions, AllOptionsParse) {
    // The array holds 15 entries, program name included, and the count passed below must follow
    // any change to it.
    const char* argv[] = {"zelvane",     "--headless", "--ticks",   "100",     "--shot",
                          "5:a.bmp",     "--shot",     "7:b:c.bmp", "--trace", "t.jsonl",
                          "--audio-log", "a.log",      "--stage",   "4",       "--hitboxes"};
    HarnessOptionsRec h;
    ASSERT_EQ(ParseHarnessOptions(15, argv, &h), 0);
    EXPECT_TRUE(h.headless);
    EXPECT_EQ(h.ticks, 100);
    ASSERT_EQ(h.shots.size(), 2u);
    EXPECT_EQ(h.shots[0].tick, 5u);
    // Only the first colon of a shot separates tick from file name, so "7:b:c.bmp" gives the name
    // "b:c.bmp".
    EXPECT_EQ(h.shots[1].file, "b:c.bmp");
    EXPECT_EQ(h.traceFile, "t.jsonl");
    EXPECT_EQ(h.audioLogFile, "a.log");
    EXPECT_TRUE(h.timedemoFile.empty());
    EXPECT_EQ(h.stage, 4);
    EXPECT_TRUE(h.hitboxes);

    // The same record is parsed into again on purpose: headless, ticks 100, stage 4 and hitboxes
    // from the first line must all fall back to their defaults, so nothing leaks from one parse
    // into the next.
    const char* none[] = {"zelvane"};
    ASSERT_EQ(ParseHarnessOptions(1, none, &h), 0);
    EXPECT_FALSE(h.headless);
    EXPECT_EQ(h.ticks, -1);
    EXPECT_EQ(h.stage, 0);
    EXPECT_FALSE(h.hitboxes);
    EXPECT_EQ(h.scale, 0);
    EXPECT_FALSE(h.stretch);

    const char* window[] = {"zelvane", "--scale", "8", "--stretch"};
    // 8 is the largest scale accepted; the refused lines further down hold 0 and 9, the values
    // just outside the range.
    ASSERT_EQ(ParseHarnessOptions(4, window, &h), 0);
    EXPECT_EQ(h.scale, 8);
    EXPECT_TRUE(h.stretch);
}

TEST(HarnessOptions, TrialOptionsParse) {
    // A missing --from reads as -1, which keeps it apart from an explicit 0. The third case puts
    // --from ahead of the --stage it depends on, so that dependency can only be judged once the
    // whole line is read. 24000 is the upper limit, as 24001 is refused below.
    const struct {
        std::vector<const char*> args;
        bool invincible;
        int32_t from;
    } cases[] = {
        {{"zelvane", "--stage", "1"}, false, -1},
        {{"zelvane", "--stage", "2", "--invincible"}, true, -1},
        {{"zelvane", "--from", "0", "--stage", "3"}, false, 0},
        {{"zelvane", "--stage", "4", "--from", "24000", "--invincible"}, true, 24000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        HarnessOptionsRec h;
        ASSERT_EQ(ParseHarnessOptions(static_cast<int>(c.args.size()), c.args.data(), &h), 0);
        EXPECT_EQ(h.invincible, c.invincible);
        EXPECT_EQ(h.from, c.from);
    }
}

TEST(HarnessOptions, MalformedCommandLinesAreRefused) {
    const std::vector<std::vector<const char*>> bad = {
        {"zelvane", "--bogus"},
        {"zelvane", "--ticks"},
        {"zelvane", "--ticks", "-1"},
        {"zelvane", "--ticks", "1x"},
        {"zelvane", "--shot", "5"},
        {"zelvane", "--shot", "x:a.bmp"},
        {"zelvane", "--shot", "5:"},
        {"zelvane", "extra"},
        {"zelvane", "-C", "/no/such/dir"},
        {"zelvane", "--data"},
        {"zelvane", "-C", "/", "--data", "/"},  // one folder for everything, or the data apart
        {"zelvane", "--keys", "/no/such/file"},
        {"zelvane", "--stage", "0"},
        {"zelvane", "--stage", "5"},
        {"zelvane", "--stage", "two"},
        {"zelvane", "--stage", "2", "--timedemo", "x.rep"},  // a replay always starts at stage 1
        // Trying a stage faster is for a trial game only, and never for a recorded one.
        {"zelvane", "--invincible"},
        {"zelvane", "--invincible", "--timedemo", "x.rep"},
        {"zelvane", "--from", "200"},
        {"zelvane", "--stage", "1", "--from"},
        {"zelvane", "--stage", "1", "--from", "-1"},
        {"zelvane", "--stage", "1", "--from", "24001"},
        {"zelvane", "--stage", "1", "--from", "2x"},
        {"zelvane", "--scale"},
        {"zelvane", "--scale", "0"},
        {"zelvane", "--scale", "9"},
        {"zelvane", "--scale", "2x"},
        {"zelvane", "--scale", "-3"},
        // Output files in folders that do not exist would be lost after the whole run.
        {"zelvane", "--trace", "/no/such/dir/t.json"},
        {"zelvane", "--shot", "5:/no/such/dir/a.bmp"},
        {"zelvane", "--shot", "5:a.bmp", "--shot", "6:no_such_dir/b.bmp"},
    };
    for (const auto& args : bad) {
        HarnessOptionsRec h;
        // googletest allows one stderr capture at a time, so each pass has to end its own with
        // GetCapturedStderr before the next begins. A refusal needs both the result 2 and some
        // message.
        testing::internal::CaptureStderr();
        int32_t rc = ParseHarnessOptions(static_cast<int>(args.size()), args.data(), &h);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, 2) << args.back();
        EXPECT_FALSE(err.empty()) << args.back();
    }
}

TEST(KeyScript, LinesCommentsAndErrors) {
    std::vector<KeyScriptLine> keys;
    // Five lines give three records: the comment line and the empty one are skipped, while the
    // bare "10" counts as a record with no key down. Leading blanks and a trailing comment are
    // accepted.
    ASSERT_EQ(ParseKeyScript("k", "# start\n\n0 200 28  # up + enter\n10\n  12 1\n", &keys), 0);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].tick, 0u);
    EXPECT_EQ(keys[0].state[200], 0x80);
    EXPECT_EQ(keys[0].state[28], 0x80);
    EXPECT_EQ(keys[0].state[29], 0);
    EXPECT_EQ(keys[1].tick, 10u);
    EXPECT_EQ(keys[2].state[1], 0x80);

    // Each text breaks one rule: key codes run from 1 to 255, numbers are plain decimal, and ticks
    // must rise strictly, so both a repeated and a lower tick fail. The line number in the message
    // is that of the offending line, hence "k:2: " where the first line is good.
    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"0 200\nx 1\n", "k:2: "}, {"0 256\n", "k:1: "}, {"0 0\n", "k:1: "},    {"5 1\n5 2\n", "k:2: "},
        {"5 1\n4 2\n", "k:2: "},   {"-1 3\n", "k:1: "},  {"0 0x10\n", "k:1: "},
    };
    for (const auto& c : bad) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(ParseKeyScript("k", c.text, &keys), 2) << c.text;
        std::string err = testing::internal::GetCapturedStderr();
        // rfind with position 0 can match only at the start of the text, which makes this a prefix
        // test.
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
    }
}

TEST(JoyScript, LinesAndErrors) {
    std::vector<JoyScriptLine> joy;
    // After the tick come the two axes, which may be -1000 to 1000, then any number of button
    // indices from 0 to 127. Both ends of each range are used here; 1001 and 128 are among the
    // refused texts below.
    ASSERT_EQ(ParseJoyScript("j", "0 0 0\n3 -1000 1000 0 127 # both\n", &joy), 0);
    ASSERT_EQ(joy.size(), 2u);
    EXPECT_EQ(joy[1].x, -1000);
    EXPECT_EQ(joy[1].y, 1000);
    EXPECT_EQ(joy[1].buttons[0], 0x80);
    EXPECT_EQ(joy[1].buttons[127], 0x80);
    for (const char* text : {"0 0\n", "0 1001 0\n", "0 0 0 128\n", "0 0 0\n0 0 0\n", "a 0 0\n"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(ParseJoyScript("j", text, &joy), 2) << text;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("j:", 0), 0u) << err;
    }
}

TEST(KeyScript, HoldsEachLineUntilTheNext) {
    ASSERT_TRUE(PlatformInit(true));
    // HarnessBeforeScene is given only the call number and takes the script from the global
    // options, so the test fills those and puts the old ones back at the end.
    HarnessOptionsRec saved = HarnessOptions;
    const char* argv[] = {"zelvane"};
    ASSERT_EQ(ParseHarnessOptions(1, argv, &HarnessOptions), 0);
    // No file "k" is read: the name is set by hand and the script text goes straight to the
    // parser.
    HarnessOptions.keysFile = "k";
    ASSERT_EQ(ParseKeyScript("k", "2 200\n4 203 205\n6\n", &HarnessOptions.keys), 0);
    // A line replaces the whole key state instead of adding to it. Key 200 goes down at call 2, is
    // still held at 3 and is up at 4, where 203 and 205 take over; the bare 6 releases everything.
    // Call 4 appears twice, so repeating a call must not change the state.
    const struct {
        uint32_t call;
        int key;
        bool down;
    } steps[] = {{0, 200, false}, {1, 200, false}, {2, 200, true}, {3, 200, true},
                 {4, 200, false}, {4, 205, true},  {5, 203, true}, {6, 203, false}};
    for (const auto& s : steps) {
        HarnessBeforeScene(s.call);
        uint8_t state[256];
        KeyboardRead(state);
        EXPECT_EQ(state[s.key] == 0x80, s.down) << "call " << s.call << " key " << s.key;
    }
    HarnessOptions = saved;
}

TEST(ShotBmp, EightBitBottomUpWithThePalette) {
    // Per process: other builds on the machine run the same test at the same time.
    std::string path =
        std::filesystem::temp_directory_path() / ("zelvane_shot_test_" + std::to_string(getpid()) + ".bmp");
    // Being static, the array starts zeroed, so every pixel except the two set below has colour 0.
    static uint8_t pixels[240 * 320];
    pixels[0] = 5;          // top-left
    pixels[239 * 320] = 6;  // bottom-left
    uint8_t palette[1024] = {};
    // The palette passed in has four bytes per colour with red first, whereas the file stores blue
    // first; the unequal values 0x11 and 0x33 would show a missing swap.
    palette[5 * 4 + 0] = 0x11;  // red of colour 5
    palette[5 * 4 + 2] = 0x33;  // blue of colour 5
    ASSERT_EQ(WriteShotBmp(path.c_str(), pixels, 320, palette), 1);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    // The file is removed before the first check on its contents, so a failing ASSERT leaves
    // nothing behind.
    std::filesystem::remove(path);
    // File header 14, info header 40, 256 palette entries of 4 bytes, then 320 * 240 pixels. Rows
    // of 320 bytes are already a multiple of 4, so BMP adds no row padding.
    ASSERT_EQ(b.size(), 14u + 40 + 1024 + 76800);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(b[28], 8);                 // bits per pixel
    // The palette begins at 14 + 40 = 54, which puts colour 5 at byte 74.
    EXPECT_EQ(b[54 + 5 * 4 + 0], 0x33);  // stored blue, green, red
    EXPECT_EQ(b[54 + 5 * 4 + 2], 0x11);
    // Pixels begin at 54 + 1024 = 1078. The top row is stored last, 239 rows further on, so the 5
    // from the top-left corner is found there.
    EXPECT_EQ(b[1078], 6);  // first stored row is the bottom one
    EXPECT_EQ(b[1078 + 239 * 320], 5);
}
}  // namespace
