// Bitmap loading: the plain and signed forms, every failure with its message, and the mends for
// impossible sizes and files that end early.
#include <gtest/gtest.h>

#include "content/bmp_writer.h"
#include "content/byte_order.h"
#include "gfx_fixtures.h"

using namespace gfxtest;

namespace {

Picture8 TestPicture(int w, int h) {
    Picture8 p;
    p.width = w;
    p.height = h;
    for (int i = 0; i < w * h; ++i) p.pixels.push_back(static_cast<uint8_t>(i * 7 + 3));
    for (int i = 0; i < 256; ++i) p.palette[i] = Rgb{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)};
    return p;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    PutLe32(b.data() + at, v);
}

bool SameRecord(const ImageRec& a, const ImageRec& b) {
    return a.pitch == b.pitch && a.height == b.height && !std::memcmp(a.fileHeader, b.fileHeader, 14) &&
           !std::memcmp(a.info, b.info, kImageInfoSize) &&
           !std::memcmp(a.pixels, b.pixels, static_cast<size_t>(a.pitch) * a.height);
}

}  // namespace

TEST(LoadBMP, PlainAndSignedFilesLoadToTheSameTopDownRecord) {
    Headless();
    ScratchDir dir("load");
    const Picture8 pic = TestPicture(8, 3);
    const std::vector<uint8_t> bmp = WriteBmp8(pic);
    WriteBytes("a.bmp", bmp);
    WriteBytes("a.hcs", WrapHcs(bmp));
    WriteBytes("plain.hcs", bmp);  // a ".hcs" name without the signature is read from its first byte

    ImageRec a{}, b{}, c{};
    ASSERT_EQ(LoadBMP(nullptr, "a.bmp", &a), 1);
    ASSERT_EQ(LoadBMP(nullptr, "a.hcs", &b), 1);
    ASSERT_EQ(LoadBMP(nullptr, "plain.hcs", &c), 1);
    EXPECT_TRUE(SameRecord(a, b));
    EXPECT_TRUE(SameRecord(a, c));
    EXPECT_EQ(a.pitch, 8);
    EXPECT_EQ(a.height, 3);
    EXPECT_EQ(ImageWidth(a), 8);
    EXPECT_EQ(ImageBitCount(a), 8);
    EXPECT_EQ(0, std::memcmp(a.fileHeader, bmp.data(), 14));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(At(a, x, y), pic.pixels[y * 8 + x]);
    EXPECT_EQ(ImageColour(a, 5)[0], pic.palette[5].blue);
    EXPECT_EQ(ImageColour(a, 5)[2], pic.palette[5].red);

    // Loading into a loaded record frees the old contents first (the leak checker would see it).
    ASSERT_EQ(LoadBMP(nullptr, "a.hcs", &a), 1);
    FlipRows(&a);
    FlipRows(&a);
    EXPECT_TRUE(SameRecord(a, b));
    FreeImage(&a);
    FreeImage(&a);  // safe on an empty record
    FreeImage(&b);
    FreeImage(&c);
}

TEST(LoadBMP, FileThatEndsEarlyLoadsWithZerosForWhatWasMissing) {
    Headless();
    ScratchDir dir("short");
    std::vector<uint8_t> f = WriteBmp8(TestPicture(4, 4));
    f.resize(f.size() - 6);  // rows are bottom-up: this drops the top row and the end of the next
    WriteBytes("short.bmp", f);
    ImageRec img{};
    ASSERT_EQ(LoadBMP(nullptr, "short.bmp", &img), 1);
    const uint8_t expected[16] = {0,          0,          0,          0,         4 * 7 + 3,  5 * 7 + 3,
                                  0,          0,          8 * 7 + 3,  9 * 7 + 3, 10 * 7 + 3, 11 * 7 + 3,
                                  12 * 7 + 3, 13 * 7 + 3, 14 * 7 + 3, 15 * 7 + 3};
    EXPECT_EQ(0, std::memcmp(img.pixels, expected, 16));
    FreeImage(&img);

    // A header cut inside the colour table still loads; the rest of the table is zero.
    std::vector<uint8_t> g = WriteBmp8(TestPicture(4, 4));
    g.resize(14 + 40 + 100);
    WriteBytes("table.bmp", g);
    ASSERT_EQ(LoadBMP(nullptr, "table.bmp", &img), 1);
    EXPECT_EQ(ImageColour(img, 200)[2], 0);
    EXPECT_EQ(img.pixels[0], 0);
    FreeImage(&img);
}

