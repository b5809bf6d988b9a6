// The blitters, pixel for pixel: hand-made golden cases for each mode's rules, a literal reference
// of the drawing rules compared on many random sprites, and descriptors outside the callers' limits
// that must never touch memory outside either picture.
#include "gfx/draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/trig.h"
#include "gfx/blend_tables.h"
#include "gfx_fixtures.h"

using namespace gfxtest;

namespace {

// Builds the plainest descriptor: the whole source at the top left corner, clipped to the whole
// destination, with no colour key and no fill (-1 for both), at scale 1. The memset leaves
// position, source offset, angle and blend slot at 0, so a test sets only what it is about. A null
// source is allowed and leaves the size 0.
DrawDesc Desc(ImageRec* dst, ImageRec* src, int16_t mode) {
    DrawDesc ds;
    std::memset(&ds, 0, sizeof ds);
    ds.dst = dst;
    ds.src = src;
    ds.mode = mode;
    ds.clip = RectRec{0, 0, dst->pitch, dst->height};
    ds.key = -1;
    ds.fill = -1;
    ds.scaleX = ds.scaleY = 1.0;
    if (src) ds.w = src->pitch, ds.h = src->height;
    return ds;
}

// Turns text into a picture, one character per pixel: digits are 0 to 9, letters from 'a' count on
// from 10, and 'K' is 97, the colour key of these tests. It needs at least one row, and no row
// longer than the first, which sets the width. The caller frees the result.
ImageRec FromRows(const std::vector<std::string>& rows) {
    ImageRec img = MakeImage(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            const char c = rows[y][x];
            At(img, x, y) = c == 'K' ? 97 : static_cast<uint8_t>(c >= 'a' ? c - 'a' + 10 : c - '0');
        }
    return img;
}

// The drawing rules written out literally, for descriptors within the callers' limits.
void Reference(const DrawDesc& ds) {
    ImageRec& D = *ds.dst;
    const ImageRec& S = *ds.src;
    // Neither accessor checks bounds, so a descriptor that reaches outside a picture must not be
    // given to this function.
    auto s_at = [&](int64_t r, int64_t c) { return S.pixels[r * S.pitch + c]; };
    auto d_at = [&](int64_t r, int64_t c) -> uint8_t& { return D.pixels[r * D.pitch + c]; };
    const uint8_t* T = BlendTables[ds.blend & 15];
    // Only the low byte counts: a fill of -3 draws index 253. Just -1 means no fill.
    const uint8_t fill = static_cast<uint8_t>(ds.fill);
    if (ds.mode == DRAW_COPY || ds.mode == DRAW_BLEND) {
        int64_t x = ds.x, y = ds.y, w = ds.w, h = ds.h, sx = ds.sx, sy = ds.sy;
        // x is set last because the other two steps need its old value. With x = -1, w = 4 and
        // clip.left = 1, two columns are lost: w = 2, sx rises by 2 and x = 1.
        if (x < ds.clip.left) w -= ds.clip.left - x, sx += ds.clip.left - x, x = ds.clip.left;
        if (y < ds.clip.top) h -= ds.clip.top - y, sy += ds.clip.top - y, y = ds.clip.top;
        // Done after the left trim, as it uses the moved x and the reduced w. A rectangle wholly
        // outside ends with a width or height of zero or less, and the loops do not run.
        if (x + w > ds.clip.right) w = ds.clip.right - x;
        if (y + h > ds.clip.bottom) h = ds.clip.bottom - y;
        for (int64_t j = 0; j < h; ++j)
            for (int64_t i = 0; i < w; ++i) {
                const uint8_t s = s_at(sy + j, sx + i);
                uint8_t& d = d_at(y + j, x + i);
                if (ds.mode == DRAW_BLEND) {
                    // The source pixel picks the row of the table and the destination pixel the
                    // column. Blending ignores the fill.
                    if (ds.key == -1 || s != ds.key) d = T[s * 256 + d];
                } else if (ds.fill == -1) {
                    if (ds.key == -1 || s != ds.key) d = s;
                } else if (ds.key == -1 || s != ds.key) {
                    d = fill;
                }
            }
        return;
    }
    // Source pixels per destination pixel in units of 1/1024, with the fraction dropped: scale 2
    // gives 512, scale 0.5 gives 2048 and scale 1.5 gives 682.
    const int64_t stepX = static_cast<int64_t>(1024 / ds.scaleX),
                  stepY = static_cast<int64_t>(1024 / ds.scaleY);
    if (ds.mode == DRAW_SCALE || ds.mode == DRAW_SCALE_BLEND) {
        int64_t W = static_cast<int64_t>(ds.w * ds.scaleX), H = static_cast<int64_t>(ds.h * ds.scaleY);
        int64_t x = ds.x, y = ds.y, sx = ds.sx, sy = ds.sy;
        if (x < ds.clip.left) {
            // e is negative, and the shift rounds down, so a partly skipped source column counts
            // as a whole one. With e = -3 and step 512, -1536 >> 10 is -2 and sx rises by 2,
            // although 3 * 512 >> 10 is only 1. A picture cut at the left can therefore differ by
            // one column from the same picture uncut.
            const int64_t e = x - ds.clip.left;
            W += e, sx -= (e * stepX) >> 10, x = ds.clip.left;
        }
        if (y < ds.clip.top) {
            const int64_t e = y - ds.clip.top;
            H += e, sy -= (e * stepY) >> 10, y = ds.clip.top;
        }
        if (x + W > ds.clip.right) W = ds.clip.right - x;
        if (y + H > ds.clip.bottom) H = ds.clip.bottom - y;
        for (int64_t j = 0; j < H; ++j)
            for (int64_t i = 0; i < W; ++i) {
                uint8_t& d = d_at(y + j, x + i);
                // With a fill and no key the source does not matter, so it is not read at all.
                if (ds.fill != -1 && ds.key == -1) {
                    d = fill;
                    continue;
                }
                const uint8_t s = s_at(sy + ((j * stepY) >> 10), sx + ((i * stepX) >> 10));
                if (ds.key != -1 && s == ds.key) continue;
                // A filled silhouette is drawn solid even in the blending mode.
                if (ds.fill != -1)
                    d = fill;
                else
                    d = ds.mode == DRAW_SCALE ? s : T[s * 256 + d];
            }
        return;
    }
    const int64_t cosA = CosTable[ds.angle], sinA = SinTable[ds.angle];
    const int64_t halfW = ds.w / 2, halfH = ds.h / 2;
    // The box that holds the turned rectangle, rounded to the nearest pixel: 5 by 5 at 45 degrees
    // gives (2 * 5 * 724 + 512) >> 10 = 7. The scale plays no part in it. At scale 0.5 the step is
    // 2048, so the picture fills only the upper left quarter of the box.
    const int64_t boxW = (std::abs(ds.w * cosA) + std::abs(ds.h * sinA) + 512) >> 10;
    const int64_t boxH = (std::abs(ds.w * sinA) + std::abs(ds.h * cosA) + 512) >> 10;
    // Keeps the box centred on the unturned rectangle: a box of 7 around a width of 5 starts one
    // pixel further left.
    const int64_t ox = ds.x - (boxW - ds.w) / 2, oy = ds.y - (boxH - ds.h) / 2;
    for (int64_t j = 0; j < boxH; ++j)
        for (int64_t i = 0; i < boxW; ++i) {
            const int64_t u = ((i * stepX) >> 10) - boxW / 2, v = ((j * stepY) >> 10) - boxH / 2;
            // Works backwards from each destination pixel to its source pixel, so the result has
            // no holes. At 180 degrees with w = 4, u runs from -2 to 1 and srcX from 4 down to 1:
            // the first is out of range, and source column 0 is not drawn.
            const int64_t srcX = ((u * cosA - v * sinA) >> 10) + halfW;
            const int64_t srcY = ((u * sinA + v * cosA) >> 10) + halfH;
            // The clip is tested pixel by pixel and the start is not moved, so unlike in the
            // scaled modes, clipping never shifts which source pixel is shown.
            if (ox + i < ds.clip.left || ox + i >= ds.clip.right || oy + j < ds.clip.top ||
                oy + j >= ds.clip.bottom)
                continue;
            const bool scaledTest = ds.fill != -1 && ds.key == -1;
            // An unkeyed fill is bounded by the size times the step, not by the size itself: w =
            // 20 at scale 2 gives (20 * 512) >> 10 = 10. That limit is harmless beyond the source,
            // since this case reads no source pixel.
            const int64_t limX = scaledTest ? (ds.w * stepX) >> 10 : ds.w;
            const int64_t limY = scaledTest ? (ds.h * stepY) >> 10 : ds.h;
            if (srcX < 0 || srcX >= limX || srcY < 0 || srcY >= limY) continue;
            uint8_t& d = d_at(oy + j, ox + i);
            if (scaledTest) {
                d = fill;
                continue;
            }
            const uint8_t s = s_at(ds.sy + srcY, ds.sx + srcX);
            if (ds.key != -1 && s == ds.key) continue;
            // A keyed fill is still blended here, with the fill colour choosing the table row.
            // This is what makes a translucent shadow.
            d = ds.fill == -1 ? T[s * 256 + d] : T[fill * 256 + d];
        }
}

// Fills all the blend slots before each test. Slot 5 gives results that can be worked out by hand,
// such as (1 + 9) / 2 = 5. In the others source, destination and slot carry different weights, so
// swapped operands or a wrong slot change the result: in slot 0, source 1 over 2 gives 45, but 2
// over 1 gives 69.
class DrawTest : public testing::Test {
  protected:
    void SetUp() override {
        // Both the blitter and the literal reference read the sine and cosine tables, so these
        // must exist before any rotation.
        BuildTrigTables();
        // Recognisable tables: slot 5 averages, the others are a fixed scramble.
        for (int t = 0; t < kBlendSlots; ++t)
            for (int s = 0; s < 256; ++s)
                for (int d = 0; d < 256; ++d)
                    BlendTables[t][s * 256 + d] = t == 5 ? static_cast<uint8_t>((s + d) / 2)
                                                         : static_cast<uint8_t>(s * 31 + d * 7 + t * 13);
        // These drawing tests call this after each direct write to BlendTables, before anything is
        // drawn with the new contents.
        BlendTablesChanged();
    }
    void TearDown() override {
        // The tables are global, so the made-up contents are wiped before another test can see
        // them.
        std::memset(BlendTables, 0, sizeof BlendTables);
        BlendTablesChanged();
    }
};

}  // namespace

