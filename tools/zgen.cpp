// zgen: draws the demo game's sprite sheets and stage backgrounds. The pictures are made by code
// (shaded hull profiles, orbs, flames, tileable noise terrain) in the game palette, so that all the
// art is reproducible from the repo without hand-edited binaries.
//   zgen PALETTE.txt SHEETDIR BGDIR
// Writes SHEETDIR/Jiki.bmp, SHEETDIR/Stage1.bmp .. Stage3.bmp, SHEETDIR/EndStage.bmp and
// BGDIR/Stage1Bg.bmp .. BGDIR/EndStageBg.bmp. Errors are printed as "file:line: message".
// Backgrounds are 320 x 2640: a picture that loops every 2400 rows, preceded by a copy of its
// first 240 rows, which is the layout the game's two-strip background draw needs to wrap cleanly.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/pixels.h"
#include "content/bmp_writer.h"

namespace {

constexpr int kLoop = 2400;
constexpr int kBgHeight = kLoop + 240;

// Index of a colour of the 6x6x6 cube, levels 0..5 each; index 97 is skipped by the palette.
int Cube(int r, int g, int b) {
    r = std::clamp(r, 0, 5);
    g = std::clamp(g, 0, 5);
    b = std::clamp(b, 0, 5);
    int c = r * 36 + g * 6 + b;
    return c >= kTransparentIndex ? c + 1 : c;
}
// Greys 217..240 run dark to light; 0 and 216 are black and white.
int Grey(int level) {
    return 217 + std::clamp(level, 0, 23);
}

struct Ramp {
    int c[5];  // outline, dark, mid, light, highlight
};

Ramp MetalRamp() {
    return {{249, 250, 252, 253, 255}};
}
Ramp FlameRamp() {
    return {{241, 243, 245, 247, 248}};
}
Ramp CubeRamp(int r, int g, int b) {
    return {{Cube(r - 3, g - 3, b - 3), Cube(r - 1, g - 1, b - 1), Cube(r, g, b), Cube(r + 1, g + 1, b + 1),
             Cube(r + 2, g + 2, b + 2)}};
}

struct Canvas {
    int w, h;
    std::vector<uint8_t> px;
    Canvas(int width, int height, int fill) : w(width), h(height), px(width * height, fill) {}
    void Set(int x, int y, int c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[y * w + x] = static_cast<uint8_t>(c);
    }
    int Get(int x, int y) const {
        return x >= 0 && y >= 0 && x < w && y < h ? px[y * w + x] : kTransparentIndex;
    }
};

// Shade from a pseudo surface normal: light comes from the upper left.
int Shade(const Ramp& r, double nx, double ny) {
    double l = 0.55 - 0.45 * nx - 0.45 * ny;
    if (l > 0.85) return r.c[4];
    if (l > 0.6) return r.c[3];
    if (l > 0.3) return r.c[2];
    return r.c[1];
}

// Darkens every transparent pixel next to a drawn one inside the box: a one-pixel outline that
// keeps sprites readable over any background.
void Outline(Canvas& cv, int x0, int y0, int w, int h, int colour) {
    std::vector<std::pair<int, int>> marks;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            if (cv.Get(x, y) != kTransparentIndex) continue;
            bool near = false;
            for (int d = 0; d < 4 && !near; ++d) {
                int nx = x + (d == 0) - (d == 1), ny = y + (d == 2) - (d == 3);
                if (nx < x0 || ny < y0 || nx >= x0 + w || ny >= y0 + h) continue;
                int c = cv.Get(nx, ny);
                near = c != kTransparentIndex && c != colour;
            }
            if (near) marks.push_back({x, y});
        }
    for (auto [x, y] : marks) cv.Set(x, y, colour);
}

// A shaded ball of radius r centred in the cell.
void Orb(Canvas& cv, int x0, int y0, int size, double radius, const Ramp& ramp) {
    double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double dx = (x - c) / radius, dy = (y - c) / radius;
            double d = dx * dx + dy * dy;
            if (d <= 1) cv.Set(x0 + x, y0 + y, Shade(ramp, dx, dy));
        }
}

