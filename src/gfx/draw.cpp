// The software blitters behind DrawImage. Every mode follows the drawing rules exactly (trimming,
// 10-bit steps with arithmetic shifts, fill rules, the rotated bounding box); on top of that the
// clip is first cut to the destination and every source read is kept inside the source image, so
// no descriptor can touch memory outside either picture. Products are formed in 64 bits: they equal
// the 32-bit ones wherever those do not overflow.
#include "gfx/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/trig.h"
#include "gfx/blend_tables.h"
#include "gfx/sprite_runs.h"

namespace {

struct Bounds {
    int64_t left, top, right, bottom;
};

// The caller's clip cut to the destination picture (pitch columns by height rows).
bool DestBounds(const DrawDesc& ds, Bounds* b) {
    const ImageRec* d = ds.dst;
    if (!d || !d->pixels || d->pitch <= 0 || d->height <= 0) return false;
    b->left = std::max<int64_t>(ds.clip.left, 0);
    b->top = std::max<int64_t>(ds.clip.top, 0);
    b->right = std::min<int64_t>(ds.clip.right, d->pitch);
    b->bottom = std::min<int64_t>(ds.clip.bottom, d->height);
    return b->left < b->right && b->top < b->bottom;
}

// Widest destination run a scaled draw handles (the frame is 320 wide); wider runs draw nothing.
constexpr int64_t kMaxColumns = 65536;

bool SourceUsable(const ImageRec* s) {
    return s && s->pixels && s->pitch > 0 && s->height > 0;
}

// Eight pixels at a time: a byte-wise "not the key" mask decides which destination bytes change.
// Whole words of key or of opaque pixels take the short ways.
template <bool kFill>
void KeyedRow(uint8_t* d, const uint8_t* s, int64_t w, uint8_t key, uint8_t fill) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
    const uint64_t keys = 0x0101010101010101ull * key, fills = 0x0101010101010101ull * fill;
    int64_t i = 0;
    for (; i + 8 <= w; i += 8) {
        uint64_t sv;
        std::memcpy(&sv, s + i, 8);
        const uint64_t x = sv ^ keys;
        const uint64_t opaque = (((x & kLow7) + kLow7) | x) & kHigh;
        if (opaque == 0) continue;
        const uint64_t value = kFill ? fills : sv;
        if (opaque == kHigh) {
            std::memcpy(d + i, &value, 8);
            continue;
        }
        const uint64_t mask = (opaque >> 7) * 0xFF;
        uint64_t dv;
        std::memcpy(&dv, d + i, 8);
        dv = (value & mask) | (dv & ~mask);
        std::memcpy(d + i, &dv, 8);
    }
    for (; i < w; ++i)
        if (s[i] != key) d[i] = kFill ? fill : s[i];
}

bool BlendIndexValid(int32_t blend) {
    return blend >= 0 && blend < kBlendSlots;
}

// Floating point only here: scale factors to 10-bit steps and the scaled size. Factors that are not
// positive, or whose results do not fit in 32 bits, draw nothing.
// The rotation uses only the steps (W and H null): its scaled size may be anything.
bool ScaleSteps(const DrawDesc& ds, int64_t* W, int64_t* H, int64_t* stepX, int64_t* stepY) {
    if (ds.scaleX == 1.0 && ds.scaleY == 1.0) {
        // What the general way computes for the natural size, without its divisions.
        *stepX = *stepY = 1024;
        if (W && H) *W = ds.w, *H = ds.h;
        return true;
    }
    if (!(ds.scaleX > 0.0) || !(ds.scaleY > 0.0)) return false;
    const double sx = std::trunc(1024.0 / ds.scaleX), sy = std::trunc(1024.0 / ds.scaleY);
    constexpr double kLimit = 2147483647.0;
    if (!(sx <= kLimit && sy <= kLimit)) return false;
    *stepX = static_cast<int64_t>(sx);
    *stepY = static_cast<int64_t>(sy);
    if (!W || !H) return true;
    const double w = std::trunc(ds.w * ds.scaleX), h = std::trunc(ds.h * ds.scaleY);
    if (!(std::fabs(w) <= kLimit && std::fabs(h) <= kLimit)) return false;
    *W = static_cast<int64_t>(w);
    *H = static_cast<int64_t>(h);
    return true;
}

