// Run lists of keyed sprite rectangles, built on first draw into fixed pools (nothing is allocated)
// and found again through a small open-addressed table. Forgetting a sheet starts a new generation:
// every entry of the old one reads as empty and the pools are reused from the start.
#include "gfx/sprite_runs.h"

#include <cstring>
#include <initializer_list>

namespace {

struct Sheet {
    const ImageRec* rec;
    const uint8_t* pixels;  // as kept: a record whose pixels moved is no longer trusted
    int32_t pitch, height;
};

struct Run {
    uint16_t row, x, len;  // from the rectangle's top-left; one list for all rows, in row order
};

struct Entry {
    const ImageRec* sheet;
    int32_t sx, sy, w, h;
    uint32_t generation;  // 0 or an old generation = empty slot
    int32_t rows;         // first row index in RowPool, -1 = did not fit the pools
    uint8_t key;
};

constexpr int kMaxSheets = 8;
constexpr uint32_t kEntries = 4096;  // a power of two
constexpr uint32_t kProbes = 32;
constexpr uint32_t kRunPoolSize = 1u << 19;
constexpr uint32_t kRowPoolSize = 1u << 17;

Sheet Sheets[kMaxSheets];
Entry Entries[kEntries];
Run RunPool[kRunPoolSize];
uint32_t RowPool[kRowPoolSize];  // run index where each row starts, one more than the rows
uint32_t RunsUsed, RowsUsed;
uint32_t Generation = 1;

bool Kept(const ImageRec* src) {
    for (const Sheet& s : Sheets)
        if (s.rec == src) return src->pixels == s.pixels && src->pitch == s.pitch && src->height == s.height;
    return false;
}

uint32_t Hash(const ImageRec* sheet, int32_t sx, int32_t sy, int32_t w, int32_t h, uint8_t key) {
    uint64_t v = reinterpret_cast<uintptr_t>(sheet);
    for (uint64_t f : {uint64_t(uint32_t(sx)), uint64_t(uint32_t(sy)), uint64_t(uint32_t(w)),
                       uint64_t(uint32_t(h)), uint64_t(key)})
        v = (v ^ f) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(v >> 40);
}

// Scans the rectangle into the pools; -1 (and the pools untouched) when they are too full.
int32_t Build(const ImageRec* src, int32_t sx, int32_t sy, int32_t w, int32_t h, uint8_t key) {
    if (RowsUsed + static_cast<uint64_t>(h) + 1 > kRowPoolSize) return -1;
    const uint32_t firstRow = RowsUsed;
    uint32_t runs = RunsUsed;
    for (int32_t j = 0; j < h; ++j) {
        RowPool[firstRow + j] = runs;
        const uint8_t* s = src->pixels + static_cast<int64_t>(sy + j) * src->pitch + sx;
        int32_t i = 0;
        while (i < w) {
            while (i < w && s[i] == key) ++i;
            const int32_t start = i;
            while (i < w && s[i] != key) ++i;
            if (i == start) break;
            if (runs == kRunPoolSize) return -1;
            RunPool[runs++] =
                Run{static_cast<uint16_t>(j), static_cast<uint16_t>(start), static_cast<uint16_t>(i - start)};
        }
    }
    RowPool[firstRow + h] = runs;
    RowsUsed = firstRow + h + 1;
    RunsUsed = runs;
    return static_cast<int32_t>(firstRow);
}

// The row indexes of the rectangle's runs, built on first use; null when they do not fit.
const uint32_t* FindRuns(const ImageRec* src, int32_t sx, int32_t sy, int32_t w, int32_t h, uint8_t key) {
    // Sprites of one kind come in batches: the last rectangle found is tried first.
    static const Entry* last = nullptr;
    if (last && last->generation == Generation && last->rows >= 0 && last->sheet == src && last->sx == sx &&
        last->sy == sy && last->w == w && last->h == h && last->key == key)
        return RowPool + last->rows;
    const uint32_t hash = Hash(src, sx, sy, w, h, key);
    for (uint32_t p = 0; p < kProbes; ++p) {
        Entry& e = Entries[(hash + p) & (kEntries - 1)];
        if (e.generation != Generation)
            e = Entry{src, sx, sy, w, h, Generation, Build(src, sx, sy, w, h, key), key};
        else if (!(e.sheet == src && e.sx == sx && e.sy == sy && e.w == w && e.h == h && e.key == key))
            continue;
        if (e.rows < 0) return nullptr;
        last = &e;
        return RowPool + e.rows;
    }
    return nullptr;
}

// Overlapping word moves: short runs cost two or three stores, never a byte loop.
inline void CopyRun(uint8_t* d, const uint8_t* s, uint32_t n) {
    if (n >= 16) {
        uint8_t v[16];
        for (uint32_t i = 0; i + 16 < n; i += 16) {
            std::memcpy(v, s + i, 16);
            std::memcpy(d + i, v, 16);
        }
        std::memcpy(v, s + n - 16, 16);
        std::memcpy(d + n - 16, v, 16);
    } else if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + n - 8, 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + n - 4, 4);
        std::memcpy(d, &a, 4);
        std::memcpy(d + n - 4, &b, 4);
    } else {
        d[0] = s[0];
        d[n >> 1] = s[n >> 1];
        d[n - 1] = s[n - 1];
    }
}

