// Drawing speed against SDL2's own blitters and SDL2_gfx on the same pictures, each peer in its
// fastest form for the same work: the full-screen copy against memcpy; keyed sprites (ours from run
// lists) against SDL's 8-bit keyed blit, plain and run-length encoded; blended sprites against SDL's
// per-pixel-alpha blit, plain and run-length encoded; scale 2 against SDL_SoftStretch into a keyed
// 8-bit surface plus its blit; 45 degree rotation against rotozoomSurface plus a keyed blit. Sprites
// as the game draws them (mode 272 at scale 1 through the 100 % table, key 97, as object_draw fills
// the descriptor) race SDL's run-length keyed blit, and the blended sprites also race the plainest
// correct 8-bit table loop. Before
// timing, both sides draw the same scene and the pictures are compared. Ratios are printed at the
// end ("ours / peer"); run with --benchmark_repetitions to compare medians.
#include <SDL.h>
#ifdef ZELVANE_HAVE_SDL2_GFX
#include <SDL2_rotozoom.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "base/trig.h"
#include "draw_bench_ratios.h"
#include "gfx/blend_tables.h"
#include "gfx/draw.h"
#include "gfx/sprite_runs.h"

namespace {

constexpr int kW = 320, kH = 240, kSprite = 32;
// Blend slot whose entries are the source index (100 % source): a blended draw through it is the
// keyed copy that SDL's rotation peer makes.
constexpr int kOpaqueTable = 10;

struct Scene {
    ImageRec frame{}, screen{}, sheet{};
    SDL_Surface* frameSurface = nullptr;    // 8-bit, shares nothing with ours
    SDL_Surface* screenSurface = nullptr;   // full-screen source
    SDL_Surface* spriteSurface = nullptr;   // 8-bit sprite with colour key 97
    SDL_Surface* spriteRle = nullptr;       // the same with SDL's run-length acceleration
    SDL_Surface* frame32 = nullptr;         // for SDL's alpha blend
    SDL_Surface* spriteAlpha = nullptr;     // 32-bit, alpha 128 in every pixel but the key's (0)
    SDL_Surface* spriteAlphaRle = nullptr;  // the same with SDL's run-length acceleration
    SDL_Surface* stretched = nullptr;       // 8-bit, twice the sprite, keyed
    std::vector<std::pair<int, int>> positions;

    Scene() {
        std::mt19937 rng(42);
        frame = Make(kW, kH);
        screen = Make(kW, kH);
        sheet = Make(kSprite, kSprite);
        for (int i = 0; i < kW * kH; ++i) screen.pixels[i] = static_cast<uint8_t>(rng());
        // A round sprite: index 97 outside the circle, as the game's art is keyed.
        for (int y = 0; y < kSprite; ++y)
            for (int x = 0; x < kSprite; ++x) {
                const int dx = x - 16, dy = y - 16;
                sheet.pixels[y * kSprite + x] =
                    dx * dx + dy * dy < 225 ? static_cast<uint8_t>(1 + (x ^ y)) : 97;
            }
        KeepSheetRuns(&sheet);  // as the game keeps its loaded sheets
        for (int i = 0; i < 1000; ++i)
            positions.push_back({static_cast<int>(rng() % (kW + kSprite)) - kSprite / 2,
                                 static_cast<int>(rng() % (kH + kSprite)) - kSprite / 2});
        frameSurface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 8, SDL_PIXELFORMAT_INDEX8);
        screenSurface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 8, SDL_PIXELFORMAT_INDEX8);
        spriteSurface = SDL_CreateRGBSurfaceWithFormat(0, kSprite, kSprite, 8, SDL_PIXELFORMAT_INDEX8);
        SDL_Color colours[256];
        for (int i = 0; i < 256; ++i)
            colours[i] = SDL_Color{uint8_t(i), uint8_t(i), uint8_t(i), 255};  // grey: index = level
        for (SDL_Surface* s : {frameSurface, screenSurface, spriteSurface})
            SDL_SetPaletteColors(s->format->palette, colours, 0, 256);
        for (int y = 0; y < kH; ++y)
            std::memcpy(static_cast<uint8_t*>(screenSurface->pixels) + y * screenSurface->pitch,
                        screen.pixels + y * kW, kW);
        for (int y = 0; y < kSprite; ++y)
            std::memcpy(static_cast<uint8_t*>(spriteSurface->pixels) + y * spriteSurface->pitch,
                        sheet.pixels + y * kSprite, kSprite);
        SDL_SetColorKey(spriteSurface, SDL_TRUE, 97);
        spriteRle = SDL_ConvertSurface(spriteSurface, spriteSurface->format, 0);
        SDL_SetColorKey(spriteRle, SDL_TRUE, 97);
        SDL_SetSurfaceRLE(spriteRle, 1);
        frame32 = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        // The 50 % blend as SDL does it fastest: the alpha in the pixels, no surface modulation.
        spriteAlpha = SDL_CreateRGBSurfaceWithFormat(0, kSprite, kSprite, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < kSprite; ++y)
            for (int x = 0; x < kSprite; ++x) {
                const uint32_t v = sheet.pixels[y * kSprite + x];
                const uint32_t argb = v == 97 ? 0u : (128u << 24 | v << 16 | v << 8 | v);
                std::memcpy(static_cast<uint8_t*>(spriteAlpha->pixels) + y * spriteAlpha->pitch + 4 * x,
                            &argb, 4);
            }
        SDL_SetSurfaceBlendMode(spriteAlpha, SDL_BLENDMODE_BLEND);
        spriteAlphaRle = SDL_ConvertSurface(spriteAlpha, spriteAlpha->format, 0);
        SDL_SetSurfaceBlendMode(spriteAlphaRle, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceRLE(spriteAlphaRle, 1);
        stretched = SDL_CreateRGBSurfaceWithFormat(0, 2 * kSprite, 2 * kSprite, 8, SDL_PIXELFORMAT_INDEX8);
        SDL_SetPaletteColors(stretched->format->palette, colours, 0, 256);
        SDL_SetColorKey(stretched, SDL_TRUE, 97);
        for (int t = 0; t < kBlendSlots; ++t)
            for (int s = 0; s < 256; ++s)
                for (int d = 0; d < 256; ++d)
                    BlendTables[t][s * 256 + d] = static_cast<uint8_t>(t == kOpaqueTable ? s : (s + d) / 2);
        BlendTablesChanged();
        BuildTrigTables();
    }
    static ImageRec Make(int w, int h) {
        ImageRec img{};
        img.pixels = new uint8_t[w * h]();
        img.pitch = w;
        img.height = h;
        return img;
    }
    DrawDesc Sprite(int16_t mode) const {
        DrawDesc ds;
        std::memset(&ds, 0, sizeof ds);
        ds.dst = const_cast<ImageRec*>(&frame);
        ds.src = const_cast<ImageRec*>(&sheet);
        ds.w = ds.h = kSprite;
        ds.clip = RectRec{0, 0, kW, kH};
        ds.key = 97;
        ds.fill = -1;
        ds.mode = mode;
        ds.blend = 5;
        ds.scaleX = ds.scaleY = 1.0;
        return ds;
    }
};