// A hull symmetric about the vertical axis: profile(t) gives the half width (in pixels) at the
// relative height t (0 top .. 1 bottom). bank shifts the shading to suggest a roll.
template <typename Profile>
void Hull(Canvas& cv, int x0, int y0, int w, int h, const Ramp& ramp, Profile profile, double bank = 0) {
    double c = (w - 1) / 2.0;
    for (int y = 0; y < h; ++y) {
        double t = (y + 0.5) / h;
        double half = profile(t);
        if (half <= 0) continue;
        for (int x = 0; x < w; ++x) {
            double dx = (x - c) / half;
            if (std::fabs(dx) > 1) continue;
            double ny = (t - 0.45) * 1.4;
            cv.Set(x0 + x, y0 + y, Shade(ramp, dx + bank, ny));
        }
    }
}

void Rect(Canvas& cv, int x0, int y0, int w, int h, int c) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) cv.Set(x, y, c);
}

// A glowing disc from hot centre to cool rim, for shots and explosions.
void Glow(Canvas& cv, int x0, int y0, int w, int h, double rx, double ry, const int* ramp, int steps) {
    double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = (x - cx) / rx, dy = (y - cy) / ry;
            double d = std::sqrt(dx * dx + dy * dy);
            if (d > 1) continue;
            int i = std::min(steps - 1, static_cast<int>(d * steps));
            cv.Set(x0 + x, y0 + y, ramp[i]);
        }
}

// Explosion frame k of 4: a ragged fireball that grows and thins out.
void Blast(Canvas& cv, int x0, int y0, int k, uint32_t seed) {
    const int hot[] = {248, 247, 246, 245, 244, 243, 242, 241};
    double radius = 6 + k * 3.2;
    uint32_t s = seed;
    auto rnd = [&s]() {
        s = s * 1103515245u + 12345u;
        return static_cast<double>((s >> 16) & 0x7FFF) / 32767.0;
    };
    double lobes[8];
    for (double& l : lobes) l = 0.75 + 0.35 * rnd();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            double dx = x - 15.5, dy = y - 15.5;
            double a = std::atan2(dy, dx);
            int lobe = static_cast<int>((a + M_PI) / (2 * M_PI) * 8) & 7;
            double d = std::sqrt(dx * dx + dy * dy) / (radius * lobes[lobe]);
            if (d > 1) continue;
            double hole = k * 0.22;  // later frames burn out from the middle
            if (d < hole) continue;
            double t = (d - hole) / (1 - hole + 1e-9);
            int i = std::min(7, static_cast<int>(t * 5 + k * 0.9));
            cv.Set(x0 + x, y0 + y, hot[i]);
        }
}

// Tileable value noise: lattice period px by py cells.
struct Noise {
    int px, py;
    std::vector<double> v;
    Noise(int periodX, int periodY, uint32_t seed) : px(periodX), py(periodY), v(periodX * periodY) {
        uint32_t s = seed;
        for (double& d : v) {
            s = s * 1664525u + 1013904223u;
            d = static_cast<double>(s >> 8) / 16777216.0;
        }
    }
    double At(double x, double y) const {
        int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
        double fx = x - ix, fy = y - iy;
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        auto g = [&](int a, int b) { return v[((b % py + py) % py) * px + ((a % px + px) % px)]; };
        double top = g(ix, iy) * (1 - fx) + g(ix + 1, iy) * fx;
        double bot = g(ix, iy + 1) * (1 - fx) + g(ix + 1, iy + 1) * fx;
        return top * (1 - fy) + bot * fy;
    }
};

// Several octaves, each one tileable over 320 x 2400 pixels.
double Fbm(const std::vector<Noise>& octaves, int x, int y) {
    double sum = 0, amp = 0.5, total = 0;
    for (const Noise& n : octaves) {
        sum += amp * n.At(x * n.px / 320.0, y * n.py / static_cast<double>(kLoop));
        total += amp;
        amp *= 0.5;
    }
    return sum / total;
}

