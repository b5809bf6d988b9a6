// "zelvane.cfg": what a hand-edited or broken file gives, message by message, and that reading never
// goes past what it should.
#include "app/user_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {
namespace fs = std::filesystem;

// Runs config text through ParseUserConfig and real files through the read, write and create
// calls, checking both the resulting record and the messages word for word. The table tests seed
// the record with values that are not the defaults before parsing, so an empty text passes only if
// the parser fills in the defaults itself. A refused value leaves the default behind and adds a
// message, and reading goes on with the next line. The file tests share a fixture with a fresh
// temporary folder and look at the return code, the record and, for ReadUserConfig, what lands on
// stderr.
TEST(UserConfig, VsyncAndPacingLines) {
    const struct {
        const char* text;
        int32_t vsync;
        PacingMode pacing;
        // Compared as a whole list, so order and count matter too. The "c" is the name handed to
        // the parser: "c:2:" is that name and a line number counted from 1.
        std::vector<std::string> problems;
    } cases[] = {
        {"", 1, PacingMode::kDisplay, {}},
        {"vsync = 0\npacing = timer\n", 0, PacingMode::kTimer, {}},
        {"vsync=1\npacing = display # the default\n", 1, PacingMode::kDisplay, {}},
        {"vsync = 2\n", 1, PacingMode::kDisplay, {"c:1: vsync must be 0 or 1, not '2'"}},
        {"pacing = Timer\n", 1, PacingMode::kDisplay, {"c:1: pacing must be display or timer, not 'Timer'"}},
        {"pacing = timer\npacing = vblank\n",
         1,
         PacingMode::kDisplay,
         {"c:2: 'pacing' given again; this line wins", "c:2: pacing must be display or timer, not 'vblank'"}},
    };
    for (const auto& c : cases) {
        // Neither 7 nor kTimer is a default, so a field the parser forgot to reset would show up
        // in the empty-text row.
        UserConfigRec config{.vsync = 7, .pacing = PacingMode::kTimer};
        std::vector<std::string> problems;
        ParseUserConfig("c", c.text, &config, &problems);
        EXPECT_EQ(config.vsync, c.vsync) << c.text;
        EXPECT_EQ(config.pacing, c.pacing) << c.text;
        EXPECT_EQ(problems, c.problems) << c.text;
    }
}

// A later line replaces an earlier one even when its value is refused: "scale = 2" then "scale =
// x" ends at 0, not 2. The same holds between keys: an empty "scaling" line still outranks
// "stretch = 1", so that row ends at kInteger, not kStretch.
TEST(UserConfig, LinesAndTheirProblems) {
    using namespace std::string_literals;
    constexpr VideoScaling kI = VideoScaling::kInteger, kA = VideoScaling::kAspect,
                           kS = VideoScaling::kStretch;
    const struct {
        // A std::string and not a char pointer, because two rows contain NUL bytes. With the s
        // suffix the literal keeps its full length, where a pointer would end at the first NUL.
        std::string text;
        int32_t scale;
        VideoScaling scaling;
        // One line can give two messages, the repeat first and the bad value second.
        std::vector<std::string> problems;
    } cases[] = {
        {"", 0, kI, {}},
        {"scale = 3\nstretch = 1\n", 3, kS, {}},
        {"  scale=2  # comment\r\n\tstretch =0\r\n", 2, kI, {}},
        {"# only a comment\n\n   \n", 0, kI, {}},
        {"scale = 8", 8, kI, {}},  // no newline at the end
        {"scale = 0\n", 0, kI, {}},
        {"scale = 9\nstretch = 1\n", 0, kS, {"c:1: scale must be 0 (fit the desktop) or 1..8, not '9'"}},
        {"scale = -1\n", 0, kI, {"c:1: scale must be 0 (fit the desktop) or 1..8, not '-1'"}},
        {"scale = two\n", 0, kI, {"c:1: scale must be 0 (fit the desktop) or 1..8, not 'two'"}},
        {"scale =\n", 0, kI, {"c:1: scale must be 0 (fit the desktop) or 1..8, not ''"}},
        {"scale = 99999999999999999999\n",
         0,
         kI,
         {"c:1: scale must be 0 (fit the desktop) or 1..8, not '99999999999999999999'"}},
        {"stretch = 2\n", 0, kI, {"c:1: stretch must be 0 or 1, not '2'"}},
        {"stretch = yes\nscale = 4\n", 4, kI, {"c:1: stretch must be 0 or 1, not 'yes'"}},
        {"\ncolour = red\nscale = 2\n", 2, kI, {"c:2: unknown key 'colour'"}},
        {"fullscreen\n", 0, kI, {"c:1: expected 'key = value', found 'fullscreen'"}},
        {"scale = 2\nscale = 5\n", 5, kI, {"c:2: 'scale' given again; this line wins"}},
        {"scale = 2\nscale = x\n",
         0,
         kI,  // two problems of one line, each once
         {"c:2: 'scale' given again; this line wins",
          "c:2: scale must be 0 (fit the desktop) or 1..8, not 'x'"}},
        // Binary garbage: NULs and high bytes are shown as '?', and the good line after it still counts.
        {"\x01\x02\xff\x00zz\nscale = 2\n"s, 2, kI, {"c:1: expected 'key = value', found '???\?zz'"}},
        {"\x00="s + "\n", 0, kI, {"c:1: unknown key '?'"}},
        {std::string(100, 'x') + "=1\n", 0, kI, {"c:1: unknown key 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...'"}},
        {"scaling = aspect\n", 0, kA, {}},
        {"scaling = stretch\n", 0, kS, {}},
        {"scaling=integer # the default\n", 0, kI, {}},
        // The older switch gives way to the newer one, whichever line comes first.
        {"scaling = integer\nstretch = 1\n", 0, kI, {}},
        {"stretch = 1\nscaling = aspect\n", 0, kA, {}},
        {"stretch = 1\nstretch = 0\n", 0, kI, {"c:2: 'stretch' given again; this line wins"}},
        {"scaling = Aspect\n", 0, kI, {"c:1: scaling must be integer, aspect or stretch, not 'Aspect'"}},
        {"scaling =\nstretch = 1\n", 0, kI, {"c:1: scaling must be integer, aspect or stretch, not ''"}},
        {"scaling = aspect\nscaling = fill\n",
         0,
         kI,
         {"c:2: 'scaling' given again; this line wins",
          "c:2: scaling must be integer, aspect or stretch, not 'fill'"}},
    };
    for (const auto& c : cases) {
        // The 7 is a valid scale that no row expects, so a leftover cannot pass for a parsed
        // value.
        UserConfigRec config{7, VideoScaling::kAspect};
        std::vector<std::string> problems;
        ParseUserConfig("c", c.text, &config, &problems);
        EXPECT_EQ(config.scale, c.scale) << c.text;
        EXPECT_EQ(config.scaling, c.scaling) << c.text;
        EXPECT_EQ(problems, c.problems) << c.text;
    }
}