Scene& S() {
    static Scene scene;
    return scene;
}

void CopyFullScreen_Ours(benchmark::State& st) {
    DrawDesc ds = S().Sprite(DRAW_COPY);
    ds.src = &S().screen;
    ds.w = kW, ds.h = kH, ds.key = -1;
    for (auto _ : st) {
        DrawImage(ds);
        benchmark::ClobberMemory();
    }
}
void CopyFullScreen_Memcpy(benchmark::State& st) {
    for (auto _ : st) {
        std::memcpy(S().frame.pixels, S().screen.pixels, kW * kH);
        benchmark::ClobberMemory();
    }
}

void KeyedSprites_Ours(benchmark::State& st) {
    DrawDesc ds = S().Sprite(DRAW_COPY);
    for (auto _ : st)
        for (const auto& [x, y] : S().positions) {
            ds.x = x, ds.y = y;
            DrawImage(ds);
        }
}
void KeyedSprites_SDL_BlitSurface(benchmark::State& st) {
    for (auto _ : st)
        for (const auto& [x, y] : S().positions) {
            SDL_Rect r{x, y, kSprite, kSprite};
            if (SDL_BlitSurface(S().spriteSurface, nullptr, S().frameSurface, &r) < 0)
                st.SkipWithError(SDL_GetError());
        }
}

// SDL's fastest keyed blit: the sprite encoded once as runs (SDL_RLEACCEL), 8-bit to 8-bit.
void KeyedSprites_SDL_BlitSurfaceRLE(benchmark::State& st) {
    for (auto _ : st)
        for (const auto& [x, y] : S().positions) {
            SDL_Rect r{x, y, kSprite, kSprite};
            if (SDL_BlitSurface(S().spriteRle, nullptr, S().frameSurface, &r) < 0)
                st.SkipWithError(SDL_GetError());
        }
}

// The keyed work is the same on both sides, so the pictures must be too: all 1000 sprites over a
// cleared frame, ours against SDL's run-length blit.
bool KeyedPicturesAgree() {
    Scene& sc = S();
    std::memset(sc.frame.pixels, 0, kW * kH);
    SDL_FillRect(sc.frameSurface, nullptr, 0);
    DrawDesc ds = sc.Sprite(DRAW_COPY);
    for (const auto& [x, y] : sc.positions) {
        ds.x = x, ds.y = y;
        DrawImage(ds);
        SDL_Rect r{x, y, kSprite, kSprite};
        SDL_BlitSurface(sc.spriteRle, nullptr, sc.frameSurface, &r);
    }
    for (int y = 0; y < kH; ++y)
        if (std::memcmp(sc.frame.pixels + y * kW,
                        static_cast<const uint8_t*>(sc.frameSurface->pixels) + y * sc.frameSurface->pitch,
                        kW) != 0)
            return false;
    return true;
}