TEST_F(DrawTest, CopyTrimsAtEveryEdgeAndShowsTheSourceColumnsThatFallThere) {
    // Every source pixel has its own digit, so an expected row shows which column landed where. In
    // the last case x = 1 and clip.left = 2 lose column one, and clip.top = 1 loses row one, which
    // leaves 6 and 7.
    ImageRec src = FromRows({"1234", "5678"});
    struct Case {
        int x, y;
        RectRec clip;
        std::vector<std::string> expected;
    } cases[] = {
        {-1, 1, {1, 0, 6, 3}, {"000000", "034000", "078000"}},  // left: starts at clip.left with column 2
        {3, -1, {0, 0, 6, 3}, {"000567", "000000", "000000"}},  // top
        {4, 0, {0, 0, 6, 3}, {"000012", "000056", "000000"}},   // right
        {1, 2, {0, 0, 6, 3}, {"000000", "000000", "012340"}},   // bottom
        {6, 0, {0, 0, 6, 3}, {"000000", "000000", "000000"}},   // entirely outside
        {1, 0, {2, 1, 4, 2}, {"000000", "006700", "000000"}},   // both sides
    };
    for (const Case& c : cases) {
        ImageRec dst = MakeImage(6, 3);
        DrawDesc ds = Desc(&dst, &src, DRAW_COPY);
        ds.x = c.x, ds.y = c.y, ds.clip = c.clip;
        EXPECT_EQ(DrawImage(ds), 1);
        EXPECT_EQ(Rows(dst), c.expected) << c.x << "," << c.y;
        FreeImage(&dst);
    }
    FreeImage(&src);
}

