// The picture tools: pixel art text to bitmaps that the game's loader reads back exactly, the text
// round trips, and the command-line tool's error lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "content/bmp_writer.h"
#include "content/parts_table_format.h"
#include "gfx_fixtures.h"

using namespace gfxtest;

// Sends pixel art text through AssemblePixelArt and WriteBmp8 into a file, then loads it with the
// game's LoadBMP to compare pixels and palette. Further tests turn pictures back into text and
// assemble them again, collect the errors of a faulty text, and run the built zbmp program through
// the shell. Files are named relative to the working folder, and the tests that write them hold a
// ScratchDir while they do.
TEST(PixelArt, AssemblesToABitmapTheLoaderReadsBack) {
    Headless();
    ScratchDir dir("art");
    const std::string text =
        "# a 4 x 2 sprite\n"
        "size 4 2\n"
        "palette\n"
        "97 255 0 255\n"
        "1 10 20 30\n"
        "end\n"
        "key . 97\n"
        "key X 1\n"
        "grid\n"
        ".XX.\n"
        "# comment rows are skipped\n"
        "X..X\n"
        "rect 3 0 1 1 7\n";
    Picture8 pic;
    std::vector<PixelArtError> errors;
    ASSERT_TRUE(AssemblePixelArt(text, &pic, &errors));
    WriteBytes("s.hcs", WrapHcs(WriteBmp8(pic)));
    ImageRec img{};
    ASSERT_EQ(LoadBMP(nullptr, "s.hcs", &img), 1);
    // The row .XX. reads 97 1 1 97 until the rect at x 3, y 0, one pixel wide and high, puts 7
    // over its last pixel. The comment line between the two grid rows must not count as a row.
    const uint8_t expected[8] = {97, 1, 1, 7, 1, 97, 97, 1};
    EXPECT_EQ(0, std::memcmp(img.pixels, expected, 8));
    EXPECT_EQ(ImageColour(img, 1)[0], 30);  // blue first in the file
    EXPECT_EQ(ImageColour(img, 1)[2], 10);
    FreeImage(&img);

    // Disassembly gives the same picture back, also with more colours than grid characters.
    std::mt19937 rng(1);
    Picture8 noisy;
    noisy.width = 16, noisy.height = 16;
    for (int i = 0; i < 256; ++i) noisy.pixels.push_back(static_cast<uint8_t>(rng()));
    for (Rgb& c : noisy.palette) c = Rgb{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    for (const Picture8* p : {&pic, &noisy}) {
        Picture8 back;
        ASSERT_TRUE(AssemblePixelArt(DisassemblePixelArt(*p), &back, &errors));
        // Comparing the written files covers size, palette and pixels in one check.
        EXPECT_EQ(WriteBmp8(back), WriteBmp8(*p));
    }
}

TEST(PixelArt, ErrorsNameTheirLine) {
    const std::string text =
        "size 4 2\n"
        "key . 0\n"
        "key # 1\n"
        "grid\n"
        "..?.\n"
        "...\n"
        "rect 3 1 2 1 0\n"
        "palette nothere.txt\n"
        "wat\n";
    Picture8 pic;
    std::vector<PixelArtError> errors;
    EXPECT_FALSE(AssemblePixelArt(text, &pic, &errors));
    std::vector<int> lines;
    for (const PixelArtError& e : errors) lines.push_back(e.line);
    EXPECT_EQ(lines, (std::vector<int>{3, 5, 6, 7, 8, 9}));
}

TEST(Zbmp, ToolRoundTripsPartsTablesAndReportsFileAndLine) {
    const std::string tool = std::string(ZELVANE_BUILD_DIR) + "/zbmp";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "zbmp not built";
    ScratchDir dir("zbmp");
    std::ofstream("t.txt") << "sheet \"Title.bmp\"\npart 23 0 0 8 8\npart 60 8 0 6 8\nraw 60 10 ff\n";
    ASSERT_EQ(std::system((tool + " parts t.txt t.gpt").c_str()), 0);
    ASSERT_EQ(std::system((tool + " dump-parts t.gpt d.txt").c_str()), 0);
    ASSERT_EQ(std::system((tool + " parts d.txt d.gpt").c_str()), 0);
    EXPECT_EQ(ReadBytes("t.gpt").size(), 280520u);
    // The two tables are compared, not the two texts, so the dump may be worded differently from
    // t.txt as long as it means the same.
    EXPECT_EQ(ReadBytes("t.gpt"), ReadBytes("d.gpt"));

    std::ofstream("bad.txt") << "size 2 1\nkey a 0\ngrid\nab\n";
    EXPECT_NE(std::system((tool + " art bad.txt bad.bmp 2> err.txt").c_str()), 0);
    const std::vector<uint8_t> err = ReadBytes("err.txt");
    EXPECT_EQ(std::string(err.begin(), err.end()), "bad.txt:4: character 'b' has no key\n");
}
