// Drawing speed against SDL2's own blitters and SDL2_gfx on the same pictures: the full-screen copy
// against memcpy, keyed sprites against SDL_BlitSurface (plain and run-length encoded, the same
// picture checked first), blended sprites against SDL's alpha blit,
// scale 2 against SDL_BlitScaled, 45 degree rotation against rotozoomSurface. Ratios are printed at
// the end ("ours / peer").
#include <SDL.h>
#ifdef ZELVANE_HAVE_SDL2_GFX
#include <SDL2_rotozoom.h>
#endif

#include <cstdio>
#include <cstring>
#include <random>

#include "base/trig.h"
#include "draw_bench_ratios.h"
#include "gfx/blend_tables.h"
#include "gfx/draw.h"
#include "gfx/sprite_runs.h"

namespace {

constexpr int kW = 320, kH = 240, kSprite = 32;

struct Scene {
    ImageRec frame{}, screen{}, sheet{};
    SDL_Surface* frameSurface = nullptr;   // 8-bit, shares nothing with ours
    SDL_Surface* screenSurface = nullptr;  // full-screen source
    SDL_Surface* spriteSurface = nullptr;  // 8-bit sprite with colour key 97
    SDL_Surface* spriteRle = nullptr;      // the same with SDL's run-length acceleration
    SDL_Surface* frame32 = nullptr;        // for SDL's alpha blend
    SDL_Surface* sprite32 = nullptr;
    SDL_Surface* sprite32Key = nullptr;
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
            colours[i] = SDL_Color{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 255};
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
        sprite32 = SDL_ConvertSurfaceFormat(spriteSurface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_SetSurfaceBlendMode(sprite32, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceAlphaMod(sprite32, 128);
        sprite32Key = SDL_ConvertSurfaceFormat(spriteSurface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_SetColorKey(sprite32Key, SDL_TRUE,
                        SDL_MapRGB(sprite32Key->format, 97, 255 - 97, (97 * 3) & 0xFF));
        for (int t = 0; t < kBlendSlots; ++t)
            for (int s = 0; s < 256; ++s)
                for (int d = 0; d < 256; ++d) BlendTables[t][s * 256 + d] = static_cast<uint8_t>((s + d) / 2);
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

void BlendedSprites_Ours(benchmark::State& st) {
    DrawDesc ds = S().Sprite(DRAW_BLEND);
    for (auto _ : st)
        for (const auto& [x, y] : S().positions) {
            ds.x = x, ds.y = y;
            DrawImage(ds);
        }
}
void BlendedSprites_SDL_BlitSurface32Alpha(benchmark::State& st) {
    for (auto _ : st)
        for (const auto& [x, y] : S().positions) {
            SDL_Rect r{x, y, kSprite, kSprite};
            if (SDL_BlitSurface(S().sprite32, nullptr, S().frame32, &r) < 0) st.SkipWithError(SDL_GetError());
        }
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
// SDL scales no 8-bit surfaces ("Blit combination not supported"), so its peer is the 32-bit keyed
// scaled blit.
void Scale2Sprites_SDL_BlitScaled32Key(benchmark::State& st) {
    for (auto _ : st)
        for (int i = 0; i < 250; ++i) {
            SDL_Rect r{S().positions[i].first - 16, S().positions[i].second - 16, 2 * kSprite, 2 * kSprite};
            if (SDL_BlitScaled(S().sprite32Key, nullptr, S().frame32, &r) < 0)
                st.SkipWithError(SDL_GetError());
        }
}

void Rotate45Sprites_Ours(benchmark::State& st) {
    DrawDesc ds = S().Sprite(DRAW_ROTATE);
    ds.angle = 45;
    for (auto _ : st)
        for (int i = 0; i < 250; ++i) {
            ds.x = S().positions[i].first, ds.y = S().positions[i].second;
            DrawImage(ds);
        }
}
#ifdef ZELVANE_HAVE_SDL2_GFX
// rotozoomSurface makes a new surface per call; it is then blitted keyed, as a game would have to.
void Rotate45Sprites_SDL2_gfx_rotozoom(benchmark::State& st) {
    for (auto _ : st)
        for (int i = 0; i < 250; ++i) {
            SDL_Surface* r = rotozoomSurface(S().spriteSurface, 45.0, 1.0, SMOOTHING_OFF);
            SDL_SetColorKey(r, SDL_TRUE, 97);
            SDL_Rect at{S().positions[i].first, S().positions[i].second, r->w, r->h};
            if (SDL_BlitSurface(r, nullptr, S().frameSurface, &at) < 0) st.SkipWithError(SDL_GetError());
            SDL_FreeSurface(r);
        }
}
BENCHMARK(Rotate45Sprites_SDL2_gfx_rotozoom);
#endif

BENCHMARK(CopyFullScreen_Ours);
BENCHMARK(CopyFullScreen_Memcpy);
BENCHMARK(KeyedSprites_Ours);
BENCHMARK(KeyedSprites_SDL_BlitSurface);
BENCHMARK(KeyedSprites_SDL_BlitSurfaceRLE);
BENCHMARK(BlendedSprites_Ours);
BENCHMARK(BlendedSprites_SDL_BlitSurface32Alpha);
BENCHMARK(Scale2Sprites_Ours);
BENCHMARK(Scale2Sprites_SDL_BlitScaled32Key);
BENCHMARK(Rotate45Sprites_Ours);

}  // namespace

int main(int argc, char** argv) {
    if (!KeyedPicturesAgree()) {
        std::fprintf(stderr, "bench_draw: keyed sprites differ from SDL's run-length blit\n");
        return 1;
    }
    return benchratio::Run(argc, argv,
                           {{"CopyFullScreen_Ours", "CopyFullScreen_Memcpy"},
                            {"KeyedSprites_Ours", "KeyedSprites_SDL_BlitSurface"},
                            {"KeyedSprites_Ours", "KeyedSprites_SDL_BlitSurfaceRLE"},
                            {"BlendedSprites_Ours", "BlendedSprites_SDL_BlitSurface32Alpha"},
                            {"Scale2Sprites_Ours", "Scale2Sprites_SDL_BlitScaled32Key"},
                            {"Rotate45Sprites_Ours", "Rotate45Sprites_SDL2_gfx_rotozoom"}});
}