// What object_draw hands DrawImage for an opaque unscaled sprite.
DrawDesc GameSprite() {
    DrawDesc ds = S().Sprite(DRAW_SCALE_BLEND);
    ds.blend = kOpaqueTable;
    return ds;
}

void GameSprites_Ours(benchmark::State& st) {
    DrawDesc ds = GameSprite();
    for (auto _ : st)
        for (const auto& [x, y] : S().positions) {
            ds.x = x, ds.y = y;
            DrawImage(ds);
        }
}

bool FramesMatchSurface() {
    const Scene& sc = S();
    for (int y = 0; y < kH; ++y)
        if (std::memcmp(sc.frame.pixels + y * kW,
                        static_cast<const uint8_t*>(sc.frameSurface->pixels) + y * sc.frameSurface->pitch,
                        kW) != 0)
            return false;
    return true;
}

bool GamePicturesAgree() {
    Scene& sc = S();
    std::memset(sc.frame.pixels, 0, kW * kH);
    SDL_FillRect(sc.frameSurface, nullptr, 0);
    DrawDesc ds = GameSprite();
    for (const auto& [x, y] : sc.positions) {
        ds.x = x, ds.y = y;
        DrawImage(ds);
        SDL_Rect r{x, y, kSprite, kSprite};
        SDL_BlitSurface(sc.spriteRle, nullptr, sc.frameSurface, &r);
    }
    return FramesMatchSurface();
}

// The plainest correct 8-bit table blend: clip, then one lookup per non-key pixel.
void PlainTableBlend(uint8_t* frame, const uint8_t* sheet, int x, int y, const uint8_t* T) {
    const int x0 = std::max(x, 0), x1 = std::min(x + kSprite, kW);
    const int y0 = std::max(y, 0), y1 = std::min(y + kSprite, kH);
    for (int j = y0; j < y1; ++j)
        for (int i = x0; i < x1; ++i) {
            const uint8_t s = sheet[(j - y) * kSprite + (i - x)];
            if (s != 97) frame[j * kW + i] = T[s << 8 | frame[j * kW + i]];
        }
}

void BlendedSprites_PlainTableLoop(benchmark::State& st) {
    const Scene& sc = S();
    for (auto _ : st) {
        for (const auto& [x, y] : sc.positions)
            PlainTableBlend(sc.frame.pixels, sc.sheet.pixels, x, y, BlendTables[5]);
        benchmark::ClobberMemory();
    }
}

bool PlainBlendAgrees() {
    Scene& sc = S();
    std::vector<uint8_t> ours(kW * kH);
    std::memset(sc.frame.pixels, 0, kW * kH);
    DrawDesc ds = sc.Sprite(DRAW_BLEND);
    for (const auto& [x, y] : sc.positions) {
        ds.x = x, ds.y = y;
        DrawImage(ds);
    }
    std::memcpy(ours.data(), sc.frame.pixels, kW * kH);
    std::memset(sc.frame.pixels, 0, kW * kH);
    for (const auto& [x, y] : sc.positions)
        PlainTableBlend(sc.frame.pixels, sc.sheet.pixels, x, y, BlendTables[5]);
    return std::memcmp(ours.data(), sc.frame.pixels, kW * kH) == 0;
}

void BlendedSprites_Ours(benchmark::State& st) {
    DrawDesc ds = S().Sprite(DRAW_BLEND);
    for (auto _ : st)
        for (const auto& [x, y] : S().positions) {
            ds.x = x, ds.y = y;
            DrawImage(ds);
        }
}
void BlendSdl(benchmark::State& st, SDL_Surface* sprite) {
    for (auto _ : st)
        for (const auto& [x, y] : S().positions) {
            SDL_Rect r{x, y, kSprite, kSprite};
            if (SDL_BlitSurface(sprite, nullptr, S().frame32, &r) < 0) st.SkipWithError(SDL_GetError());
        }
}
// SDL's per-pixel-alpha blit, 32-bit to 32-bit: SDL blends no 8-bit destination.
void BlendedSprites_SDL_PixelAlpha(benchmark::State& st) {
    BlendSdl(st, S().spriteAlpha);
}
void BlendedSprites_SDL_PixelAlphaRLE(benchmark::State& st) {
    BlendSdl(st, S().spriteAlphaRle);
}