TEST_F(DrawTest, KeyAndFillRulesInEveryMode) {
    ImageRec src = FromRows({"1K", "K2"});
    struct Case {
        int16_t mode;
        int32_t key;
        int16_t fill;
        // The destination starts as all 9, so a 9 here is a pixel left alone. An asterisk marks an
        // index with no digit of its own: it stands for 97 in the first case and for 254 in the
        // fifth.
        std::vector<std::string> expected;
    } cases[] = {
        {DRAW_COPY, -1, -1, {"1*", "*2"}},  // key -1 copies index 97 too
        {DRAW_COPY, 97, -1, {"19", "92"}},
        {DRAW_COPY, 97, 3, {"39", "93"}},   // silhouette
        {DRAW_COPY, -1, 3, {"33", "33"}},   // whole rectangle
        {DRAW_COPY, 97, -2, {"*9", "9*"}},  // low byte: 254
        {DRAW_BLEND, 97, 3, {"59", "95"}},  // fill ignored; (1 + 9) / 2 and (2 + 9) / 2
        {DRAW_SCALE, 97, -1, {"19", "92"}},
        {DRAW_SCALE, -1, 4, {"44", "44"}},
        {DRAW_SCALE_BLEND, 97, -1, {"59", "95"}},
        {DRAW_SCALE_BLEND, 97, 3, {"39", "93"}},  // fill pixels are not blended
        {DRAW_ROTATE, 97, -1, {"59", "95"}},      // angle 0, scale 1 = mode 16
        {DRAW_ROTATE, 97, 1, {"59", "95"}},       // blended silhouette: T[1 * 256 + 9]
        {DRAW_ROTATE, -1, 3, {"33", "33"}},       // unblended fill of the scaled extent
    };
    for (const Case& c : cases) {
        ImageRec dst = MakeImage(2, 2, 9);
        DrawDesc ds = Desc(&dst, &src, c.mode);
        ds.key = c.key, ds.fill = c.fill, ds.blend = 5;
        EXPECT_EQ(DrawImage(ds), 1);
        EXPECT_EQ(Rows(dst), c.expected) << c.mode << " " << c.key << " " << c.fill;
        FreeImage(&dst);
    }
    FreeImage(&src);
}