std::vector<Noise> Octaves(uint32_t seed) {
    return {Noise(4, 30, seed), Noise(8, 60, seed + 1), Noise(16, 120, seed + 2), Noise(32, 240, seed + 3)};
}

// Ordered dither between two palette entries, so that ramps read as gradients at 320 x 240.
int Dither(int x, int y, double t, int a, int b) {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return t * 16 > bayer[y & 3][x & 3] + 0.5 ? b : a;
}
int RampAt(const std::vector<int>& ramp, double t, int x, int y) {
    t = std::clamp(t, 0.0, 0.9999) * (ramp.size() - 1);
    int i = static_cast<int>(t);
    return Dither(x, y, t - i, ramp[i], ramp[i + 1]);
}

// The stage sheets share one layout, so that the four enemy scripts use the same frame table.
// Theme colours give each stage its own look.
struct Theme {
    Ramp hull, trim, ground, boss;
    uint32_t seed;
    int style;  // 0..3: which boss hull and which stage-only units the sheet gets
};

// The second bullet colour of a stage (frame 20): a different hue from the pink pellets so that
// the two kinds of fire read apart over the stage's ground.
void SecondBullet(Canvas& cv, int x0, int y0, int style) {
    const int cyan[] = {216, Cube(4, 5, 5), Cube(1, 5, 5), Cube(0, 4, 5)};
    const int gold[] = {216, Cube(5, 5, 3), Cube(5, 5, 0), Cube(5, 3, 0)};
    const int lime[] = {216, Cube(4, 5, 3), Cube(3, 5, 0), Cube(1, 4, 0)};
    const int* r = style == 1 ? cyan : style == 2 ? gold : style == 3 ? lime : cyan;
    Glow(cv, x0, y0, 10, 10, 4.6, 4.6, r, 4);
    Outline(cv, x0, y0, 10, 10, style == 2 ? 1 : 37);
}