// Our table mixes the grey levels half and half ((s + d) / 2), SDL mixes the colours with alpha
// 128: after all 1000 sprites over a black frame, every pixel's level must agree within 2 (one
// rounding step per layer, halved by each later layer) and SDL's colours must stay grey.
bool BlendedPicturesAgree(SDL_Surface* sprite) {
    Scene& sc = S();
    std::memset(sc.frame.pixels, 0, kW * kH);
    SDL_FillRect(sc.frame32, nullptr, SDL_MapRGB(sc.frame32->format, 0, 0, 0));
    DrawDesc ds = sc.Sprite(DRAW_BLEND);
    for (const auto& [x, y] : sc.positions) {
        ds.x = x, ds.y = y;
        DrawImage(ds);
        SDL_Rect r{x, y, kSprite, kSprite};
        SDL_BlitSurface(sprite, nullptr, sc.frame32, &r);
    }
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint32_t p;
            std::memcpy(&p, static_cast<const uint8_t*>(sc.frame32->pixels) + y * sc.frame32->pitch + 4 * x,
                        4);
            const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
            if (r != g || g != b || std::abs(r - sc.frame.pixels[y * kW + x]) > 2) return false;
        }
    return true;
}

void Scale2Sprites_Ours(benchmark::State& st) {
    DrawDesc ds = S().Sprite(DRAW_SCALE);
    ds.scaleX = ds.scaleY = 2.0;
    for (auto _ : st)
        for (int i = 0; i < 250; ++i) {
            ds.x = S().positions[i].first - 16, ds.y = S().positions[i].second - 16;
            DrawImage(ds);
        }
}
// SDL scales no keyed 8-bit surface in one blit ("Blit combination not supported"), so its peer
// stretches the 8-bit sprite (SDL_SoftStretch, nearest) into a keyed 8-bit surface made once, then
// blits that keyed. Run-length encoding would have to be redone after every stretch.
void StretchAndBlit(int i) {
    SDL_SoftStretch(S().spriteSurface, nullptr, S().stretched, nullptr);
    SDL_Rect r{S().positions[i].first - 16, S().positions[i].second - 16, 2 * kSprite, 2 * kSprite};
    SDL_BlitSurface(S().stretched, nullptr, S().frameSurface, &r);
}
void Scale2Sprites_SDL_SoftStretch8Key(benchmark::State& st) {
    for (auto _ : st)
        for (int i = 0; i < 250; ++i) StretchAndBlit(i);
}

bool ScaledPicturesAgree() {
    Scene& sc = S();
    std::memset(sc.frame.pixels, 0, kW * kH);
    SDL_FillRect(sc.frameSurface, nullptr, 0);
    DrawDesc ds = sc.Sprite(DRAW_SCALE);
    ds.scaleX = ds.scaleY = 2.0;
    for (int i = 0; i < 250; ++i) {
        ds.x = sc.positions[i].first - 16, ds.y = sc.positions[i].second - 16;
        // Cut on the left or top by an odd count, ours starts from the source pixel the drawing rules
        // round to, half a pixel away from the one a cut of the whole picture shows.
        if ((ds.x < 0 && ds.x % 2) || (ds.y < 0 && ds.y % 2)) continue;
        DrawImage(ds);
        StretchAndBlit(i);
    }
    return FramesMatchSurface();
}

// Ours always blends; through the table of source indexes it draws what a keyed copy draws.
void Rotate45Sprites_Ours(benchmark::State& st) {
    DrawDesc ds = S().Sprite(DRAW_ROTATE);
    ds.angle = 45;
    ds.blend = kOpaqueTable;
    for (auto _ : st)
        for (int i = 0; i < 250; ++i) {
            ds.x = S().positions[i].first, ds.y = S().positions[i].second;
            DrawImage(ds);
        }
}
#ifdef ZELVANE_HAVE_SDL2_GFX
// rotozoomSurface makes a new 8-bit surface per call (nearest sampling); it is then blitted keyed,
// centred on the sprite's place as ours is.
void RotateAndBlit(int i, double angle) {
    SDL_Surface* r = rotozoomSurface(S().spriteSurface, angle, 1.0, SMOOTHING_OFF);
    SDL_SetColorKey(r, SDL_TRUE, 97);
    SDL_Rect at{S().positions[i].first - (r->w - kSprite) / 2, S().positions[i].second - (r->h - kSprite) / 2,
                r->w, r->h};
    SDL_BlitSurface(r, nullptr, S().frameSurface, &at);
    SDL_FreeSurface(r);
}
void Rotate45Sprites_SDL2_gfx_rotozoom8Key(benchmark::State& st) {
    for (auto _ : st)
        for (int i = 0; i < 250; ++i) RotateAndBlit(i, 45.0);
}
BENCHMARK(Rotate45Sprites_SDL2_gfx_rotozoom8Key);