TEST(LoadBMP, FailuresShowTheirMessageAndLeaveTheRecordEmpty) {
    Headless();
    ScratchDir dir("fail");
    const std::vector<uint8_t> good = WriteBmp8(TestPicture(4, 4));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    WriteBytes("good.bmp", good);
    std::vector<Case> cases;
    cases.push_back(
        {"missing.bmp", {}, "LoadBMP: Cannot open missing.bmp. missing.bmp のファイルが開けない。\n"});
    cases.push_back({"text.bmp",
                     {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!'},
                     "LoadBMP: text.bmp: not a BMP image. BMP画像じゃないぞ。\n"});
    cases.push_back({"empty.bmp", {0}, "LoadBMP: empty.bmp: not a BMP image. BMP画像じゃないぞ。\n"});
    std::vector<uint8_t> rle = good;
    rle[14 + 16] = 1;
    cases.push_back(
        {"rle.bmp", rle, "LoadBMP: rle.bmp: a kind of BMP the game cannot read. このBMPは読めません。\n"});
    std::vector<uint8_t> v5 = good;
    Put32(v5, 14, 124);
    cases.push_back(
        {"v5.bmp", v5, "LoadBMP: v5.bmp: a kind of BMP the game cannot read. このBMPは読めません。\n"});
    std::vector<uint8_t> planes = good;
    planes[14 + 12] = 2;
    cases.push_back({"planes.bmp", planes,
                     "LoadBMP: planes.bmp: a kind of BMP the game cannot read. このBMPは読めません。\n"});
    std::vector<uint8_t> topDown = good;
    Put32(topDown, 14 + 8, static_cast<uint32_t>(-4));
    cases.push_back({"topdown.bmp", topDown,
                     "LoadBMP: topdown.bmp: a size the game cannot hold. メモリが確保できなかった。\n"});
    std::vector<uint8_t> bothNegative = good;  // -4 x -4 would multiply to a small positive size
    Put32(bothNegative, 14 + 4, static_cast<uint32_t>(-4));
    Put32(bothNegative, 14 + 8, static_cast<uint32_t>(-4));
    cases.push_back({"negative.bmp", bothNegative,
                     "LoadBMP: negative.bmp: a size the game cannot hold. メモリが確保できなかった。\n"});
    std::vector<uint8_t> huge = good;  // 65536 x 65536 overflows 32 bits to 0
    Put32(huge, 14 + 4, 65536);
    Put32(huge, 14 + 8, 65536);
    cases.push_back(
        {"huge.bmp", huge, "LoadBMP: huge.bmp: a size the game cannot hold. メモリが確保できなかった。\n"});
    std::vector<uint8_t> big = good;  // 16384 x 16385 bytes: just past the largest block held
    Put32(big, 14 + 4, 16384);
    Put32(big, 14 + 8, 16385);
    cases.push_back(
        {"big.bmp", big, "LoadBMP: big.bmp: a size the game cannot hold. メモリが確保できなかった。\n"});
    std::vector<uint8_t> deep = good;  // 8191 bytes per pixel by 65536 x 1: past the limit
    deep[14 + 14] = 0xFF;
    deep[14 + 15] = 0xFF;
    Put32(deep, 14 + 4, 65536);
    Put32(deep, 14 + 8, 1);
    cases.push_back(
        {"deep.bmp", deep, "LoadBMP: deep.bmp: a size the game cannot hold. メモリが確保できなかった。\n"});
    std::vector<uint8_t> vast = deep;  // every size at its largest: no overflow on the way
    Put32(vast, 14 + 4, 0x7FFFFFFF);
    Put32(vast, 14 + 8, 0x7FFFFFFF);
    cases.push_back(
        {"vast.bmp", vast, "LoadBMP: vast.bmp: a size the game cannot hold. メモリが確保できなかった。\n"});
    std::vector<uint8_t> bitfields = good;
    bitfields[14 + 16] = 3;
    cases.push_back({"bitfields.bmp", bitfields,
                     "LoadBMP: bitfields.bmp: a kind of BMP the game cannot read. このBMPは読めません。\n"});
    std::vector<uint8_t> os2 = good;
    Put32(os2, 14, 12);
    cases.push_back(
        {"os2.bmp", os2, "LoadBMP: os2.bmp: a kind of BMP the game cannot read. このBMPは読めません。\n"});
    std::vector<uint8_t> cut = good;  // ends inside the information header: its size reads short
    cut.resize(14 + 10);
    cases.push_back(
        {"cut.bmp", cut, "LoadBMP: cut.bmp: a kind of BMP the game cannot read. このBMPは読めません。\n"});

    for (const Case& c : cases) {
        if (!c.bytes.empty()) WriteBytes(c.name, c.bytes);
        // A loaded record is emptied by a failing load too.
        ImageRec img{};
        ASSERT_EQ(LoadBMP(nullptr, "good.bmp", &img), 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadBMP(nullptr, c.name, &img), 0) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.name;
        EXPECT_EQ(img.pixels, nullptr);
        EXPECT_EQ(img.info, nullptr);
    }
}

// Only 8-bit files load, with a byte per pixel and no padding, whatever their size or colours-used
// field says; every other bit count (the drawing knows none) is refused with a message naming the
// file, even where the rows would fit, and leaves the record empty.
TEST(LoadBMP, EightBitFilesLoadUnpaddedAndOtherBitCountsAreRefused) {
    Headless();
    ScratchDir dir("bits");
    struct Case {
        int bits, width, height, pitch;
    };
    const Case cases[] = {
        {8, 20000, 1, 20000},  // wide but small
        {8, 5, 2, 5},          // rows that a standard file would pad are read unpadded
        {8, 0, 4, 0},          // no columns
        {1, 16, 3, 2},         // the depths of other painters' files
        {4, 8, 2, 4},          //
        {16, 3, 2, 6},         //
        {24, 4, 2, 12},        //
        {32, 2, 2, 8},         //
        {64, 3, 1, 24},        //
        {0, 4, 4, 0},          // bit counts no file has
        {7, 4, 4, 4},          //
        {9, 4, 4, 5},          //
        {255, 1, 1, 32},       //
    };
    WriteBytes("fine.bmp", WriteBmp8(TestPicture(4, 4)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        std::vector<uint8_t> f = WriteBmp8(TestPicture(4, 4));
        f.resize(14 + 40);
        Put32(f, 14 + 4, static_cast<uint32_t>(c.width));
        Put32(f, 14 + 8, static_cast<uint32_t>(c.height));
        f[14 + 14] = static_cast<uint8_t>(c.bits);
        Put32(f, 14 + 32, 2);  // colours used: ignored
        if (c.bits == 8)
            for (int i = 0; i < 1024; ++i) f.push_back(static_cast<uint8_t>(i % 4 == 2 ? 0x40 : 0));
        const int bytes = c.pitch * c.height;
        for (int i = 0; i < bytes; ++i) f.push_back(static_cast<uint8_t>(i + 1));
        WriteBytes("odd.bmp", f);
        ImageRec img{};
        if (c.bits != 8) {
            ASSERT_EQ(LoadBMP(nullptr, "fine.bmp", &img), 1);  // a loaded record is emptied by the refusal
            testing::internal::CaptureStderr();
            EXPECT_EQ(LoadBMP(nullptr, "odd.bmp", &img), 0);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "LoadBMP: odd.bmp: not an 8-bit BMP. odd.bmp は8ビットのBMPではない。\n");
            EXPECT_EQ(img.pixels, nullptr);
            EXPECT_EQ(img.info, nullptr);
            continue;
        }
        ASSERT_EQ(LoadBMP(nullptr, "odd.bmp", &img), 1) << c.width;
        EXPECT_EQ(img.pitch, c.pitch);
        EXPECT_EQ(img.height, c.height);
        EXPECT_EQ(ImageBitCount(img), 8);
        EXPECT_EQ(ImageColour(img, 255)[2], 0x40);
        // Rows come out top-down: the file's last row is memory row 0.
        if (bytes > 0) {
            EXPECT_EQ(img.pixels[0], static_cast<uint8_t>((c.height - 1) * c.pitch + 1));
            EXPECT_EQ(img.pixels[(c.height - 1) * c.pitch], 1);
        }
        FreeImage(&img);
    }
}