// Stage-only units in the columns right of the shared layout (frames 17..23).
void DrawStageUnits(Canvas& cv, const Theme& th) {
    const Ramp flame = FlameRamp();
    switch (th.style) {
        case 1: {
            // 17 hornet: a turning gunship with long wings, nose up (the game rotates it).
            Hull(cv, 160, 0, 32, 32, th.trim,
                 [](double t) { return t < 0.35 ? 2 + t * 6 : (t < 0.6 ? 15 : 3); });
            Hull(cv, 172, 0, 8, 32, th.hull, [](double t) { return 1.5 + 2.5 * std::sin(t * M_PI); });
            Orb(cv, 173, 6, 6, 2.4, CubeRamp(1, 3, 4));
            Outline(cv, 160, 0, 32, 32, th.trim.c[0]);
            // 18 sand crawler: a six-wheeled ground hull with a dome.
            for (int i = 0; i < 3; ++i) {
                Rect(cv, 192 + 1, 3 + i * 10, 6, 7, th.ground.c[0]);
                Rect(cv, 192 + 25, 3 + i * 10, 6, 7, th.ground.c[0]);
            }
            Hull(cv, 197, 1, 22, 30, th.ground, [](double t) { return 9 + 2 * std::sin(t * M_PI); });
            Orb(cv, 201, 9, 14, 6, th.trim);
            Outline(cv, 192, 0, 32, 32, th.ground.c[0]);
            // 21 claw: the boss's pincer arm.
            Hull(cv, 160, 32, 32, 32, th.boss,
                 [](double t) { return t < 0.5 ? 4 + t * 20 : 14 - (t - 0.5) * 8; });
            Rect(cv, 174, 32, 4, 12, kTransparentIndex);
            Orb(cv, 170, 48, 12, 5, flame);
            Outline(cv, 160, 32, 32, 32, th.boss.c[0]);
            break;
        }
        case 2: {
            // 17 drone: a saucer with lit ports, drawn round so its spin reads.
            Orb(cv, 160, 0, 32, 14, th.hull);
            Orb(cv, 168, 8, 16, 6, th.trim);
            for (int i = 0; i < 6; ++i) {
                int px = 160 + 15 + static_cast<int>(std::lround(10 * std::cos(i * M_PI / 3)));
                int py = 15 + static_cast<int>(std::lround(10 * std::sin(i * M_PI / 3)));
                Rect(cv, px, py, 2, 2, i % 2 ? 248 : 216);
            }
            Outline(cv, 160, 0, 32, 32, th.hull.c[0]);
            // 18 cannon base: an armoured octagon bolted to the deck.
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    double dx = (x - 15.5) / 15.5, dy = (y - 15.5) / 15.5;
                    if (std::fabs(dx) + std::fabs(dy) > 1.4 || std::max(std::fabs(dx), std::fabs(dy)) > 0.97)
                        continue;
                    cv.Set(192 + x, y, Shade(th.ground, dx * 0.6, dy * 0.6));
                }
            for (int i = 0; i < 4; ++i)
                Rect(cv, 192 + (i & 1 ? 24 : 6), i & 2 ? 24 : 6, 2, 2, th.ground.c[4]);
            Outline(cv, 192, 0, 32, 32, th.ground.c[0]);
            // 21 emitter: the fortress's spinning vane.
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    double dx = x - 15.5, dy = y - 15.5, d = std::sqrt(dx * dx + dy * dy);
                    double a = std::atan2(dy, dx);
                    if (d < 15 && (std::cos(a * 3) > 0.3 || d < 6))
                        cv.Set(160 + x, 32 + y, Shade(th.boss, dx / 16, dy / 16));
                }
            Orb(cv, 170, 42, 12, 4, flame);
            Outline(cv, 160, 32, 32, 32, th.boss.c[0]);
            break;
        }
        case 3: {
            // 17 interceptor: a fast delta, nose up (the game rotates it along its path).
            Hull(cv, 160, 0, 32, 32, th.hull,
                 [](double t) { return t < 0.75 ? 1.5 + t * 18 : 15 - (t - 0.75) * 40; });
            Orb(cv, 173, 8, 6, 2.4, CubeRamp(1, 2, 5));
            Rect(cv, 174, 28, 4, 3, flame.c[3]);
            Outline(cv, 160, 0, 32, 32, th.hull.c[0]);
            // 18 mine: a drifting sea mine with spikes.
            Orb(cv, 196, 4, 24, 10, th.ground);
            for (int i = 0; i < 8; ++i) {
                int px = 192 + 15 + static_cast<int>(std::lround(13 * std::cos(i * M_PI / 4)));
                int py = 15 + static_cast<int>(std::lround(13 * std::sin(i * M_PI / 4)));
                Rect(cv, px, py, 2, 2, th.trim.c[3]);
            }
            Rect(cv, 207, 15, 2, 2, 248);
            Outline(cv, 192, 0, 32, 32, th.ground.c[0]);
            // 21 wing gun: the flagship's arm battery.
            Hull(cv, 160, 32, 32, 32, th.boss, [](double t) { return 6 + 8 * std::sin(t * M_PI); });
            Rect(cv, 169, 32, 3, 12, th.hull.c[3]);
            Rect(cv, 180, 32, 3, 12, th.hull.c[3]);
            Orb(cv, 170, 44, 12, 5, th.trim);
            Outline(cv, 160, 32, 32, 32, th.boss.c[0]);
            // 22 frigate: a long grey warship on the water, bow up.
            Hull(cv, 192, 32, 32, 64, th.ground,
                 [](double t) { return t < 0.3 ? 2 + t * 40 : (t < 0.9 ? 14 : 14 - (t - 0.9) * 60); });
            Rect(cv, 202, 56, 12, 16, th.ground.c[3]);
            Rect(cv, 204, 60, 8, 2, th.ground.c[1]);
            Outline(cv, 192, 32, 32, 64, th.ground.c[0]);
            break;
        }
        default:
            break;
    }
    SecondBullet(cv, 240, 0, th.style);
}

