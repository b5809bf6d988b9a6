// PNG art sources: every kind of file an image editor may save, read into the game palette's
// indexes or refused with a reason that names the fault.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/pixels.h"
#include "content/png_image.h"
#include "content/png_fixture.h"

namespace {

// A small palette with a duplicate colour, like the game's (97 repeats 74).
struct TestPalette {
    // Red equals the index, so apart from the copy at 97 no two entries are alike, and a wrong
    // index in a result cannot hide behind an equal colour.
    Rgb c[256] = {};
    TestPalette() {
        for (int i = 0; i < 256; ++i) c[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
        c[kTransparentIndex] = c[74];
    }
};

using png_fixture::Spec;
using png_fixture::Write;

// The first n entries as a PNG colour table, for files whose table is shorter than the game's.
std::vector<png_color> Table(const Rgb* c, int n) {
    std::vector<png_color> t;
    for (int i = 0; i < n; ++i) t.push_back({c[i].red, c[i].green, c[i].blue});
    return t;
}

// Three bytes a pixel without padding, the layout of an 8-bit RGB row.
std::vector<uint8_t> Rgb8(std::initializer_list<Rgb> px) {
    std::vector<uint8_t> v;
    for (Rgb c : px) v.insert(v.end(), {c.red, c.green, c.blue});
    return v;
}

TEST(PngArt, ColoursBecomeTheirPaletteIndexes) {
    TestPalette pal;
    struct Case {
        const char* name;
        Spec spec;
        bool quantise;
        std::vector<uint8_t> want;
    } cases[] = {
        // An RGB colour shared by 74 and the transparent 97 is opaque: the lower index.
        {"rgb",
         {2, 2, PNG_COLOR_TYPE_RGB, 8, false, Rgb8({pal.c[0], pal.c[74], pal.c[200], pal.c[255]})},
         false,
         {0, 74, 200, 255}},
        {"rgba: alpha 0 is transparent whatever its colour",
         {2,
          1,
          PNG_COLOR_TYPE_RGB_ALPHA,
          8,
          false,
          {9, 9, 9, 0, pal.c[5].red, pal.c[5].green, pal.c[5].blue, 255}},
         false,
         {97, 5}},
        {"indexed keeps indexes, also where colours repeat",
         {3, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {74, 97, 3}, Table(pal.c, 256), {}},
         false,
         {74, 97, 3}},
        {"indexed with a transparent entry",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1}, Table(pal.c, 2), {255, 0}},
         false,
         {0, 97}},
        {"indexed at 4 bits",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 4, false, {0x12}, Table(pal.c, 16), {}},
         false,
         {1, 2}},
        {"quantised to the nearest colour, never the transparent one",
         {1, 1, PNG_COLOR_TYPE_RGB, 8, false, Rgb8({{75, 181, 36}})},
         true,
         {74}},
    };
    // In the 4-bit case the byte 0x12 holds two pixels, the left one in the high half. In the
    // quantised case (75, 181, 36) is one step off in two channels from entry 74, (74, 181, 37),
    // and equally from entry 75, (75, 180, 37); the lower index is expected.
    for (const Case& c : cases) {
        Picture8 pic;
        std::string why;
        ASSERT_TRUE(DecodePng(Write(c.spec), pal.c, {c.quantise}, &pic, &why)) << c.name << ": " << why;
        EXPECT_EQ(pic.pixels, c.want) << c.name;
        EXPECT_EQ(pic.width, c.spec.width) << c.name;
        // The picture carries the full game palette even when the file's own table had only 2 or
        // 16 entries.
        EXPECT_EQ(std::memcmp(pic.palette, pal.c, sizeof pal.c), 0) << c.name;
    }
}

