// "zelvane.cfg": what a hand-edited or broken file gives, message by message, and that reading never
// goes past what it should.
#include "app/user_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

TEST(UserConfig, VsyncAndPacingLines) {
    const struct {
        const char* text;
        int32_t vsync;
        PacingMode pacing;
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
        UserConfigRec config{.vsync = 7, .pacing = PacingMode::kTimer};
        std::vector<std::string> problems;
        ParseUserConfig("c", c.text, &config, &problems);
        EXPECT_EQ(config.vsync, c.vsync) << c.text;
        EXPECT_EQ(config.pacing, c.pacing) << c.text;
        EXPECT_EQ(problems, c.problems) << c.text;
    }
}

TEST(UserConfig, LinesAndTheirProblems) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        int32_t scale, stretch;
        std::vector<std::string> problems;
    } cases[] = {
        {"", 0, 0, {}},
        {"scale = 3\nstretch = 1\n", 3, 1, {}},
        {"  scale=2  # comment\r\n\tstretch =0\r\n", 2, 0, {}},
        {"# only a comment\n\n   \n", 0, 0, {}},
        {"scale = 8", 8, 0, {}},  // no newline at the end
        {"scale = 0\n", 0, 0, {}},
        {"scale = 9\nstretch = 1\n", 0, 1, {"c:1: scale must be 0 (fit the desktop) or 1..8, not '9'"}},
        {"scale = -1\n", 0, 0, {"c:1: scale must be 0 (fit the desktop) or 1..8, not '-1'"}},
        {"scale = two\n", 0, 0, {"c:1: scale must be 0 (fit the desktop) or 1..8, not 'two'"}},
        {"scale =\n", 0, 0, {"c:1: scale must be 0 (fit the desktop) or 1..8, not ''"}},
        {"scale = 99999999999999999999\n",
         0,
         0,
         {"c:1: scale must be 0 (fit the desktop) or 1..8, not '99999999999999999999'"}},
        {"stretch = 2\n", 0, 0, {"c:1: stretch must be 0 or 1, not '2'"}},
        {"stretch = yes\nscale = 4\n", 4, 0, {"c:1: stretch must be 0 or 1, not 'yes'"}},
        {"\ncolour = red\nscale = 2\n", 2, 0, {"c:2: unknown key 'colour'"}},
        {"fullscreen\n", 0, 0, {"c:1: expected 'key = value', found 'fullscreen'"}},
        {"scale = 2\nscale = 5\n", 5, 0, {"c:2: 'scale' given again; this line wins"}},
        {"scale = 2\nscale = x\n",
         0,
         0,  // two problems of one line, each once
         {"c:2: 'scale' given again; this line wins",
          "c:2: scale must be 0 (fit the desktop) or 1..8, not 'x'"}},
        // Binary garbage: NULs and high bytes are shown as '?', and the good line after it still counts.
        {"\x01\x02\xff\x00zz\nscale = 2\n"s, 2, 0, {"c:1: expected 'key = value', found '???\?zz'"}},
        {"\x00="s + "\n", 0, 0, {"c:1: unknown key '?'"}},
        {std::string(100, 'x') + "=1\n", 0, 0, {"c:1: unknown key 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...'"}},
    };
    for (const auto& c : cases) {
        UserConfigRec config{.scale = 7, .stretch = 7};
        std::vector<std::string> problems;
        ParseUserConfig("c", c.text, &config, &problems);
        EXPECT_EQ(config.scale, c.scale) << c.text;
        EXPECT_EQ(config.stretch, c.stretch) << c.text;
        EXPECT_EQ(problems, c.problems) << c.text;
    }
}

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
        {"scale = 2\nstretch = 1\npause_on_focus_loss = 0\n", 0, {}},
    };
    for (const auto& c : cases) {
        UserConfigRec config;
        config.pauseOnFocusLoss = 7;
        std::vector<std::string> problems;
        ParseUserConfig("c", c.text, &config, &problems);
        EXPECT_EQ(config.pauseOnFocusLoss, c.pause) << c.text;
        EXPECT_EQ(problems, c.problems) << c.text;
    }
}

class UserConfigFile : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zelvane_cfg_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/zelvane.cfg";
    }
    void TearDown() override { fs::remove_all(dir_); }
    void Write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
    std::string dir_;
    std::string path_;
};

TEST_F(UserConfigFile, MissingFileKeepsTheDefaults) {
    UserConfigRec config{.scale = 3, .stretch = 1};
    EXPECT_EQ(ReadUserConfig(path_.c_str(), &config), 0);
    EXPECT_EQ(config.scale, 0);
    EXPECT_EQ(config.stretch, 0);
}

TEST_F(UserConfigFile, WrittenFileReadsBackWithoutProblems) {
    ASSERT_EQ(WriteUserConfig(path_.c_str(), UserConfigRec{.scale = 4, .stretch = 1, .pauseOnFocusLoss = 0, .vsync = 0, .pacing = PacingMode::kTimer}), 1);
    UserConfigRec config;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadUserConfig(path_.c_str(), &config), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(config.scale, 4);
    EXPECT_EQ(config.stretch, 1);
    EXPECT_EQ(config.pauseOnFocusLoss, 0);
    EXPECT_EQ(config.vsync, 0);
    EXPECT_EQ(config.pacing, PacingMode::kTimer);
    EXPECT_EQ(WriteUserConfig((dir_ + "/no/such/folder.cfg").c_str(), config), 0);
}

TEST_F(UserConfigFile, HugeFileIsReadOnlyAsFarAsTheLimit) {
    // A good line, then megabytes of one endless line: the cut line is dropped, not misread.
    Write("stretch = 1\n" + std::string(3 * 1024 * 1024, '7'));
    UserConfigRec config;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadUserConfig(path_.c_str(), &config), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(config.stretch, 1);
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
    EXPECT_EQ(config.scale, 2);
    EXPECT_NE(err.find(path_ + ":1: expected 'key = value'"), std::string::npos) << err;
    EXPECT_NE(err.find(path_ + ":20: "), std::string::npos) << err;
    EXPECT_EQ(err.find(path_ + ":21: "), std::string::npos) << err;
    EXPECT_NE(err.find(path_ + ": 10 more problems not shown\n"), std::string::npos) << err;
}

TEST_F(UserConfigFile, AFolderInItsPlaceIsNoFile) {
    fs::create_directory(path_);
    UserConfigRec config{.scale = 5, .stretch = 1};
    EXPECT_EQ(ReadUserConfig(path_.c_str(), &config), 0);
    EXPECT_EQ(config.scale, 0);
}

}  // namespace