// Modes 1 and 16: trim the rectangle to the clip, then (mend) to the source picture when it is read.
bool TrimPlain(const DrawDesc& ds, bool readsSource, int64_t* x, int64_t* y, int64_t* w, int64_t* h,
               int64_t* sx, int64_t* sy) {
    Bounds c;
    if (!DestBounds(ds, &c)) return false;
    *x = ds.x, *y = ds.y, *w = ds.w, *h = ds.h, *sx = ds.sx, *sy = ds.sy;
    if (*x < c.left) *w -= c.left - *x, *sx += c.left - *x, *x = c.left;
    if (*y < c.top) *h -= c.top - *y, *sy += c.top - *y, *y = c.top;
    if (*x + *w > c.right) *w = c.right - *x;
    if (*y + *h > c.bottom) *h = c.bottom - *y;
    if (readsSource) {
        if (!SourceUsable(ds.src)) return false;
        if (*sx < 0) *x -= *sx, *w += *sx, *sx = 0;
        if (*sy < 0) *y -= *sy, *h += *sy, *sy = 0;
        if (*sx + *w > ds.src->pitch) *w = ds.src->pitch - *sx;
        if (*sy + *h > ds.src->height) *h = ds.src->height - *sy;
    }
    return *w > 0 && *h > 0;
}

void DrawCopy(const DrawDesc& ds) {
    const bool keyed = ds.key != -1;
    const bool filled = ds.fill != -1;
    int64_t x, y, w, h, sx, sy;
    if (!TrimPlain(ds, keyed || !filled, &x, &y, &w, &h, &sx, &sy)) return;
    const int64_t dp = ds.dst->pitch;
    uint8_t* d = ds.dst->pixels + y * dp + x;
    const uint8_t fill = static_cast<uint8_t>(ds.fill);
    if (filled && !keyed) {
        for (int64_t j = 0; j < h; ++j, d += dp) std::memset(d, fill, static_cast<size_t>(w));
        return;
    }
    const int64_t sp = ds.src->pitch;
    const uint8_t* s = ds.src->pixels + sy * sp + sx;
    if (!keyed) {
        if (w == dp && w == sp) {
            std::memcpy(d, s, static_cast<size_t>(w * h));  // whole rows of equal pictures: one block
            return;
        }
        for (int64_t j = 0; j < h; ++j, d += dp, s += sp) std::memcpy(d, s, static_cast<size_t>(w));
        return;
    }
    const uint8_t key = static_cast<uint8_t>(ds.key);
    if (ds.key >= 0 && ds.key <= 255 &&
        DrawCopyRuns(ds.dst, ds.src, ds.sx, ds.sy, ds.w, ds.h, key, ds.fill, x, y, w, h, sx, sy))
        return;
    if (ds.key < 0 || ds.key > 255) {
        // No source byte can equal such a key: every pixel is drawn.
        for (int64_t j = 0; j < h; ++j, d += dp, s += sp) {
            if (filled)
                std::memset(d, fill, static_cast<size_t>(w));
            else
                std::memcpy(d, s, static_cast<size_t>(w));
        }
        return;
    }
    for (int64_t j = 0; j < h; ++j, d += dp, s += sp) {
        if (filled)
            KeyedRow<true>(d, s, w, key, fill);
        else
            KeyedRow<false>(d, s, w, key, 0);
    }
}