// The two rotations sample alike at 45 degrees (not at every angle: rotozoomSurface turns right
// angles its own way), so the pictures must be equal there.
bool RotatedPicturesAgree() {
    Scene& sc = S();
    std::memset(sc.frame.pixels, 0, kW * kH);
    SDL_FillRect(sc.frameSurface, nullptr, 0);
    DrawDesc ds = sc.Sprite(DRAW_ROTATE);
    ds.angle = 45;
    ds.blend = kOpaqueTable;
    for (int i = 0; i < 250; ++i) {
        ds.x = sc.positions[i].first, ds.y = sc.positions[i].second;
        DrawImage(ds);
        RotateAndBlit(i, 45.0);
    }
    return FramesMatchSurface();
}

// The golden replay's sprites as object_draw hands them to DrawImage, counted with a counting build
// over its 4425 frames: 77,858 sprites and 10,862 shadows, 20 draws a frame. The rows below are
// 98 % of them; left out are the flash silhouettes (1,004), the scaled and rotated additive
// sprites (456) and the shadows at angles other than 0 (500). Rotated sprites turn through every
// angle in the replay; here they step by 6 degrees.
struct GoldenMixRow {
    int16_t mode;
    int32_t blend;  // 10: 100 % (the identity), 11: add, 6: 60 %, 5: 50 %
    int16_t fill;   // 0: the shadow, blended through its table
    double scale;
    int32_t w, h;
    int32_t count;  // draws over the whole replay
};
constexpr GoldenMixRow kGoldenMix[] = {
    {DRAW_SCALE_BLEND, 10, -1, 1.0, 12, 12, 28160}, {DRAW_SCALE_BLEND, 10, -1, 1.0, 24, 24, 7902},
    {DRAW_SCALE_BLEND, 10, -1, 1.0, 8, 8, 4483},    {DRAW_SCALE_BLEND, 10, -1, 1.0, 10, 10, 2657},
    {DRAW_SCALE_BLEND, 10, -1, 1.0, 32, 32, 1194},  {DRAW_SCALE_BLEND, 10, -1, 1.0, 96, 64, 821},
    {DRAW_SCALE_BLEND, 10, -1, 1.0, 16, 16, 236},   {DRAW_SCALE_BLEND, 10, -1, 1.0, 6, 12, 127},
    {DRAW_SCALE_BLEND, 10, -1, 1.0, 160, 24, 90},   {DRAW_SCALE_BLEND, 10, -1, 1.0, 64, 48, 70},
    {DRAW_SCALE_BLEND, 11, -1, 1.0, 6, 14, 16183},  {DRAW_SCALE_BLEND, 11, -1, 1.0, 8, 8, 3162},
    {DRAW_SCALE_BLEND, 11, -1, 1.0, 32, 32, 1577},  {DRAW_SCALE_BLEND, 6, -1, 1.0, 96, 64, 1449},
    {DRAW_SCALE_BLEND, 5, -1, 1.0, 24, 24, 459},    {DRAW_ROTATE, 10, -1, 1.0, 6, 12, 4611},
    {DRAW_ROTATE, 10, -1, 1.0, 20, 20, 2012},       {DRAW_ROTATE, 10, -1, 1.0, 16, 17, 647},
    {DRAW_ROTATE, 10, -1, 1.0, 32, 32, 500},        {DRAW_ROTATE, 5, 0, 0.2, 24, 24, 8043},
    {DRAW_ROTATE, 5, 0, 0.2, 96, 64, 1518},         {DRAW_ROTATE, 5, 0, 0.2, 32, 32, 683},
    {DRAW_ROTATE, 5, 0, 0.2, 64, 48, 118},
};
constexpr int kGoldenFrames = 4425;
// One iteration draws what 100 frames of the replay draw.
constexpr int kMixFrames = 100;
constexpr RectRec kField{40, 0, 280, 240};

enum class MixPeer { kKeyed8, kAdd32, kAlpha32, kRotozoom8, kShadow32 };

MixPeer PeerOf(const GoldenMixRow& r) {
    if (r.fill == 0) return MixPeer::kShadow32;
    if (r.mode == DRAW_ROTATE) return MixPeer::kRotozoom8;
    if (r.blend == 10) return MixPeer::kKeyed8;
    return r.blend == 11 ? MixPeer::kAdd32 : MixPeer::kAlpha32;
}

// SDL's side of one row, each in its fastest form: 8-bit keyed run-length blits for the opaque
// sprites; 32-bit per-pixel alpha for the blends (add, 60 %, 50 %: SDL blends no 8-bit target);
// rotozoomSurface and a keyed blit for the rotated ones; and for the shadows, whose scale a stage
// keeps, the silhouette made once at that scale (as our run lists are made once), then blended.
struct MixSprite {
    int32_t sx = 0, sy = 0;  // in our sheet
    SDL_Surface* keyed = nullptr;
    SDL_Surface* blended = nullptr;
    int count = 0;
};

struct MixScene {
    ImageRec frame{}, sheet{};
    SDL_Surface* frame8 = nullptr;
    SDL_Surface* frame32 = nullptr;
    std::vector<MixSprite> sprites;
    std::vector<std::pair<int, int>> positions;

