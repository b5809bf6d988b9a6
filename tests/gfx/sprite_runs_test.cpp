// Keyed copies from kept sheets (drawn from run lists) against the same copies from an identical
// sheet that is not kept (drawn the plain way): random rectangles, positions, clips, keys and fills
// must give the same bytes, and a freed, reloaded or moved sheet must never draw from old runs.
#include "gfx/sprite_runs.h"

#include <gtest/gtest.h>

#include <random>

#include "gfx/blend_tables.h"
#include "gfx/draw.h"
#include "gfx_fixtures.h"

using namespace gfxtest;

namespace {

// Key runs and opaque runs of every length from 1 to about 20, so each run-copy width is met.
void Paint(ImageRec& img, std::mt19937& rng, uint8_t key) {
    const int32_t n = img.pitch * img.height;
    for (int32_t i = 0; i < n;) {
        const int32_t len = 1 + static_cast<int32_t>(rng() % 20);
        const bool opaque = rng() % 2;
        for (int32_t k = 0; k < len && i < n; ++k, ++i)
            img.pixels[i] = opaque ? static_cast<uint8_t>(rng() % 256 == key ? key + 1 : rng() % 256) : key;
    }
}

ImageRec Copy(const ImageRec& img) {
    ImageRec c = MakeImage(img.pitch, img.height);
    std::memcpy(c.pixels, img.pixels, static_cast<size_t>(img.pitch) * img.height);
    return c;
}

DrawDesc Keyed(ImageRec* dst, ImageRec* src, int32_t sx, int32_t sy, int32_t w, int32_t h) {
    DrawDesc ds;
    std::memset(&ds, 0, sizeof ds);
    ds.dst = dst;
    ds.src = src;
    ds.mode = DRAW_COPY;
    ds.clip = RectRec{0, 0, dst->pitch, dst->height};
    ds.key = 97;
    ds.fill = -1;
    ds.sx = sx, ds.sy = sy, ds.w = w, ds.h = h;
    return ds;
}

bool Same(const ImageRec& a, const ImageRec& b) {
    return std::memcmp(a.pixels, b.pixels, static_cast<size_t>(a.pitch) * a.height) == 0;
}

TEST(SpriteRuns, RandomKeyedCopiesMatchThePlainDrawing) {
    std::mt19937 rng(17);
    ImageRec kept = MakeImage(120, 70);
    Paint(kept, rng, 97);
    ImageRec plain = Copy(kept);
    KeepSheetRuns(&kept);
    ImageRec a = MakeImage(64, 48), b = MakeImage(64, 48);
    for (int32_t i = 0; i < 64 * 48; ++i) a.pixels[i] = b.pixels[i] = static_cast<uint8_t>(rng());
    // A few rectangles drawn again and again, as sprite frames are, so most draws reuse their runs.
    struct R {
        int32_t sx, sy, w, h;
    };
    std::vector<R> rects;
    for (int k = 0; k < 40; ++k) {
        const int32_t w = 1 + static_cast<int32_t>(rng() % 90), h = 1 + static_cast<int32_t>(rng() % 50);
        rects.push_back(
            {static_cast<int32_t>(rng() % (121 - w)), static_cast<int32_t>(rng() % (71 - h)), w, h});
    }
    rects.push_back({0, 0, 120, 70});
    const int32_t keys[] = {97, 97, 97, 0, -1, 300};
    const int16_t fills[] = {-1, -1, 5, -2};
    for (int iter = 0; iter < 20000; ++iter) {
        const R& r = rects[rng() % rects.size()];
        DrawDesc ds = Keyed(&a, &kept, r.sx, r.sy, r.w, r.h);
        ds.x = static_cast<int32_t>(rng() % (64 + r.w + 8)) - r.w - 4;
        ds.y = static_cast<int32_t>(rng() % (48 + r.h + 8)) - r.h - 4;
        ds.key = keys[rng() % 6];
        ds.fill = fills[rng() % 4];
        switch (rng() % 4) {
            case 0:  // a clip inside the picture, possibly empty
                ds.clip.left = static_cast<int32_t>(rng() % 64),
                ds.clip.top = static_cast<int32_t>(rng() % 48);
                ds.clip.right = static_cast<int32_t>(rng() % 65),
                ds.clip.bottom = static_cast<int32_t>(rng() % 49);
                break;
            case 1:  // larger than the picture on every side
                ds.clip = RectRec{-10, -7, 80, 60};
                break;
            case 2:  // the play field's shape: narrower than the picture
                ds.clip = RectRec{8, 0, 56, 48};
                break;
            default:
                break;
        }
        DrawDesc other = ds;
        other.dst = &b;
        other.src = &plain;
        DrawImage(ds);
        DrawImage(other);
        ASSERT_TRUE(Same(a, b)) << "iteration " << iter << " rect " << r.sx << "," << r.sy << " " << r.w
                                << "x" << r.h << " at " << ds.x << "," << ds.y << " key " << ds.key
                                << " fill " << ds.fill;
    }
    FreeImage(&kept);
    FreeImage(&plain);
    FreeImage(&a);
    FreeImage(&b);
}

// Sprites as the game draws them (mode 272 at scale 1, key 97) through a table that gives back the
// source, keyed fills through any table, and mode 256 at scale 1: from a kept sheet (run lists) they
// must give the bytes the plain keyed copy gives, over each rectangle and clip below.
TEST(SpriteRuns, GameSpritesThroughTheIdentityTableDrawAsKeyedCopies) {
    std::mt19937 rng(29);
    ImageRec kept = MakeImage(96, 64);
    Paint(kept, rng, 97);
    ImageRec plain = Copy(kept);
    KeepSheetRuns(&kept);
    for (int s = 0; s < 256; ++s)
        for (int d = 0; d < 256; ++d) {
            BlendTables[10][s * 256 + d] = static_cast<uint8_t>(s);
            BlendTables[5][s * 256 + d] = static_cast<uint8_t>((s + d) / 2);
        }
    BlendTablesChanged();
    // As in the game's 100 % table, the key's row (a colour the palette repeats) maps elsewhere.
    for (int d = 0; d < 256; ++d) BlendTables[10][97 * 256 + d] = 3;
    BlendTablesChanged();
    ASSERT_TRUE(BlendTableIsIdentity(10, 97));
    ASSERT_FALSE(BlendTableIsIdentity(10));
    ASSERT_FALSE(BlendTableIsIdentity(10, 0));
    ASSERT_FALSE(BlendTableIsIdentity(5, 97));
    struct Sprite {
        int32_t sx, sy, w, h;
    } const sprites[] = {{0, 0, 16, 16}, {16, 0, 32, 32}, {3, 5, 1, 1}, {40, 20, 56, 44}, {0, 0, 96, 64}};
    struct Place {
        const char* what;
        int32_t dx, dy;  // from the picture's centre
        RectRec clip;
    } const places[] = {
        {"inside", 0, 0, {0, 0, 80, 60}},
        {"cut left and top", -70, -50, {0, 0, 80, 60}},
        {"cut right and bottom", 60, 40, {0, 0, 80, 60}},
        {"field clip", -45, 0, {10, 0, 70, 60}},
        {"clip beyond the picture", 30, -35, {-10, -10, 100, 80}},
        {"empty clip", 0, 0, {30, 30, 30, 40}},
        {"wholly outside", 200, 0, {0, 0, 80, 60}},
    };
    struct Mode {
        const char* what;
        int16_t mode;
        int32_t blend;
        int16_t fill;
    } const modes[] = {
        {"272 through the identity table", DRAW_SCALE_BLEND, 10, -1},
        {"272 keyed fill through a mixing table", DRAW_SCALE_BLEND, 5, 7},
        {"272 keyed fill through the identity table", DRAW_SCALE_BLEND, 10, 200},
        {"256", DRAW_SCALE, 0, -1},
        {"256 keyed fill", DRAW_SCALE, 0, 3},
    };
    ImageRec a = MakeImage(80, 60), b = MakeImage(80, 60);
    for (const Sprite& sp : sprites)
        for (const Place& pl : places)
            for (const Mode& m : modes) {
                for (int32_t i = 0; i < 80 * 60; ++i) a.pixels[i] = b.pixels[i] = static_cast<uint8_t>(i * 7);
                DrawDesc ds = Keyed(&a, &kept, sp.sx, sp.sy, sp.w, sp.h);
                ds.x = 40 - sp.w / 2 + pl.dx, ds.y = 30 - sp.h / 2 + pl.dy;
                ds.clip = pl.clip;
                ds.mode = m.mode, ds.blend = m.blend, ds.fill = m.fill;
                ds.scaleX = ds.scaleY = 1.0;
                DrawDesc copy = ds;
                copy.dst = &b, copy.src = &plain, copy.mode = DRAW_COPY;
                DrawImage(ds);
                DrawImage(copy);
                EXPECT_TRUE(Same(a, b)) << m.what << ", " << sp.w << "x" << sp.h << " at " << sp.sx << ","
                                        << sp.sy << ", " << pl.what;
            }
    // A table that stops being the identity is blended through again once its writer says so.
    for (int d = 0; d < 256; ++d) BlendTables[10][200 * 256 + d] = 1;
    BlendTablesChanged();
    EXPECT_FALSE(BlendTableIsIdentity(10, 97));
    std::memset(kept.pixels, 200, 4);
    std::memset(a.pixels, 9, 80 * 60);
    DrawDesc ds = Keyed(&a, &kept, 0, 0, 4, 1);
    ds.mode = DRAW_SCALE_BLEND, ds.blend = 10, ds.scaleX = ds.scaleY = 1.0;
    ForgetSheetRuns(&kept);
    KeepSheetRuns(&kept);
    DrawImage(ds);
    EXPECT_EQ(a.pixels[0], 1);
    EXPECT_EQ(a.pixels[3], 1);
    std::memset(BlendTables, 0, sizeof BlendTables);
    BlendTablesChanged();
    FreeImage(&kept);
    FreeImage(&plain);
    FreeImage(&a);
    FreeImage(&b);
}

// The same record freed and filled again (as LoadBMP does) must show its new pixels, whether or not
// it is kept again, and so must a kept record whose pixels were swapped without FreeImage.
TEST(SpriteRuns, ReplacedSheetsNeverDrawFromOldRuns) {
    std::mt19937 rng(5);
    ImageRec sheet = MakeImage(40, 30);
    Paint(sheet, rng, 97);
    KeepSheetRuns(&sheet);
    ImageRec a = MakeImage(40, 30), b = MakeImage(40, 30);
    auto check = [&](ImageRec& plainSource) {
        std::memset(a.pixels, 1, 40 * 30);
        std::memset(b.pixels, 1, 40 * 30);
        DrawDesc ds = Keyed(&a, &sheet, 3, 2, 30, 25);
        ds.x = -4, ds.y = 6;
        DrawImage(ds);
        ds.dst = &b, ds.src = &plainSource;
        DrawImage(ds);
        return Same(a, b);
    };
    ImageRec first = Copy(sheet);
    EXPECT_TRUE(check(first));

    for (bool keepAgain : {true, false}) {
        FreeImage(&sheet);
        sheet = MakeImage(40, 30);
        Paint(sheet, rng, 97);
        if (keepAgain) KeepSheetRuns(&sheet);
        ImageRec now = Copy(sheet);
        EXPECT_TRUE(check(now)) << "kept again: " << keepAgain;
        FreeImage(&now);
    }

    KeepSheetRuns(&sheet);
    EXPECT_TRUE(check(sheet));  // builds the runs
    ImageRec swapped = MakeImage(40, 30);
    Paint(swapped, rng, 97);
    std::swap(sheet.pixels, swapped.pixels);
    ImageRec now = Copy(sheet);
    EXPECT_TRUE(check(now));
    std::swap(sheet.pixels, swapped.pixels);

    for (ImageRec* img : {&sheet, &a, &b, &first, &swapped, &now}) FreeImage(img);
}

// More runs than the pools hold: the sprite is still drawn, the plain way.
TEST(SpriteRuns, RectanglesBeyondThePoolsAreDrawnPlainly) {
    ImageRec sheet = MakeImage(1100, 1000);
    for (int32_t i = 0; i < 1100 * 1000; ++i) sheet.pixels[i] = (i + i / 1100) % 2 ? 97 : 7;
    ImageRec plain = Copy(sheet);
    KeepSheetRuns(&sheet);
    ImageRec a = MakeImage(64, 48, 3), b = MakeImage(64, 48, 3);
    DrawDesc ds = Keyed(&a, &sheet, 0, 0, 1100, 1000);
    ds.x = -500, ds.y = -500;
    DrawImage(ds);
    ds.dst = &b, ds.src = &plain;
    DrawImage(ds);
    EXPECT_TRUE(Same(a, b));
    EXPECT_EQ(At(a, 0, 0), 7);
    for (ImageRec* img : {&sheet, &plain, &a, &b}) FreeImage(img);
}

}  // namespace