TEST_F(DrawTest, TranslucentShadowBlendsIndexZeroUnderOpaquePixelsOnly) {
    ImageRec src = FromRows({"KK1K", "K11K", "1111"});
    ImageRec dst = MakeImage(6, 5, 8);
    DrawDesc ds = Desc(&dst, &src, DRAW_ROTATE);
    // Slot 5 averages index 0 with the background 8, giving 4 wherever the source is not the key.
    // The source's own colours play no part, so its 1s serve only as a mask.
    ds.x = 1, ds.y = 1, ds.fill = 0, ds.key = 97, ds.blend = 5;
    EXPECT_EQ(DrawImage(ds), 1);
    EXPECT_EQ(Rows(dst), (std::vector<std::string>{"888888", "888488", "884488", "844448", "888888"}));
    FreeImage(&src);
    FreeImage(&dst);
}

TEST_F(DrawTest, ScaleTwoDrawsBlocksAndHalfSkipsEverySecondPixel) {
    ImageRec src = FromRows({"12", "34"});
    ImageRec dst = MakeImage(5, 5);
    DrawDesc ds = Desc(&dst, &src, DRAW_SCALE);
    ds.x = ds.y = 1;
    // The step is 512, so destination columns 0 to 3 read source columns 0, 0, 1 and 1.
    ds.scaleX = ds.scaleY = 2.0;
    DrawImage(ds);
    EXPECT_EQ(Rows(dst), (std::vector<std::string>{"00000", "01122", "01122", "03344", "03344"}));
    ImageRec big = FromRows({"1234", "5678", "9abc", "def0"});
    ImageRec small = MakeImage(3, 3);
    ds = Desc(&small, &big, DRAW_SCALE);
    // The step is 2048, so source columns and rows 0 and 2 are read. The result is 2 by 2, and the
    // third row and column of the destination stay 0.
    ds.scaleX = ds.scaleY = 0.5;
    DrawImage(ds);
    EXPECT_EQ(Rows(small), (std::vector<std::string>{"130", "9b0", "000"}));
    for (ImageRec* i : {&src, &dst, &big, &small}) FreeImage(i);
}