void DrawStageSheet(Canvas& cv, const Theme& th) {
    const int bulletHot[] = {216, 210, 192, 185};
    const int bulletCool[] = {216, 180, 35, 29};
    // 0 popcorn: a small dart.
    Hull(cv, 0, 0, 24, 24, th.hull, [](double t) { return t < 0.85 ? 2 + t * 9 : 2 + (1 - t) * 40; });
    Rect(cv, 10, 14, 4, 4, th.trim.c[4]);
    Outline(cv, 0, 0, 24, 24, th.hull.c[0]);
    // 1 swooper: swept wings.
    Hull(cv, 24, 0, 24, 24, th.trim,
         [](double t) { return t < 0.3 ? 3 : (t < 0.75 ? 3 + (t - 0.3) * 24 : 2); });
    Hull(cv, 32, 2, 8, 20, th.hull, [](double t) { return 2.5 + 1.5 * std::sin(t * M_PI); });
    Outline(cv, 24, 0, 24, 24, th.trim.c[0]);
    // Air units fly down the screen, so they face down.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 48; ++x) {
            int a = cv.Get(x, y), b = cv.Get(x, 23 - y);
            cv.Set(x, y, b);
            cv.Set(x, 23 - y, a);
        }
    // 2 turret base: a ground bunker.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            double dx = (x - 15.5) / 15.5, dy = (y - 15.5) / 15.5;
            if (std::max(std::fabs(dx), std::fabs(dy)) > 0.95) continue;
            if (std::fabs(dx) + std::fabs(dy) > 1.55) continue;
            cv.Set(48 + x, y, Shade(th.ground, dx * 0.8, dy * 0.8));
        }
    Orb(cv, 48 + 8, 8, 16, 6.5, th.trim);
    Outline(cv, 48, 0, 32, 32, th.ground.c[0]);
    // 3 turret gun: a barrel pointing up (rotated by the game).
    Rect(cv, 80 + 6, 0, 4, 10, th.hull.c[2]);
    Rect(cv, 80 + 7, 0, 1, 10, th.hull.c[4]);
    Orb(cv, 80 + 2, 5, 12, 5, th.hull);
    Outline(cv, 80, 0, 16, 17, th.hull.c[0]);
    // 4 carrier: a broad hull with decks.
    Hull(cv, 0, 32, 64, 48, th.hull,
         [](double t) { return t < 0.2 ? 10 + t * 80 : (t < 0.8 ? 26 : 26 - (t - 0.8) * 90); });
    for (int i = 0; i < 3; ++i) Rect(cv, 14 + i * 14, 48, 8, 14, th.trim.c[1 + (i & 1)]);
    Rect(cv, 30, 36, 4, 40, th.trim.c[3]);
    Outline(cv, 0, 32, 64, 48, th.hull.c[0]);
    // 5 pod: a gun pod that rides on the carrier.
    Orb(cv, 64, 32, 16, 7, th.trim);
    Rect(cv, 64 + 7, 32 + 10, 2, 6, th.hull.c[3]);
    Outline(cv, 64, 32, 16, 16, th.trim.c[0]);
    // 6 small bullet, 7 large bullet: hot pink with a white core; 8 needle: pale cyan.
    Glow(cv, 96, 0, 8, 8, 3.6, 3.6, bulletHot, 4);
    Outline(cv, 96, 0, 8, 8, 37);
    Glow(cv, 104, 0, 12, 12, 5.6, 5.6, bulletHot, 4);
    Outline(cv, 104, 0, 12, 12, 37);
    Glow(cv, 116, 0, 6, 12, 2.2, 5.5, bulletCool, 4);
    Outline(cv, 116, 0, 6, 12, 1);
    // 9..12 explosion.
    for (int k = 0; k < 4; ++k) Blast(cv, k * 32, 96, k, th.seed + k);
    // 13 spark.
    Glow(cv, 128, 0, 8, 8, 3.5, 3.5, bulletHot, 4);
    // 14 boss: a wide armoured craft with a core.
    // Each stage's boss has its own outline: a wedge, a crab's shell, a fortress, a flagship.
    const int style = th.style;
    Hull(cv, 0, 128, 96, 64, th.boss, [style](double t) {
        switch (style) {
            case 1:
                return 20 + 26 * std::sin(std::min(1.0, t * 1.3) * M_PI) + (t > 0.8 ? -30 * (t - 0.8) : 0);
            case 2:
                return t < 0.1 ? 30 + t * 150
                               : (t < 0.9 ? (std::fmod(t * 8, 1.0) < 0.5 ? 46 : 40) : 46 - (t - 0.9) * 200);
            case 3:
                return t < 0.4 ? 8 + t * 95 : (t < 0.8 ? 46 - (t - 0.4) * 30 : 34 - (t - 0.8) * 120);
            default:
                return t < 0.15 ? 14 + t * 150 : (t < 0.7 ? 46 - (t - 0.15) * 20 : 35 - (t - 0.7) * 100);
        }
    });
    Hull(cv, 30, 136, 36, 48, th.hull, [](double t) { return 6 + 10 * std::sin(t * M_PI); });
    Orb(cv, 38, 150, 20, 8, th.trim);
    Orb(cv, 42, 154, 12, 4, FlameRamp());
    if (style < 2)
        for (int s = 0; s < 2; ++s) Rect(cv, s ? 80 : 10, 150, 6, 22, th.boss.c[1]);
    Outline(cv, 0, 128, 96, 64, th.boss.c[0]);
    // 15 satellite: a spiked ball.
    Orb(cv, 96 + 2, 128 + 2, 16, 7, th.trim);
    for (int i = 0; i < 4; ++i) {
        int sx = 96 + 9 + (i == 0 ? 8 : i == 1 ? -8 : 0), sy = 128 + 9 + (i == 2 ? 8 : i == 3 ? -8 : 0);
        Rect(cv, sx, sy, 2, 2, th.hull.c[4]);
    }
    Outline(cv, 96, 128, 20, 20, th.trim.c[0]);
    // 16 tank: a tracked ground unit.
    Rect(cv, 128, 32 + 2, 5, 20, th.ground.c[1]);
    Rect(cv, 128 + 19, 32 + 2, 5, 20, th.ground.c[1]);
    for (int y = 0; y < 20; y += 3) {
        Rect(cv, 128, 34 + y, 5, 1, th.ground.c[0]);
        Rect(cv, 147, 34 + y, 5, 1, th.ground.c[0]);
    }
    Orb(cv, 128 + 4, 32 + 4, 16, 7, th.ground);
    Rect(cv, 128 + 11, 32, 2, 8, th.trim.c[3]);
    Outline(cv, 128, 32, 24, 24, th.ground.c[0]);
    DrawStageUnits(cv, th);
}