void DrawBlend(const DrawDesc& ds) {
    int64_t x, y, w, h, sx, sy;
    if (!TrimPlain(ds, true, &x, &y, &w, &h, &sx, &sy)) return;
    const uint8_t* T = BlendTables[ds.blend];
    const int64_t dp = ds.dst->pitch, sp = ds.src->pitch;
    uint8_t* d = ds.dst->pixels + y * dp + x;
    const uint8_t* s = ds.src->pixels + sy * sp + sx;
    const bool keyed = ds.key >= 0 && ds.key <= 255;
    const uint8_t key = static_cast<uint8_t>(ds.key);
    for (int64_t j = 0; j < h; ++j, d += dp, s += sp) {
        if (keyed) {
            for (int64_t i = 0; i < w; ++i)
                if (s[i] != key) d[i] = T[s[i] << 8 | d[i]];
        } else {
            for (int64_t i = 0; i < w; ++i) d[i] = T[s[i] << 8 | d[i]];
        }
    }
}

// Blended keyed row from a picture that does not share the destination's bytes.
void BlendKeyedRowApart(uint8_t* __restrict d, const uint8_t* __restrict s, int64_t n, const uint8_t* T,
                        uint8_t key) {
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint8_t v0 = s[i], v1 = s[i + 1], v2 = s[i + 2], v3 = s[i + 3];
        if (v0 != key) d[i] = T[v0 << 8 | d[i]];
        if (v1 != key) d[i + 1] = T[v1 << 8 | d[i + 1]];
        if (v2 != key) d[i + 2] = T[v2 << 8 | d[i + 2]];
        if (v3 != key) d[i + 3] = T[v3 << 8 | d[i + 3]];
    }
    for (; i < n; ++i)
        if (s[i] != key) d[i] = T[s[i] << 8 | d[i]];
}

bool SharesBytes(const ImageRec* a, const ImageRec* b) {
    const uintptr_t a0 = reinterpret_cast<uintptr_t>(a->pixels), b0 = reinterpret_cast<uintptr_t>(b->pixels);
    const uintptr_t a1 = a0 + static_cast<uintptr_t>(a->pitch) * static_cast<uintptr_t>(a->height);
    const uintptr_t b1 = b0 + static_cast<uintptr_t>(b->pitch) * static_cast<uintptr_t>(b->height);
    return a0 < b1 && b0 < a1;
}

// The rows of a scaled draw at the natural size: n pixels a row from source column sx, H rows from
// source row sy on (rows outside the source are skipped), with the same rules as the general way.
void UnscaledRows(uint8_t* d, int64_t dp, const ImageRec* D, const ImageRec* S, int64_t sx, int64_t sy,
                  int64_t H, int64_t n, const uint8_t* T, bool keyTest, uint8_t key, bool filled, uint8_t fill) {
    // The rows that fall inside the source form one run.
    const int64_t j0 = std::max<int64_t>(0, -sy), j1 = std::min<int64_t>(H, S->height - sy);
    if (j0 >= j1) return;
    const int64_t sp = S->pitch;
    d += j0 * dp;
    const uint8_t* s = S->pixels + (sy + j0) * sp + sx;
    const uint8_t* const end = s + (j1 - j0) * sp;
    if (filled) {
        for (; s != end; s += sp, d += dp)
            for (int64_t i = 0; i < n; ++i)
                if (!keyTest || s[i] != key) d[i] = fill;
    } else if (T && keyTest && !SharesBytes(D, S)) {
        for (; s != end; s += sp, d += dp) BlendKeyedRowApart(d, s, n, T, key);
    } else if (T && keyTest) {
        for (; s != end; s += sp, d += dp)
            for (int64_t i = 0; i < n; ++i)
                if (s[i] != key) d[i] = T[s[i] << 8 | d[i]];
    } else if (T) {
        for (; s != end; s += sp, d += dp)
            for (int64_t i = 0; i < n; ++i) d[i] = T[s[i] << 8 | d[i]];
    } else if (keyTest) {
        for (; s != end; s += sp, d += dp)
            for (int64_t i = 0; i < n; ++i)
                if (s[i] != key) d[i] = s[i];
    } else {
        // In order, as the general way, should the pictures share bytes.
        for (; s != end; s += sp, d += dp)
            for (int64_t i = 0; i < n; ++i) d[i] = s[i];
    }
}

