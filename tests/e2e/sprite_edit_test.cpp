// An artist's edit, end to end: one pixel of the ship's sprite PNG changed, its sheet packed and the
// ship's script assembled again with the build's own tools, and the pixel shows in a --shot frame
// of the game while nothing else of the picture changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/pixels.h"
#include "content/png_image.h"
#include "e2e/game_content.h"

namespace {
namespace fs = std::filesystem;
using game_content::ReadBytes;
using game_content::RunGame;
using game_content::WriteBytes;

int Tool(const std::string& command) {
    return std::system((std::string(ZELVANE_BUILD_DIR) + "/" + command).c_str());
}

// The frame buffer of a --shot file: 320x240 indexes after the 1078-byte header, rows bottom-up.
std::vector<uint8_t> Shot(const fs::path& data, const fs::path& file) {
    game_content::GameRunResult r =
        RunGame(data, "", {"--stage", "1", "--ticks", "400", "--shot", "390:" + file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<uint8_t> b = ReadBytes(file);
    EXPECT_EQ(b.size(), 1078u + 320 * 240);
    return b.size() > 1078 ? std::vector<uint8_t>(b.begin() + 1078, b.end()) : std::vector<uint8_t>{};
}

TEST(SpriteEdit, OnePixelOfASpritePngShowsInTheGame) {
    const fs::path root = game_content::FreshDataCopy("zelvane_sprite_edit_" + std::to_string(getpid()));
    const fs::path data = root / "data", src = root / "player";
    fs::create_directories(root / "frames");
    fs::copy(fs::path(ZELVANE_SOURCE_DIR) / "content/player", src, fs::copy_options::recursive);
    const std::vector<uint8_t> before = Shot(data, root / "before.bmp");

    // The ship's level sprite: its middle pixel becomes black or white, whichever is farther.
    const std::string palette = std::string(ZELVANE_SOURCE_DIR) + "/content/interface/palette.txt";
    Rgb colours[256] = {};
    std::vector<PixelArtError> errors;
    const std::vector<uint8_t> paletteText = ReadBytes(palette);
    ASSERT_TRUE(
        ParsePaletteText(std::string(paletteText.begin(), paletteText.end()), colours, &errors, palette));
    Picture8 level;
    std::string why;
    ASSERT_TRUE(DecodePng(ReadBytes(src / "sprites/level.png"), colours, {}, &level, &why)) << why;
    uint8_t& pixel = level.pixels[size_t(12 * level.width + 12)];
    ASSERT_NE(pixel, kTransparentIndex);
    const Rgb& c = colours[pixel];
    pixel = c.red + c.green + c.blue > 3 * 128 ? 0 : 216;
    ASSERT_EQ(colours[216].red + colours[216].green + colours[216].blue, 3 * 255);
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePng(level, &png, &why)) << why;
    ASSERT_TRUE(WriteBytes(src / "sprites/level.png", png));

    // The build's steps for the ship: pack its sheet, assemble its script against the new table.
    const std::vector<uint8_t> oldScript = ReadBytes(data / "data/Jiki.spt");
    ASSERT_EQ(Tool("zbmp pack " + (src / "Jiki.sheet").string() + " " + (data / "data/Jiki.bmp").string() +
                   " " + (root / "frames/Jiki.frames").string() + " --palette " + palette),
              0);
    ASSERT_EQ(Tool("zscript assemble " + (src / "Jiki.script").string() + " " +
                   (data / "data/Jiki.spt").string() + " --frames " + (root / "frames").string()),
              0);
    // Sizes alone decide the layout, so the script's rectangles stay as they were.
    EXPECT_EQ(ReadBytes(data / "data/Jiki.spt"), oldScript);

    const std::vector<uint8_t> after = Shot(data, root / "after.bmp");
    ASSERT_EQ(before.size(), after.size());
    int changed = 0, left = 320, right = -1, top = 240, bottom = -1;
    for (size_t i = 0; i < after.size(); ++i) {
        if (before[i] == after[i]) continue;
        ++changed;
        const int x = int(i % 320), y = int(i / 320);
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    // The ship is on screen at that frame, drawn once and unscaled: a pixel or two, in one place.
    EXPECT_GE(changed, 1);
    EXPECT_LE(right - left, 1);
    EXPECT_LE(bottom - top, 1);
    fs::remove_all(root);
}

}  // namespace