void DrawPlayerSheet(Canvas& cv) {
    const Ramp metal = MetalRamp();
    const Ramp blue = CubeRamp(1, 3, 5);
    const int flame[] = {248, 247, 246, 245, 244};
    const int laser[] = {216, 180, 35, 29, 22};
    const int burst[] = {216, 215, 248, 247, 246, 245, 244, 243};
    auto ship = [&](int x0, double bank) {
        double squeeze = 1 - std::fabs(bank) * 0.35;
        Hull(
            cv, x0, 0, 24, 24, metal,
            [&](double t) {
                double w = t < 0.55 ? 1.5 + t * 6 : (t < 0.8 ? 4.8 + (t - 0.55) * 28 : 11.8 - (t - 0.8) * 30);
                return w * squeeze;
            },
            bank);
        // Canopy and engine glow.
        Orb(cv, x0 + 9, 5, 6, 2.4, blue);
        Rect(cv, x0 + 10, 21, 4, 2, flame[1]);
        Rect(cv, x0 + 11, 22, 2, 2, flame[0]);
        Outline(cv, x0, 0, 24, 24, metal.c[0]);
    };
    ship(0, 0);      // 0 level
    ship(24, 0.6);   // 1 banking right
    ship(48, -0.6);  // 2 banking left
    // 3 shot: a narrow flame bolt.
    Glow(cv, 72, 0, 6, 14, 2.6, 6.8, flame, 5);
    // 4 laser: a tall beam, hot core and cool edges, its bottom at the ship.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 12; ++x) {
            double d = std::fabs(x - 5.5) / 6.0;
            cv.Set(128 + x, 24 + y, laser[std::min(4, static_cast<int>(d * 5))]);
        }
    // 5 option: a small blue orb with a white core.
    Orb(cv, 96, 0, 12, 5.5, blue);
    Rect(cv, 96 + 5, 5, 2, 2, 216);
    Outline(cv, 96, 0, 12, 12, blue.c[0]);
    // 6 homing missile.
    Hull(cv, 108, 0, 8, 12, metal, [](double t) { return 1 + t * 2.5; });
    Rect(cv, 108 + 3, 10, 2, 2, flame[1]);
    // 7 burst flare.
    Glow(cv, 0, 24, 32, 32, 15.5, 15.5, burst, 8);
    // 8..11 explosion.
    for (int k = 0; k < 4; ++k) Blast(cv, k * 32, 56, k, 99 + k);
    // 12 spark.
    Glow(cv, 116, 0, 8, 8, 3.5, 3.5, flame, 5);
}