// Modes 256 and 272.
void DrawScaled(const DrawDesc& ds, bool blend) {
    int64_t W, H, stepX, stepY;
    if (!ScaleSteps(ds, &W, &H, &stepX, &stepY)) return;
    Bounds c;
    if (!DestBounds(ds, &c)) return;
    int64_t x = ds.x, y = ds.y, sx = ds.sx, sy = ds.sy;
    if (x < c.left) {
        const int64_t e = x - c.left;
        W += e, sx -= (e * stepX) >> 10, x = c.left;
    }
    if (y < c.top) {
        const int64_t e = y - c.top;
        H += e, sy -= (e * stepY) >> 10, y = c.top;
    }
    if (x + W > c.right) W = c.right - x;
    if (y + H > c.bottom) H = c.bottom - y;
    if (W <= 0 || H <= 0) return;

    const bool keyed = ds.key != -1;
    const bool filled = ds.fill != -1;
    const uint8_t fill = static_cast<uint8_t>(ds.fill);
    const int64_t dp = ds.dst->pitch;
    uint8_t* d = ds.dst->pixels + y * dp + x;
    if (filled && !keyed) {
        for (int64_t j = 0; j < H; ++j, d += dp) std::memset(d, fill, static_cast<size_t>(W));
        return;
    }
    const ImageRec* S = ds.src;
    if (!SourceUsable(S)) return;
    // Source columns grow with i, so the columns that fall inside the source form one run.
    int64_t i0 = 0, i1 = W;
    while (i0 < i1 && sx + ((i0 * stepX) >> 10) < 0) ++i0;
    while (i1 > i0 && sx + (((i1 - 1) * stepX) >> 10) >= S->pitch) --i1;
    if (i0 >= i1) return;
    const uint8_t* T = blend ? BlendTables[ds.blend] : nullptr;
    // A key outside 0..255 (but not -1) matches no pixel.
    const bool keyTest = ds.key >= 0 && ds.key <= 255;
    const uint8_t key = static_cast<uint8_t>(ds.key);
    if (i1 - i0 > kMaxColumns) return;
    if (stepX == 1024 && stepY == 1024) {
        // A keyed fill never reads the table, and an identity table gives back the source pixel:
        // both draw what a keyed copy draws, so they take its run lists when the sheet has them.
        if (keyTest && (!T || filled || BlendTableIsIdentity(ds.blend, key)) && !SharesBytes(ds.dst, S)) {
            const int64_t j0 = std::max<int64_t>(0, -sy), j1 = std::min<int64_t>(H, S->height - sy);
            if (j0 >= j1) return;
            if (DrawCopyRuns(ds.dst, S, ds.sx, ds.sy, ds.w, ds.h, key, ds.fill, x + i0, y + j0, i1 - i0,
                             j1 - j0, sx + i0, sy + j0))
                return;
        }
        // Natural size: source and destination pixels pair one for one.
        UnscaledRows(d + i0, dp, ds.dst, S, sx + i0, sy, H, i1 - i0, T, keyTest, key, filled, fill);
        return;
    }
    // Source column of every destination column, once per call.
    static int32_t columns[kMaxColumns];
    for (int64_t i = i0, fx = i0 * stepX; i < i1; ++i, fx += stepX)
        columns[i - i0] = static_cast<int32_t>(sx + (fx >> 10));
    const int64_t n = i1 - i0;
    for (int64_t j = 0; j < H; ++j, d += dp) {
        const int64_t row = sy + ((j * stepY) >> 10);
        if (row < 0 || row >= S->height) continue;
        const uint8_t* s = S->pixels + row * S->pitch;
        uint8_t* o = d + i0;
        if (filled) {
            for (int64_t i = 0; i < n; ++i)
                if (!keyTest || s[columns[i]] != key) o[i] = fill;
        } else if (T) {
            if (keyTest) {
                for (int64_t i = 0; i < n; ++i) {
                    const uint8_t v = s[columns[i]];
                    if (v != key) o[i] = T[v << 8 | o[i]];
                }
            } else {
                for (int64_t i = 0; i < n; ++i) o[i] = T[s[columns[i]] << 8 | o[i]];
            }
        } else if (keyTest) {
            for (int64_t i = 0; i < n; ++i) {
                const uint8_t v = s[columns[i]];
                if (v != key) o[i] = v;
            }
        } else {
            for (int64_t i = 0; i < n; ++i) o[i] = s[columns[i]];
        }
    }
}