TEST_F(DrawTest, RotationByNinetyPutsThePixelBelowTheCentreToItsRight) {
    ImageRec src = FromRows({"00000", "00000", "00100", "00200", "00000"});
    ImageRec dst = MakeImage(9, 9);
    DrawDesc ds = Desc(&dst, &src, DRAW_ROTATE);
    // With the source's zeros keyed out, only the pixels 1 and 2 are drawn. At 90 degrees the
    // source row grows with u, so the 2 below the centre is found one step to its right, at (5, 4)
    // beside the 1 at (4, 4).
    ds.x = ds.y = 2, ds.angle = 90, ds.blend = 10, ds.key = 0;
    // Slot 10 is made to return the source index unchanged, so both pixels can be found again by
    // value.
    for (int s = 0; s < 256; ++s)
        for (int d = 0; d < 256; ++d) BlendTables[10][s * 256 + d] = static_cast<uint8_t>(s);
    BlendTablesChanged();
    DrawImage(ds);
    // -1 means not found. The two ASSERT_GE checks stop the test there, as comparing positions
    // would mean nothing if a pixel had not been drawn.
    int cx = -1, cy = -1, bx = -1, by = -1;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            if (At(dst, x, y) == 1) cx = x, cy = y;
            if (At(dst, x, y) == 2) bx = x, by = y;
        }
    ASSERT_GE(cx, 0);
    ASSERT_GE(bx, 0);
    EXPECT_EQ(by, cy);
    EXPECT_GT(bx, cx);
    FreeImage(&src);
    FreeImage(&dst);
}

TEST_F(DrawTest, BlendIndexOutsideTheTablesDrawsNothingAndReturnsZero) {
    ImageRec src = FromRows({"12"});
    ImageRec dst = MakeImage(2, 1, 7);
    for (int16_t mode : {DRAW_BLEND, DRAW_SCALE_BLEND, DRAW_ROTATE})
        for (int32_t blend : {20, -1, 1000}) {
            DrawDesc ds = Desc(&dst, &src, mode);
            ds.blend = blend;
            EXPECT_EQ(DrawImage(ds), 0) << mode << " " << blend;
        }
    // These mode values must give 1, unlike a blend slot out of range, which gives 0. The loop
    // checks the result alone.
    for (int16_t mode : {0, 2, 17, 0x101, -1}) {
        DrawDesc ds = Desc(&dst, &src, mode);
        EXPECT_EQ(DrawImage(ds), 1);
    }
    DrawDesc ds = Desc(&dst, &src, DRAW_COPY);
    ds.blend = 99;  // not looked at by the plain copy
    EXPECT_EQ(DrawImage(ds), 1);
    EXPECT_EQ(Rows(dst), std::vector<std::string>{"12"});
    FreeImage(&src);
    FreeImage(&dst);
}