// The four landscapes. Each is a function of the 2400-row loop: it must wrap vertically.
using BgFn = int (*)(int x, int y, const std::vector<Noise>& n);

int Forest(int x, int y, const std::vector<Noise>& n) {
    static const std::vector<int> grass = {Cube(0, 1, 0), Cube(0, 2, 0), Cube(1, 2, 0), Cube(1, 3, 1)};
    static const std::vector<int> water = {Cube(0, 0, 1), Cube(0, 1, 2), Cube(0, 1, 3)};
    double h = Fbm(n, x, y);
    double river = std::fabs(x - 160 - 70 * std::sin(y * 2 * M_PI / kLoop * 3)) / 24.0;
    if (river < 1) return RampAt(water, 1 - river + 0.3 * h, x, y);
    if (river < 1.25) return Cube(2, 2, 1);
    // A road crossing every 600 rows.
    if ((y % 600) < 12) return (x / 8 + y) % 6 == 0 && (y % 600) == 6 ? Grey(14) : Grey(6);
    double tree = n[3].At(x / 6.0, y / 6.0);
    if (tree > 0.72) return Cube(0, 1, 0);
    return RampAt(grass, h * 1.2 - 0.1, x, y);
}

int Desert(int x, int y, const std::vector<Noise>& n) {
    static const std::vector<int> sand = {Cube(2, 1, 0), Cube(3, 2, 1), Cube(3, 2, 0), Cube(4, 3, 1)};
    double h = Fbm(n, x, y);
    double canyon = std::fabs(x - 160 - 40 * std::sin(y * 2 * M_PI / kLoop * 2)) / 50.0;
    if (canyon < 1) {
        static const std::vector<int> rock = {Cube(1, 0, 0), Cube(2, 1, 0), Cube(2, 1, 1)};
        return RampAt(rock, canyon * 0.8 + h * 0.3, x, y);
    }
    double ridge = std::fmod(h * 12, 1.0);
    if (ridge < 0.06) return Cube(2, 1, 0);
    return RampAt(sand, h, x, y);
}

int Station(int x, int y, const std::vector<Noise>& n) {
    static const std::vector<int> plate = {Grey(2), Grey(5), Grey(8), 250, 251};
    double h = Fbm(n, x, y);
    int cx = x % 40, cy = y % 48;
    if (cx == 0 || cy == 0) return 217;
    if (cx == 1 || cy == 1) return Grey(10);
    if (((x / 40) + (y / 48)) % 5 == 0 && cx > 8 && cx < 32 && cy > 10 && cy < 38)
        return (cy / 4) % 2 ? Cube(0, 0, 1) : Cube(0, 1, 2);                           // vents
    if ((y % 480) > 200 && (y % 480) < 214) return (x / 6) % 2 ? Cube(2, 1, 0) : 217;  // warning stripe
    return RampAt(plate, 0.2 + h * 0.7, x, y);
}