    MixScene() {
        S();  // its tables and the trigonometry first: the two below are this scene's own
        std::mt19937 rng(7);
        frame = Scene::Make(kW, kH);
        int sheetH = 0;
        for (const GoldenMixRow& r : kGoldenMix) sheetH += r.h;
        sheet = Scene::Make(160, sheetH);
        SDL_Color grey[256];
        for (int i = 0; i < 256; ++i) grey[i] = SDL_Color{uint8_t(i), uint8_t(i), uint8_t(i), 255};
        frame8 = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 8, SDL_PIXELFORMAT_INDEX8);
        SDL_SetPaletteColors(frame8->format->palette, grey, 0, 256);
        frame32 = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        const SDL_Rect field{kField.left, kField.top, kField.right - kField.left, kField.bottom - kField.top};
        SDL_SetClipRect(frame8, &field);
        SDL_SetClipRect(frame32, &field);
        int top = 0;
        for (const GoldenMixRow& r : kGoldenMix) {
            MixSprite m;
            m.sy = top;
            m.count = (r.count * kMixFrames + kGoldenFrames / 2) / kGoldenFrames;
            // An ellipse filling the rectangle, index 97 outside it.
            for (int y = 0; y < r.h; ++y)
                for (int x = 0; x < r.w; ++x) {
                    const double dx = (x + 0.5) / r.w - 0.5, dy = (y + 0.5) / r.h - 0.5;
                    sheet.pixels[(top + y) * 160 + x] =
                        dx * dx + dy * dy < 0.25 ? static_cast<uint8_t>(1 + ((x ^ y) & 31) * 3) : 97;
                }
            m.keyed = SDL_CreateRGBSurfaceWithFormat(0, r.w, r.h, 8, SDL_PIXELFORMAT_INDEX8);
            SDL_SetPaletteColors(m.keyed->format->palette, grey, 0, 256);
            for (int y = 0; y < r.h; ++y)
                std::memcpy(static_cast<uint8_t*>(m.keyed->pixels) + y * m.keyed->pitch,
                            sheet.pixels + (top + y) * 160, r.w);
            SDL_SetColorKey(m.keyed, SDL_TRUE, 97);
            const MixPeer peer = PeerOf(r);
            if (peer == MixPeer::kKeyed8) SDL_SetSurfaceRLE(m.keyed, 1);
            if (peer == MixPeer::kAdd32 || peer == MixPeer::kAlpha32 || peer == MixPeer::kShadow32) {
                // The shadow samples the sprite every 1/scale pixels from its top-left, as ours does.
                const int step = peer == MixPeer::kShadow32 ? static_cast<int>(1.0 / r.scale + 0.5) : 1;
                const int bw = (r.w + step - 1) / step, bh = (r.h + step - 1) / step;
                const uint32_t alpha = r.blend == 11 ? 255u : r.blend == 6 ? 153u : 128u;
                m.blended = SDL_CreateRGBSurfaceWithFormat(0, bw, bh, 32, SDL_PIXELFORMAT_ARGB8888);
                for (int y = 0; y < bh; ++y)
                    for (int x = 0; x < bw; ++x) {
                        const uint32_t v = sheet.pixels[(top + y * step) * 160 + x * step];
                        const uint32_t level = peer == MixPeer::kShadow32 ? 0u : v;
                        const uint32_t argb = v == 97 ? 0u : (alpha << 24 | level << 16 | level << 8 | level);
                        std::memcpy(static_cast<uint8_t*>(m.blended->pixels) + y * m.blended->pitch + 4 * x,
                                    &argb, 4);
                    }
                SDL_SetSurfaceBlendMode(m.blended, r.blend == 11 ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
                SDL_SetSurfaceRLE(m.blended, 1);
            }
            sprites.push_back(m);
            top += r.h;
        }
        KeepSheetRuns(&sheet);
        // Add and 60 % in grey levels, as SDL mixes them.
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d) {
                BlendTables[11][s * 256 + d] = static_cast<uint8_t>(std::min(255, s + d));
                BlendTables[6][s * 256 + d] = static_cast<uint8_t>((6 * s + 4 * d + 5) / 10);
            }
        BlendTablesChanged();
        for (int i = 0; i < 4096; ++i)
            positions.push_back({static_cast<int>(rng() % 260) + 20, static_cast<int>(rng() % 260) - 10});
    }
};

MixScene& Mix() {
    static MixScene scene;
    return scene;
}