// A refused value falls back to 1, the same as no line at all, so a typing mistake such as "off"
// leaves pausing on.
TEST(UserConfig, PauseOnFocusLossIsOnUnlessTurnedOff) {
    const struct {
        const char* text;
        int32_t pause;
        std::vector<std::string> problems;
    } cases[] = {
        {"", 1, {}},
        {"pause_on_focus_loss = 0\n", 0, {}},
        {"pause_on_focus_loss=1 # on\n", 1, {}},
        {"pause_on_focus_loss = 2\n", 1, {"c:1: pause_on_focus_loss must be 0 or 1, not '2'"}},
        {"pause_on_focus_loss = off\n", 1, {"c:1: pause_on_focus_loss must be 0 or 1, not 'off'"}},
        {"pause_on_focus_loss = 0\npause_on_focus_loss = 1\n",
         1,
         {"c:2: 'pause_on_focus_loss' given again; this line wins"}},
        // The other keys keep their own repeat check: one of each is no repeat.
        {"scale = 2\nscaling = aspect\npause_on_focus_loss = 0\n", 0, {}},
    };
    for (const auto& c : cases) {
        UserConfigRec config;
        // Outside 0 and 1, so the check fails if the parser leaves the field alone.
        config.pauseOnFocusLoss = 7;
        std::vector<std::string> problems;
        ParseUserConfig("c", c.text, &config, &problems);
        EXPECT_EQ(config.pauseOnFocusLoss, c.pause) << c.text;
        EXPECT_EQ(problems, c.problems) << c.text;
    }
}