TEST_F(DrawTest, EveryModeMatchesTheLiteralRulesOnRandomSprites) {
    // A fixed seed makes every run draw the same sprites, so a failure can be repeated.
    std::mt19937 rng(1234);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    ImageRec src = MakeImage(48, 40);
    // About a quarter of the pixels hold the key, so keyed draws have both holes and solid parts.
    for (int i = 0; i < 48 * 40; ++i)
        src.pixels[i] = pick(0, 3) == 0 ? 97 : static_cast<uint8_t>(pick(0, 255));
    const int16_t modes[] = {DRAW_COPY, DRAW_BLEND, DRAW_SCALE, DRAW_SCALE_BLEND, DRAW_ROTATE};
    const double scales[] = {1.0, 2.0, 0.5, 1.5, 0.75, 3.0, 1.25, 0.3};
    ImageRec mine = MakeImage(64, 48), ref = MakeImage(64, 48);
    for (int n = 0; n < 6000; ++n) {
        // Both pictures are reset to the same uneven background each round, so a mismatch comes
        // from this round's descriptor and not from an earlier one.
        for (int i = 0; i < 64 * 48; ++i) mine.pixels[i] = ref.pixels[i] = static_cast<uint8_t>(i * 13);
        DrawDesc ds = Desc(&mine, &src, modes[n % 5]);
        // Source rectangles keep two pixels from the sheet's edges, as the game's sheets do.
        ds.w = pick(1, 20), ds.h = pick(1, 20);
        // The margin is needed because rounding at a cut left or top edge can read one pixel past
        // the rectangle: w = 4 at scale 2 with three columns cut starts at column 2 and ends at 2
        // + (4 * 512 >> 10) = 4. The reference would not catch a read outside the sheet.
        ds.sx = pick(2, 46 - ds.w), ds.sy = pick(2, 38 - ds.h);
        ds.x = pick(-30, 70), ds.y = pick(-30, 55);
        // The clip stays within the 64 by 48 destination, which the reference relies on to keep
        // its writes inside.
        ds.clip = RectRec{pick(0, 20), pick(0, 15), pick(40, 64), pick(30, 48)};
        ds.key = pick(0, 2) ? 97 : -1;
        // Two thirds have no fill. The rest reach down to -3, so negative fills other than -1 are
        // covered through their low byte.
        ds.fill = static_cast<int16_t>(pick(0, 2) ? -1 : pick(-3, 255));
        ds.blend = pick(0, 15);
        ds.angle = pick(0, 359);
        ds.scaleX = pick(0, 3) ? scales[pick(0, 7)] : std::uniform_real_distribution<double>(0.3, 3.0)(rng);
        ds.scaleY = pick(0, 1) ? ds.scaleX : scales[pick(0, 7)];
        // The literal rules use no scale for these two modes, so the descriptor carries 1.
        if (ds.mode == DRAW_COPY || ds.mode == DRAW_BLEND) ds.scaleX = ds.scaleY = 1.0;
        DrawImage(ds);
        // The same descriptor is used again with only the destination changed, so both drawings
        // start from equal input.
        ds.dst = &ref;
        Reference(ds);
        ASSERT_EQ(0, std::memcmp(mine.pixels, ref.pixels, 64 * 48))
            << "mode " << ds.mode << " x " << ds.x << " y " << ds.y << " w " << ds.w << " h " << ds.h
            << " key " << ds.key << " fill " << ds.fill << " angle " << ds.angle << " scale " << ds.scaleX
            << "," << ds.scaleY;
    }
    for (ImageRec* i : {&src, &mine, &ref}) FreeImage(i);
}

// Turns without a sine (0 and 180 degrees) take a way of their own: there, at the shadows' scale
// 0.2 among others, every picture is still the literal rules' one.
TEST_F(DrawTest, RotationsWithoutASineMatchTheLiteralRules) {
    std::mt19937 rng(99);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    ImageRec src = MakeImage(48, 40);
    for (int i = 0; i < 48 * 40; ++i)
        src.pixels[i] = pick(0, 3) == 0 ? 97 : static_cast<uint8_t>(pick(0, 255));
    // At 0.2 the step is 5120, so each destination pixel moves five source pixels on.
    const double scales[] = {1.0, 0.2, 0.5, 2.0, 0.35, 1.5};
    ImageRec mine = MakeImage(64, 48), ref = MakeImage(64, 48);
    for (int n = 0; n < 2000; ++n) {
        for (int i = 0; i < 64 * 48; ++i) mine.pixels[i] = ref.pixels[i] = static_cast<uint8_t>(i * 13);
        DrawDesc ds = Desc(&mine, &src, DRAW_ROTATE);
        // Sprites reach 36 by 30, larger than in the mixed test, so even at scale 0.2 the widest
        // still covers about seven columns.
        ds.w = pick(1, 36), ds.h = pick(1, 30);
        ds.sx = pick(2, 46 - ds.w), ds.sy = pick(2, 38 - ds.h);
        ds.x = pick(-40, 70), ds.y = pick(-35, 55);
        ds.clip = RectRec{pick(0, 20), pick(0, 15), pick(40, 64), pick(30, 48)};
        ds.key = pick(0, 2) ? 97 : -1;
        ds.fill = static_cast<int16_t>(pick(0, 2) ? -1 : pick(0, 255));
        ds.blend = pick(0, 15);
        // Alternates so that both turns get 1000 of the 2000 rounds.
        ds.angle = n % 2 ? 180 : 0;
        ds.scaleX = scales[pick(0, 5)];
        ds.scaleY = pick(0, 1) ? ds.scaleX : scales[pick(0, 5)];
        DrawImage(ds);
        ds.dst = &ref;
        Reference(ds);
        ASSERT_EQ(0, std::memcmp(mine.pixels, ref.pixels, 64 * 48))
            << "x " << ds.x << " y " << ds.y << " w " << ds.w << " h " << ds.h << " key " << ds.key
            << " fill " << ds.fill << " angle " << ds.angle << " scale " << ds.scaleX << "," << ds.scaleY;
    }
    for (ImageRec* i : {&src, &mine, &ref}) FreeImage(i);
}