TEST(PngArt, RefusesWhatTheGameCannotDrawNamingTheFault) {
    TestPalette pal;
    std::vector<png_color> wrong = Table(pal.c, 4);
    // Only entry 2 differs, its red becoming 3. The file's pixels use indexes 1 and 2, so the
    // first is accepted and the second, at (1, 0), is the one named.
    wrong[2].red ^= 1;
    const std::vector<uint8_t> good =
        Write({2, 2, PNG_COLOR_TYPE_RGB, 8, false, Rgb8({pal.c[0], pal.c[1], pal.c[2], pal.c[3]})});
    std::vector<uint8_t> corrupt = good;
    // The closing IEND chunk takes the last 12 bytes and the checksum of the image data the 4
    // before it, so 20 from the end falls in the data itself.
    corrupt[corrupt.size() - 20] ^= 0x55;  // inside the image data: its checksum no longer holds
    std::vector<uint8_t> huge = good;
    // The width follows the 8-byte signature and the 4-byte length and 4-byte type of the first
    // chunk. Byte 16 is its highest, so the width of 2 becomes 0x7F000002.
    huge[16] = 0x7f;  // IHDR width: over two thousand million pixels wide
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string message;
    } cases[] = {
        {"off-palette colour",
         Write({2, 2, PNG_COLOR_TYPE_RGB, 8, false, Rgb8({pal.c[0], pal.c[1], pal.c[2], {1, 2, 3}})}),
         "pixel (1, 1) has colour #010203, which the game palette lacks"},
        {"a colour table that is not the game's",
         Write({2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {1, 2}, wrong, {}}),
         "pixel (1, 0) has colour index 2"},
        {"partly transparent", Write({1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {0, 255, 0, 128}}),
         "pixel (0, 0) is partly transparent (alpha 128)"},
        {"grey", Write({2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {0, 1}}), "grey images are not accepted"},
        {"16-bit", Write({1, 1, PNG_COLOR_TYPE_RGB, 16, false, {0, 0, 0, 0, 0, 0}}), "16-bit images"},
        {"interlaced",
         Write({2, 2, PNG_COLOR_TYPE_RGB, 8, true, Rgb8({pal.c[0], pal.c[1], pal.c[2], pal.c[3]})}),
         "interlaced"},
        {"truncated", {good.begin(), good.begin() + 40}, "ends early"},
        {"corrupt", corrupt, ""},
        {"huge", huge, ""},
        {"not a PNG", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}, "not a PNG file"},
        {"empty", {}, "not a PNG file"},
    };
    // Each refusal must give a reason and leave the picture without pixels, so a caller cannot go
    // on with half an image.
    for (const Case& c : cases) {
        Picture8 pic;
        std::string why;
        EXPECT_FALSE(DecodePng(c.bytes, pal.c, {}, &pic, &why)) << c.name;
        EXPECT_NE(why.find(c.message), std::string::npos) << c.name << ": " << why;
        EXPECT_FALSE(why.empty()) << c.name;
        EXPECT_TRUE(pic.pixels.empty()) << c.name;
    }
}

// Exporting a bitmap and reading it back gives the same picture, and the same picture always
// exports to the same bytes (the art sources in the repo are such exports).
TEST(PngArt, ExportReadsBackExactlyAndDeterministically) {
    TestPalette pal;
    Picture8 pic;
    pic.width = 5;
    pic.height = 3;
    std::memcpy(pic.palette, pal.c, sizeof pal.c);
    // Steps of 37 spread the indexes over the palette: 0, 37, 74 and so on, wrapping to 3 at the
    // eighth pixel.
    for (int i = 0; i < 15; ++i) pic.pixels.push_back(uint8_t(i * 37 % 256));
    // Index 74 is already at pixel 2 and has the same colour as the transparent 97. With both in
    // one picture, the comparison after reading back shows that the export keeps them apart.
    pic.pixels[4] = kTransparentIndex;
    std::vector<uint8_t> a, b;
    std::string why;
    ASSERT_TRUE(EncodePng(pic, &a, &why)) << why;
    ASSERT_TRUE(EncodePng(pic, &b, &why)) << why;
    EXPECT_EQ(a, b);
    Picture8 back;
    ASSERT_TRUE(DecodePng(a, pal.c, {}, &back, &why)) << why;
    EXPECT_EQ(back.pixels, pic.pixels);
    EXPECT_EQ(back.height, 3);
    // A picture without size or pixels is refused.
    EXPECT_FALSE(EncodePng(Picture8{}, &a, &why));
}

}  // namespace