// A refused name leaves the action on its default key, even if an earlier line had given a good
// one: "A" followed by an empty value ends with no name. Names are compared without regard to case
// when looking for a key used twice, which is why "space" clashes with "Space".
TEST(UserConfig, KeyChoicesAreNamesForThePlatformToResolve) {
    using namespace std::string_literals;
    using Names = std::map<std::string, std::string>;  // setting -> name; absent: the default key
    const struct {
        std::string text;
        Names names;
        // Each byte outside plain ASCII is shown as one '?', so the two bytes of the accented
        // letter give two. The backslash in '?\?' keeps the characters from forming a trigraph in
        // the source.
        std::vector<std::string> problems;
    } cases[] = {
        {"", {}, {}},
        {"key.attack_a = Space\nkey.up = W\n", {{"key.attack_a", "Space"}, {"key.up", "W"}}, {}},
        {"key.left = Left Shift   # inner spaces are part of the name\n", {{"key.left", "Left Shift"}}, {}},
        {"key.down=S\nkey.right=D\nkey.attack_b=Keypad 8\nkey.attack_c=C\nkey.pause=P\nkey.screenshot=F11\n",
         {{"key.down", "S"},
          {"key.right", "D"},
          {"key.attack_b", "Keypad 8"},
          {"key.attack_c", "C"},
          {"key.pause", "P"},
          {"key.screenshot", "F11"}},
         {}},
        // A name the platform may not know is still a name here; it is checked when it is applied.
        {"key.pause = Wobble\n", {{"key.pause", "Wobble"}}, {}},
        // A swap: each key gives the other's code.
        {"key.attack_a = X\nkey.attack_b = Z\n", {{"key.attack_a", "X"}, {"key.attack_b", "Z"}}, {}},
        {"key.attack_a = A\nkey.attack_a = B\n",
         {{"key.attack_a", "B"}},
         {"c:2: 'key.attack_a' given again; this line wins"}},
        {"key.attack_a = A\nkey.attack_a =\n",
         {},
         {"c:2: 'key.attack_a' given again; this line wins",
          "c:2: key.attack_a needs a key name such as 'Space' or 'Left Shift', not ''"}},
        {"key.up = "s + std::string(40, 'Q') + "\n",
         {},
         {"c:1: key.up needs a key name such as 'Space' or 'Left Shift', not "
          "'QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ...'"}},
        {"key.up = \xc3\xa9\n"s,
         {},
         {"c:1: key.up needs a key name such as 'Space' or 'Left Shift', not '?\?'"}},
        {"key.up = Space\nkey.attack_a = space\n",
         {{"key.up", "Space"}},
         {"c:2: 'space' is already the key of key.up; Z kept"}},
        {"key.jump = Space\nkey.Up = W\n", {}, {"c:1: unknown key 'key.jump'", "c:2: unknown key 'key.Up'"}},
    };
    for (const auto& c : cases) {
        UserConfigRec config;
        // Parsing has to clear names from an earlier read, or this one would turn up in the map of
        // the empty-text row.
        config.keys[0].name = "stale";
        std::vector<std::string> problems;
        ParseUserConfig("c", c.text, &config, &problems);
        Names names;
        // The slots of config.keys run parallel to kUserKeyActions, so the index ties a name to
        // its setting. Comparing the whole map also catches a name stored under the wrong action.
        for (size_t i = 0; i < kUserKeyCount; ++i) {
            if (!config.keys[i].name.empty()) names[kUserKeyActions[i].setting] = config.keys[i].name;
        }
        EXPECT_EQ(names, c.names) << c.text;
        EXPECT_EQ(problems, c.problems) << c.text;
    }
    UserConfigRec config;
    // A null problem list is allowed; the messages are simply not collected.
    ParseUserConfig("c", "\n\nkey.screenshot = F11\n", &config, nullptr);
    EXPECT_EQ(config.keys[kUserKeyCount - 1].line, 3u) << "the line, for a message about the name later";
}

// Gives each test its own folder and a path in it where nothing exists yet, so a test that needs a
// file has to write it first.
class UserConfigFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/zelvane_cfg_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/zelvane.cfg";
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Binary mode keeps the bytes as given. The stream is a temporary that closes at the end of
    // the statement, so the file is complete before a reader opens it.
    void Write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
    std::string dir_;
    std::string path_;
};

// The return value 0 does not mean the record was left alone: the 3 and kStretch put in here are
// replaced by the defaults.
TEST_F(UserConfigFile, MissingFileKeepsTheDefaults) {
    UserConfigRec config{3, VideoScaling::kStretch};
    EXPECT_EQ(ReadUserConfig(path_.c_str(), &config), 0);
    EXPECT_EQ(config.scale, 0);
    EXPECT_EQ(config.scaling, VideoScaling::kInteger);
}

TEST_F(UserConfigFile, WrittenFileReadsBackWithoutProblems) {
    // Each of these values differs from its default, so a setting the writer left out would read
    // back wrong.
    ASSERT_EQ(WriteUserConfig(path_.c_str(), UserConfigRec{.scale = 4, .scaling = VideoScaling::kStretch, .pauseOnFocusLoss = 0, .vsync = 0, .pacing = PacingMode::kTimer}), 1);
    UserConfigRec config;
    // ReadUserConfig reports problems on stderr, so an empty capture shows that the parser accepts
    // everything the writer puts out, its comments included.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadUserConfig(path_.c_str(), &config), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(config.scale, 4);
    EXPECT_EQ(config.scaling, VideoScaling::kStretch);
    EXPECT_EQ(config.pauseOnFocusLoss, 0);
    EXPECT_EQ(config.vsync, 0);
    EXPECT_EQ(config.pacing, PacingMode::kTimer);
    // The parent folders do not exist and are not created; the write reports 0.
    EXPECT_EQ(WriteUserConfig((dir_ + "/no/such/folder.cfg").c_str(), config), 0);
}