inline void FillRun(uint8_t* d, uint64_t fills, uint32_t n) {
    if (n >= 8) {
        for (uint32_t i = 0; i + 8 < n; i += 8) std::memcpy(d + i, &fills, 8);
        std::memcpy(d + n - 8, &fills, 8);
    } else if (n >= 4) {
        const uint32_t v = static_cast<uint32_t>(fills);
        std::memcpy(d, &v, 4);
        std::memcpy(d + n - 4, &v, 4);
    } else {
        const uint8_t v = static_cast<uint8_t>(fills);
        d[0] = v;
        d[n >> 1] = v;
        d[n - 1] = v;
    }
}

// Runs first..end of the rows r0.. drawn at d (the trimmed rectangle's top-left); columns c0..c1 of
// the rectangle are visible, all of them when kWhole.
template <bool kFill, bool kWhole>
void DrawRuns(uint8_t* d, int64_t dp, const uint8_t* s, int64_t sp, const Run* r, const Run* end, int64_t r0,
              int64_t c0, int64_t c1, uint64_t fills) {
    for (; r < end; ++r) {
        const int64_t row = r->row - r0;
        int64_t lo = r->x, hi = r->x + r->len;
        if (!kWhole) {
            lo = lo > c0 ? lo : c0;
            hi = hi < c1 ? hi : c1;
            if (lo >= hi) continue;
        }
        uint8_t* o = d + row * dp + (lo - c0);
        if (kFill)
            FillRun(o, fills, static_cast<uint32_t>(hi - lo));
        else
            CopyRun(o, s + row * sp + lo, static_cast<uint32_t>(hi - lo));
    }
}

}  // namespace

void KeepSheetRuns(const ImageRec* sheet) {
    if (!sheet || !sheet->pixels || sheet->pitch <= 0 || sheet->height <= 0) return;
    ForgetSheetRuns(sheet);
    for (Sheet& s : Sheets)
        if (!s.rec) {
            s = Sheet{sheet, sheet->pixels, sheet->pitch, sheet->height};
            return;
        }
}

void ForgetSheetRuns(const ImageRec* sheet) {
    for (Sheet& s : Sheets)
        if (s.rec == sheet) {
            s = Sheet{};
            ++Generation;
            if (Generation == 0) {
                std::memset(Entries, 0, sizeof Entries);
                Generation = 1;
            }
            RunsUsed = RowsUsed = 0;
        }
}

bool DrawCopyRuns(const ImageRec* dst, const ImageRec* src, int32_t sx, int32_t sy, int32_t w, int32_t h,
                  uint8_t key, int32_t fill, int64_t x, int64_t y, int64_t tw, int64_t th, int64_t tsx,
                  int64_t tsy) {
    if (!src || src->pixels == dst->pixels || !Kept(src)) return false;
    if (sx < 0 || sy < 0 || w <= 0 || h <= 0 || w > 65535 || h > 65535) return false;
    if (static_cast<int64_t>(sx) + w > src->pitch || static_cast<int64_t>(sy) + h > src->height) return false;
    const int64_t c0 = tsx - sx, r0 = tsy - sy;
    if (c0 < 0 || r0 < 0 || c0 + tw > w || r0 + th > h) return false;
    const uint32_t* rows = FindRuns(src, sx, sy, w, h, key);
    if (!rows) return false;
    const int64_t dp = dst->pitch, sp = src->pitch;
    uint8_t* d = dst->pixels + y * dp + x;
    const uint8_t* s = src->pixels + tsy * sp + sx;
    const Run* first = RunPool + rows[r0];
    const Run* end = RunPool + rows[r0 + th];
    const int64_t c1 = c0 + tw;
    const uint64_t fills = 0x0101010101010101ull * static_cast<uint8_t>(fill);
    if (c0 == 0 && tw == w) {
        if (fill != -1)
            DrawRuns<true, true>(d, dp, s, sp, first, end, r0, c0, c1, fills);
        else
            DrawRuns<false, true>(d, dp, s, sp, first, end, r0, c0, c1, fills);
    } else if (fill != -1) {
        DrawRuns<true, false>(d, dp, s, sp, first, end, r0, c0, c1, fills);
    } else {
        DrawRuns<false, false>(d, dp, s, sp, first, end, r0, c0, c1, fills);
    }
    return true;
}
