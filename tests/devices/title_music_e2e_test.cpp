// The real program with the demo data under SDL's dummy video and disk audio drivers: the title
// music comes out of the mixer as sound, not silence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_data.h"
#include "devices/sound_fixtures.h"

namespace {

namespace fs = std::filesystem;

TEST(TitleMusicEndToEnd, IsHeardThroughTheDiskDriver) {
    fs::path game = fs::path(ZELVANE_BUILD_DIR) / "game";
    if (!fs::exists(game / "Sound" / "syutujin.mid")) GTEST_SKIP() << "demo data not built";
    fs::path dir = TestFolder("zelvane_title_music");
    CopyDemoData(dir / "game", game);
    std::string output = (dir / "out.raw").string();
    std::string log = (dir / "audio.log").string();
    // 300 frames at the real pace: the logo, then a second or more of the title.
    // Its own runtime folder, so that the single-instance lock never meets another test's run.
    std::string command = "XDG_RUNTIME_DIR='" + dir.string() +
                          "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + output +
                          "' '" + ZELVANE_BIN + "' -C '" + (dir / "game").string() +
                          "' --ticks 300 --audio-log '" + log + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    EXPECT_NE(ReadText(log).find("play 99 primary 0 1 ok\n"), std::string::npos) << ReadText(log);
    std::string bytes = ReadText(output);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    size_t loud = 0;
    for (int16_t s : samples) loud += std::abs(int32_t(s)) > 1000;
    EXPECT_GT(loud, 44100u / 2) << "at least a quarter second of clearly audible music";
}

}  // namespace