TEST_F(UserConfigFile, WrittenFileShowsTheDefaultKeysAndKeepsTheChosenOnes) {
    UserConfigRec chosen;
    // Slot 4 is key.attack_a, as the text check below shows.
    chosen.keys[4].name = "Left Shift";
    ASSERT_EQ(WriteUserConfig(path_.c_str(), chosen), 1);
    const std::string text = [&] {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_NE(text.find("scaling = integer\n"), std::string::npos) << text;
    // Keys left at their default are written as commented lines: the player sees the setting and
    // its key, yet reading the file back stores no name. The leading newline in the pattern pins
    // it to the start of a line.
    EXPECT_NE(text.find("\n# key.up = Up\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n# key.attack_c = Return\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nkey.attack_a = Left Shift\n"), std::string::npos) << text;
    UserConfigRec config;
    std::vector<std::string> problems;
    EXPECT_EQ(ReadUserConfigFile(path_.c_str(), &config, &problems), 1);
    EXPECT_EQ(problems, std::vector<std::string>{});
    EXPECT_EQ(config.keys[4].name, "Left Shift");
    // An empty name stands for the default key, so the commented line must not come back as "Up".
    EXPECT_EQ(config.keys[0].name, "");
}

TEST_F(UserConfigFile, HugeFileIsReadOnlyAsFarAsTheLimit) {
    // A good line, then megabytes of one endless line: the cut line is dropped, not misread.
    Write("stretch = 1\n" + std::string(3 * 1024 * 1024, '7'));
    UserConfigRec config;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadUserConfig(path_.c_str(), &config), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(config.scaling, VideoScaling::kStretch);
    // The whole output is compared, so the cut line must not add a message of its own. The first
    // line takes 12 bytes, which leaves 65524 sevens inside the limit.
    EXPECT_EQ(err, path_ + ": only the first 65536 bytes are read\n");
}

TEST_F(UserConfigFile, ManyProblemsAreShownOnceEachUpToAFew) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += "junk\n";
    Write(text + "scale = 2\n");
    UserConfigRec config;
    testing::internal::CaptureStderr();
    ReadUserConfig(path_.c_str(), &config);
    const std::string err = testing::internal::GetCapturedStderr();
    // The good line is number 31, after all the junk: the cap applies to the messages shown, not
    // to the parsing.
    EXPECT_EQ(config.scale, 2);
    EXPECT_NE(err.find(path_ + ":1: expected 'key = value'"), std::string::npos) << err;
    EXPECT_NE(err.find(path_ + ":20: "), std::string::npos) << err;
    EXPECT_EQ(err.find(path_ + ":21: "), std::string::npos) << err;
    EXPECT_NE(err.find(path_ + ": 10 more problems not shown\n"), std::string::npos) << err;
}

// The defaults are written where no file exists; a file held by another player for the moment of
// its read, or a folder, is left as it is.
TEST_F(UserConfigFile, DefaultsAreWrittenOnlyWhereNoFileExists) {
    UserConfigRec config;
    // Returns 0 although it has just created the file: the result tells whether a file was read,
    // and the second call finds one.
    EXPECT_EQ(ReadOrCreateUserConfig(path_.c_str(), &config), 0);
    ASSERT_TRUE(fs::is_regular_file(path_));
    EXPECT_EQ(ReadOrCreateUserConfig(path_.c_str(), &config), 1);
    Write("scale = 3\n");
    FileHandle held = OpenFileRead(path_.c_str());
    ASSERT_NE(held, nullptr);
    // A failed read also gives 0, so that result alone must not trigger writing the defaults, or
    // the player's "scale = 3" would be lost.
    EXPECT_EQ(ReadOrCreateUserConfig(path_.c_str(), &config), 0);
    CloseFile(held);
    std::ifstream in(path_, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "scale = 3\n");
}

TEST_F(UserConfigFile, AFolderInItsPlaceIsNoFile) {
    fs::create_directory(path_);
    // Values other than the defaults, so the check on scale shows that a folder at the path resets
    // the record as a missing file does.
    UserConfigRec config{5, VideoScaling::kStretch};
    EXPECT_EQ(ReadUserConfig(path_.c_str(), &config), 0);
    EXPECT_EQ(config.scale, 0);
}

}  // namespace