// As object_draw fills it, centred on the place: cleared but for the text, which only DrawString reads.
DrawDesc MixDesc(const GoldenMixRow& r, const MixSprite& m, int x, int y, int angle) {
    DrawDesc ds;
    unsigned char* at = reinterpret_cast<unsigned char*>(&ds);
    std::memset(at, 0, offsetof(DrawDesc, text));
    std::memset(at + offsetof(DrawDesc, parts), 0, sizeof(DrawDesc) - offsetof(DrawDesc, parts));
    ds.dst = &Mix().frame;
    ds.src = &Mix().sheet;
    ds.sx = m.sx;
    ds.sy = m.sy;
    ds.w = r.w;
    ds.h = r.h;
    ds.clip = kField;
    ds.key = 97;
    ds.x = x - r.w / 2;
    ds.y = y - r.h / 2;
    ds.fill = r.fill;
    ds.blend = r.blend;
    ds.scaleX = ds.scaleY = r.scale;
    ds.mode = r.mode;
    ds.angle = r.mode == DRAW_ROTATE && r.fill != 0 ? angle : 0;
    return ds;
}

void MixSdl(const GoldenMixRow& r, const MixSprite& m, int x, int y, int angle) {
    MixScene& sc = Mix();
    SDL_Rect at{x - r.w / 2, y - r.h / 2, r.w, r.h};
    switch (PeerOf(r)) {
        case MixPeer::kKeyed8:
            SDL_BlitSurface(m.keyed, nullptr, sc.frame8, &at);
            break;
        case MixPeer::kAdd32:
        case MixPeer::kAlpha32:
        case MixPeer::kShadow32:
            SDL_BlitSurface(m.blended, nullptr, sc.frame32, &at);
            break;
        case MixPeer::kRotozoom8: {
            SDL_Surface* turned = rotozoomSurface(m.keyed, angle, 1.0, SMOOTHING_OFF);
            SDL_SetColorKey(turned, SDL_TRUE, 97);
            SDL_Rect c{at.x - (turned->w - r.w) / 2, at.y - (turned->h - r.h) / 2, turned->w, turned->h};
            SDL_BlitSurface(turned, nullptr, sc.frame8, &c);
            SDL_FreeSurface(turned);
            break;
        }
    }
}

// Every row's draws of 100 frames, in table order, each at its own place; `only` keeps one peer's.
template <typename Draw>
void ForEachMixDraw(Draw draw, int only = -1) {
    const MixScene& sc = Mix();
    size_t p = 0;
    int angle = 0;
    for (size_t i = 0; i < std::size(kGoldenMix); ++i) {
        if (only >= 0 && static_cast<int>(PeerOf(kGoldenMix[i])) != only) continue;
        for (int n = 0; n < sc.sprites[i].count; ++n) {
            const auto& [x, y] = sc.positions[p++ % sc.positions.size()];
            angle = angle % 354 + 6;
            draw(kGoldenMix[i], sc.sprites[i], x, y, angle);
        }
    }
}

// Argument -1: the whole mix; 0..4: one peer's rows alone (opaque, add, 60 % and 50 %, rotated,
// shadows), to show where the time goes.
void GoldenMixSprites_Ours(benchmark::State& st) {
    const int only = static_cast<int>(st.range(0));
    for (auto _ : st) {
        ForEachMixDraw([](const GoldenMixRow& r, const MixSprite& m, int x, int y,
                          int angle) { DrawImage(MixDesc(r, m, x, y, angle)); },
                       only);
        benchmark::ClobberMemory();
    }
}
void GoldenMixSprites_SDL(benchmark::State& st) {
    const int only = static_cast<int>(st.range(0));
    for (auto _ : st) {
        ForEachMixDraw(MixSdl, only);
        benchmark::ClobberMemory();
    }
}

// Each peer's part over cleared frames, ours against SDL's: the 8-bit ones the same bytes, the
// 32-bit ones the same grey levels within 2; the rotated ones at 45 degrees and square with even
// sides, where the two rotations sample alike (rotozoomSurface makes its picture a pixel or two
// larger, so other shapes land half a pixel apart).
bool GoldenMixAgrees() {
    MixScene& sc = Mix();
    for (int peer = 0; peer <= static_cast<int>(MixPeer::kShadow32); ++peer) {
        const bool wide =
            peer == int(MixPeer::kAdd32) || peer == int(MixPeer::kAlpha32) || peer == int(MixPeer::kShadow32);
        const uint8_t ground = peer == int(MixPeer::kShadow32) ? 200 : 0;
        std::memset(sc.frame.pixels, ground, kW * kH);
        SDL_FillRect(sc.frame8, nullptr, ground);
        SDL_FillRect(sc.frame32, nullptr, SDL_MapRGB(sc.frame32->format, ground, ground, ground));
        const bool turned = peer == int(MixPeer::kRotozoom8);
        ForEachMixDraw(
            [&](const GoldenMixRow& r, const MixSprite& m, int x, int y, int angle) {
                if (turned && (r.w != r.h || r.w % 2 != 0)) return;
                DrawImage(MixDesc(r, m, x, y, turned ? 45 : angle));
                MixSdl(r, m, x, y, turned ? 45 : angle);
            },
            peer);
        // Inside the field, which clips both sides (and SDL's fill).
        for (int y = kField.top; y < kField.bottom; ++y)
            for (int x = kField.left; x < kField.right; ++x) {
                const int ours = sc.frame.pixels[y * kW + x];
                if (!wide) {
                    if (ours != static_cast<const uint8_t*>(sc.frame8->pixels)[y * sc.frame8->pitch + x])
                        return false;
                    continue;
                }
                uint32_t v;
                std::memcpy(
                    &v, static_cast<const uint8_t*>(sc.frame32->pixels) + y * sc.frame32->pitch + 4 * x, 4);
                const int r = v >> 16 & 0xFF, g = v >> 8 & 0xFF, b = v & 0xFF;
                if (r != g || g != b || std::abs(r - ours) > 2) return false;
            }
    }
    return true;
}
BENCHMARK(GoldenMixSprites_Ours)->DenseRange(-1, 4);
BENCHMARK(GoldenMixSprites_SDL)->DenseRange(-1, 4);
#endif