// Mode 273: rotation about the centre of the unscaled rectangle, sampled with the scale steps.
void DrawRotated(const DrawDesc& ds) {
    if (ds.angle < 0 || ds.angle > 359) return;
    if (ds.w <= 0 || ds.h <= 0) return;
    int64_t stepX, stepY;
    if (!ScaleSteps(ds, nullptr, nullptr, &stepX, &stepY)) return;
    // Steps past 2^24 (scales under 1/16384) could overflow the 64-bit rotation products far
    // outside the picture; nothing is drawn for them.
    if (stepX > (int64_t{1} << 24) || stepY > (int64_t{1} << 24)) return;
    Bounds c;
    if (!DestBounds(ds, &c)) return;
    const int64_t w = ds.w, h = ds.h;
    const int64_t cosA = CosTable[ds.angle], sinA = SinTable[ds.angle];
    const int64_t halfW = w / 2, halfH = h / 2;
    const int64_t boxW = (std::abs(w * cosA) + std::abs(h * sinA) + 512) >> 10;
    const int64_t boxH = (std::abs(w * sinA) + std::abs(h * cosA) + 512) >> 10;
    const int64_t halfBoxW = boxW / 2, halfBoxH = boxH / 2;
    const int64_t ox = ds.x - (boxW - w) / 2, oy = ds.y - (boxH - h) / 2;

    // Only box pixels inside the clip are ever considered, so walk just those.
    const int64_t i0 = std::max<int64_t>(0, c.left - ox), i1 = std::min<int64_t>(boxW, c.right - ox);
    const int64_t j0 = std::max<int64_t>(0, c.top - oy), j1 = std::min<int64_t>(boxH, c.bottom - oy);
    if (i0 >= i1 || j0 >= j1) return;

    const bool keyed = ds.key != -1;
    const bool filled = ds.fill != -1;
    const uint8_t fill = static_cast<uint8_t>(ds.fill);
    const uint8_t* T = BlendTables[ds.blend];
    const int64_t dp = ds.dst->pitch;
    if (filled && !keyed) {
        // The source is not read: the test uses the scaled extents.
        const int64_t limX = (w * stepX) >> 10, limY = (h * stepY) >> 10;
        for (int64_t j = j0; j < j1; ++j) {
            const int64_t v = ((j * stepY) >> 10) - halfBoxH;
            uint8_t* d = ds.dst->pixels + (oy + j) * dp + ox;
            for (int64_t i = i0; i < i1; ++i) {
                const int64_t u = ((i * stepX) >> 10) - halfBoxW;
                const int64_t srcX = ((u * cosA - v * sinA) >> 10) + halfW;
                const int64_t srcY = ((u * sinA + v * cosA) >> 10) + halfH;
                if (srcX >= 0 && srcX < limX && srcY >= 0 && srcY < limY) d[i] = fill;
            }
        }
        return;
    }
    const ImageRec* S = ds.src;
    if (!SourceUsable(S)) return;
    // The source rectangle limited to the source picture (mend: reads stay inside it).
    const int64_t xLo = std::max<int64_t>(0, -static_cast<int64_t>(ds.sx));
    const int64_t xHi = std::min<int64_t>(w, S->pitch - static_cast<int64_t>(ds.sx));
    const int64_t yLo = std::max<int64_t>(0, -static_cast<int64_t>(ds.sy));
    const int64_t yHi = std::min<int64_t>(h, S->height - static_cast<int64_t>(ds.sy));
    if (xLo >= xHi || yLo >= yHi) return;
    const bool keyInRange = ds.key >= 0 && ds.key <= 255;
    const uint8_t key = static_cast<uint8_t>(ds.key);
    const int64_t base = static_cast<int64_t>(ds.sy) * S->pitch + ds.sx;
    if (sinA == 0 && i1 - i0 <= kMaxColumns) {
        // Without a sine (0 and 180 degrees, as every shadow the game casts unturned) the source
        // column follows the box column alone and the source row the box row alone: the columns that
        // land inside the source are found once, and each row inside it visits only those.
        static int32_t srcCols[kMaxColumns], boxCols[kMaxColumns];
        int64_t n = 0, fx = i0 * stepX;
        for (int64_t i = i0; i < i1; ++i, fx += stepX) {
            const int64_t srcX = ((((fx >> 10) - halfBoxW) * cosA) >> 10) + halfW;
            if (srcX < xLo || srcX >= xHi) continue;
            srcCols[n] = static_cast<int32_t>(srcX);
            boxCols[n++] = static_cast<int32_t>(i);
        }
        if (n == 0) return;
        const bool skipKey = keyed && keyInRange;
        for (int64_t j = j0; j < j1; ++j) {
            const int64_t srcY = (((((j * stepY) >> 10) - halfBoxH) * cosA) >> 10) + halfH;
            if (srcY < yLo || srcY >= yHi) continue;
            const uint8_t* s = S->pixels + base + srcY * S->pitch;
            uint8_t* d = ds.dst->pixels + (oy + j) * dp + ox;
            for (int64_t k = 0; k < n; ++k) {
                const uint8_t v = s[srcCols[k]];
                if (skipKey && v == key) continue;
                uint8_t& o = d[boxCols[k]];
                o = filled ? T[fill << 8 | o] : T[v << 8 | o];
            }
        }
        return;
    }
    for (int64_t j = j0; j < j1; ++j) {
        const int64_t v = ((j * stepY) >> 10) - halfBoxH;
        const int64_t vs = v * sinA, vc = v * cosA;
        // Along a row the source column and row each move one way only, so when both ends of the
        // row fall on one side of the source the whole row does (a small shadow skips most rows).
        {
            const int64_t ua = ((i0 * stepX) >> 10) - halfBoxW, ub = (((i1 - 1) * stepX) >> 10) - halfBoxW;
            const int64_t xa = ((ua * cosA - vs) >> 10) + halfW, xb = ((ub * cosA - vs) >> 10) + halfW;
            const int64_t ya = ((ua * sinA + vc) >> 10) + halfH, yb = ((ub * sinA + vc) >> 10) + halfH;
            if (std::max(xa, xb) < xLo || std::min(xa, xb) >= xHi || std::max(ya, yb) < yLo ||
                std::min(ya, yb) >= yHi)
                continue;
        }
        uint8_t* d = ds.dst->pixels + (oy + j) * dp + ox;
        int64_t fx = i0 * stepX;
        for (int64_t i = i0; i < i1; ++i, fx += stepX) {
            const int64_t u = (fx >> 10) - halfBoxW;
            const int64_t srcX = ((u * cosA - vs) >> 10) + halfW;
            const int64_t srcY = ((u * sinA + vc) >> 10) + halfH;
            if (srcX < xLo || srcX >= xHi || srcY < yLo || srcY >= yHi) continue;
            const uint8_t s = S->pixels[base + srcY * S->pitch + srcX];
            if (keyed && keyInRange && s == key) continue;
            d[i] = filled ? T[fill << 8 | d[i]] : T[s << 8 | d[i]];
        }
    }
}

}  // namespace

int32_t DrawImage(const DrawDesc* ds) {
    switch (ds->mode) {
        case DRAW_COPY:
            DrawCopy(*ds);
            return 1;
        case DRAW_BLEND:
            if (!BlendIndexValid(ds->blend)) return 0;
            DrawBlend(*ds);
            return 1;
        case DRAW_SCALE:
            DrawScaled(*ds, false);
            return 1;
        case DRAW_SCALE_BLEND:
            if (!BlendIndexValid(ds->blend)) return 0;
            DrawScaled(*ds, true);
            return 1;
        case DRAW_ROTATE:
            if (!BlendIndexValid(ds->blend)) return 0;
            DrawRotated(*ds);
            return 1;
        default:
            return 1;
    }
}