int Sea(int x, int y, const std::vector<Noise>& n) {
    static const std::vector<int> sea = {Cube(0, 0, 1), Cube(0, 0, 2), Cube(0, 1, 2), Cube(0, 1, 3)};
    static const std::vector<int> cloud = {Grey(14), Grey(18), Grey(21), 216};
    double h = Fbm(n, x, y);
    double c = n[1].At(x * n[1].px / 320.0 + 3.5, y * n[1].py / static_cast<double>(kLoop) + 7.25);
    if (c > 0.66) return RampAt(cloud, (c - 0.66) * 3, x, y);
    return RampAt(sea, h, x, y);
}

Canvas Background(BgFn fn, uint32_t seed) {
    std::vector<Noise> n = Octaves(seed);
    Canvas cv(320, kBgHeight, 0);
    for (int r = 0; r < kBgHeight; ++r) {
        int loopRow = r < 240 ? r : r - 240;
        for (int x = 0; x < 320; ++x) cv.Set(x, r, fn(x, loopRow, n));
    }
    return cv;
}

bool Write(const Canvas& cv, const Rgb* palette, const std::string& path) {
    Picture8 pic;
    pic.width = cv.w;
    pic.height = cv.h;
    pic.pixels = cv.px;
    std::copy(palette, palette + 256, pic.palette);
    std::vector<uint8_t> bytes = WriteBmp8(pic);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "%s:1: cannot write the picture\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zgen PALETTE.txt SHEETDIR BGDIR\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s:1: cannot open the palette\n", argv[1]);
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The palette file allows comments after an entry; the shared parser wants them on their own.
    std::string clean;
    for (size_t i = 0; i < text.size();) {
        size_t end = text.find('\n', i);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(i, end - i);
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        clean += line + "\n";
        i = end + 1;
    }
    text = clean;
    Rgb palette[256] = {};
    std::vector<PixelArtError> errors;
    if (!ParsePaletteText(text, palette, &errors, argv[1])) {
        for (const PixelArtError& e : errors)
            std::fprintf(stderr, "%s:%d: %s\n", argv[1], e.line, e.message.c_str());
        return 1;
    }
    const std::string sheets = argv[2], bgs = argv[3];
    bool ok = true;

    Canvas jiki(144, 324, kTransparentIndex);
    DrawPlayerSheet(jiki);
    ok &= Write(jiki, palette, sheets + "/Jiki.bmp");

    const Theme themes[4] = {
        {CubeRamp(2, 3, 2), CubeRamp(4, 3, 0), CubeRamp(2, 2, 1), CubeRamp(2, 3, 1), 11, 0},
        {CubeRamp(3, 2, 1), CubeRamp(1, 3, 4), CubeRamp(3, 2, 1), CubeRamp(4, 2, 1), 23, 1},
        {MetalRamp(), CubeRamp(4, 1, 1), CubeRamp(2, 2, 3), CubeRamp(2, 2, 4), 37, 2},
        {CubeRamp(3, 3, 4), CubeRamp(4, 4, 1), CubeRamp(2, 2, 2), CubeRamp(4, 3, 4), 51, 3},
    };
    const char* sheetNames[4] = {"Stage1.bmp", "Stage2.bmp", "Stage3.bmp", "EndStage.bmp"};
    for (int i = 0; i < 4; ++i) {
        Canvas cv(256, 192, kTransparentIndex);
        DrawStageSheet(cv, themes[i]);
        ok &= Write(cv, palette, sheets + "/" + sheetNames[i]);
    }

    const BgFn fns[4] = {Forest, Desert, Station, Sea};
    const char* bgNames[4] = {"Stage1Bg.bmp", "Stage2Bg.bmp", "Stage3Bg.bmp", "EndStageBg.bmp"};
    for (int i = 0; i < 4; ++i)
        ok &= Write(Background(fns[i], 1000 + 17 * i), palette, bgs + "/" + bgNames[i]);
    return ok ? 0 : 1;
}