BENCHMARK(CopyFullScreen_Ours);
BENCHMARK(CopyFullScreen_Memcpy);
BENCHMARK(KeyedSprites_Ours);
BENCHMARK(KeyedSprites_SDL_BlitSurface);
BENCHMARK(KeyedSprites_SDL_BlitSurfaceRLE);
BENCHMARK(GameSprites_Ours);
BENCHMARK(BlendedSprites_Ours);
BENCHMARK(BlendedSprites_PlainTableLoop);
BENCHMARK(BlendedSprites_SDL_PixelAlpha);
BENCHMARK(BlendedSprites_SDL_PixelAlphaRLE);
BENCHMARK(Scale2Sprites_Ours);
BENCHMARK(Scale2Sprites_SDL_SoftStretch8Key);
BENCHMARK(Rotate45Sprites_Ours);

}  // namespace

int main(int argc, char** argv) {
    const struct {
        bool agree;
        const char* what;
    } checks[] = {
        {KeyedPicturesAgree(), "keyed sprites differ from SDL's run-length blit"},
        {GamePicturesAgree(), "sprites drawn as the game draws them differ from SDL's run-length blit"},
        {PlainBlendAgrees(), "blended sprites differ from the plain table loop"},
        {BlendedPicturesAgree(S().spriteAlpha), "blended sprites differ from SDL's per-pixel-alpha blit"},
        {BlendedPicturesAgree(S().spriteAlphaRle), "blended sprites differ from SDL's run-length alpha blit"},
        {ScaledPicturesAgree(), "scaled sprites differ from SDL's stretch and keyed blit"},
    };
    for (const auto& c : checks)
        if (!c.agree) {
            std::fprintf(stderr, "bench_draw: %s\n", c.what);
            return 1;
        }
#ifdef ZELVANE_HAVE_SDL2_GFX
    if (!RotatedPicturesAgree()) {
        std::fprintf(stderr, "bench_draw: rotated sprites differ from rotozoomSurface and keyed blit\n");
        return 1;
    }
    if (!GoldenMixAgrees()) {
        std::fprintf(stderr, "bench_draw: the golden replay's mix differs from SDL's peers\n");
        return 1;
    }
#endif
    return benchratio::Run(argc, argv,
                           {{"CopyFullScreen_Ours", "CopyFullScreen_Memcpy"},
                            {"KeyedSprites_Ours", "KeyedSprites_SDL_BlitSurface"},
                            {"KeyedSprites_Ours", "KeyedSprites_SDL_BlitSurfaceRLE"},
                            {"GameSprites_Ours", "KeyedSprites_SDL_BlitSurfaceRLE"},
                            {"BlendedSprites_Ours", "BlendedSprites_SDL_PixelAlpha"},
                            {"BlendedSprites_Ours", "BlendedSprites_SDL_PixelAlphaRLE"},
                            {"BlendedSprites_Ours", "BlendedSprites_PlainTableLoop"},
                            {"Scale2Sprites_Ours", "Scale2Sprites_SDL_SoftStretch8Key"},
                            {"Rotate45Sprites_Ours", "Rotate45Sprites_SDL2_gfx_rotozoom8Key"},
                            {"GoldenMixSprites_Ours/-1", "GoldenMixSprites_SDL/-1"},
                            {"GoldenMixSprites_Ours/0", "GoldenMixSprites_SDL/0"},
                            {"GoldenMixSprites_Ours/1", "GoldenMixSprites_SDL/1"},
                            {"GoldenMixSprites_Ours/2", "GoldenMixSprites_SDL/2"},
                            {"GoldenMixSprites_Ours/3", "GoldenMixSprites_SDL/3"},
                            {"GoldenMixSprites_Ours/4", "GoldenMixSprites_SDL/4"}});
}
