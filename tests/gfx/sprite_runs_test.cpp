// Keyed copies from kept sheets (drawn from run lists) against the same copies from an identical
// sheet that is not kept (drawn the plain way): random rectangles, positions, clips, keys and fills
// must give the same bytes, and a freed, reloaded or moved sheet must never draw from old runs.
#include "gfx/sprite_runs.h"

#include <gtest/gtest.h>

#include <random>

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