// Descriptors the game never makes: everything stays inside both pictures. Guard bytes around the
// destination show writes; the sanitizer build shows reads.
TEST_F(DrawTest, OutOfLimitDescriptorsNeverTouchMemoryOutsideEitherPicture) {
    constexpr int kGuard = 4096;
    std::vector<uint8_t> dstBuf(kGuard * 2 + 20 * 10, 0xEE);
    // The record points into the vector, which owns the memory, so this picture must not go to
    // FreeImage. Only the source is freed at the end.
    ImageRec dst{};
    dst.pixels = dstBuf.data() + kGuard;
    dst.pitch = 20;
    dst.height = 10;
    std::memset(dst.pixels, 1, 200);
    ImageRec src = MakeImage(8, 8, 5);
    const int16_t modes[] = {DRAW_COPY, DRAW_BLEND, DRAW_SCALE, DRAW_SCALE_BLEND, DRAW_ROTATE};
    // Three of the four clips are not simply the picture itself, and two reach far outside it, so
    // trimming to the clip alone would not keep writes inside.
    const RectRec clips[] = {{-100, -100, 1000, 1000},
                             {0, 0, 20, 10},
                             {15, 8, 3, 2},
                             {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}};
    // The extremes make sums such as x + w overflow if they are done in 32 bits.
    const int32_t coords[] = {-5, 0, 3, 18, INT32_MIN, INT32_MAX, -1000000};
    const int32_t sizes[] = {0, 1, 8, 30, -4, INT32_MAX};
    // The step 1024 / scale becomes infinite for 0, negative for -1, far beyond 32 bits for 1e-12,
    // zero once truncated for 1e12, and not a number for NAN.
    const double scales[] = {1.0, 0.0, -1.0, 1e-12, 1e-6, 1.0 / 3000, 1e12, NAN, 2.0};
    const int32_t angles[] = {0, 45, 359, 360, -1, 100000};
    std::mt19937 rng(7);
    for (int n = 0; n < 20000; ++n) {
        // Takes the element count from sizeof, so it works for real arrays only and not for
        // pointers.
        auto any = [&](const auto& arr) { return arr[rng() % (sizeof arr / sizeof arr[0])]; };
        DrawDesc ds = Desc(&dst, &src, any(modes));
        ds.clip = any(clips);
        ds.x = any(coords), ds.y = any(coords), ds.sx = any(coords), ds.sy = any(coords);
        ds.w = any(sizes), ds.h = any(sizes);
        ds.scaleX = any(scales), ds.scaleY = any(scales);
        ds.angle = any(angles);
        ds.key = rng() % 2 ? 97 : -1;
        ds.fill = rng() % 2 ? -1 : 3;
        ds.blend = 5;
        DrawImage(ds);
    }
    // The guards are looked at once, after all 20,000 draws, so a failure shows that something was
    // overwritten but not by which descriptor.
    for (int i = 0; i < kGuard; ++i) {
        ASSERT_EQ(dstBuf[i], 0xEE);
        ASSERT_EQ(dstBuf[kGuard + 200 + i], 0xEE);
    }
    // A source rectangle partly outside its picture is cut to the part inside it.
    std::memset(dst.pixels, 1, 200);
    DrawDesc ds = Desc(&dst, &src, DRAW_COPY);
    // The part inside keeps its place. Columns -2 and -1 do not exist, so source columns 0 and 1
    // land at 2 and 3, and only rows 6 and 7 are left, which fill destination rows 0 and 1.
    ds.sx = -2, ds.sy = 6, ds.w = 4, ds.h = 4;
    DrawImage(ds);
    EXPECT_EQ(Rows(dst)[0].substr(0, 5), "11551");
    EXPECT_EQ(Rows(dst)[1].substr(0, 5), "11551");
    EXPECT_EQ(Rows(dst)[2].substr(0, 5), "11111");
    FreeImage(&src);
}
