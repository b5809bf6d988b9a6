// Blend-table build speed: the 15 standard tables with the indexed nearest-colour search against the
// plain 256-entry search and against the best plain search we could write (each mixed colour searched
// once, its distances in a loop the compiler vectorises), on the same random palette. Every peer's
// tables are checked against ours before timing. The ratios are printed at the end.
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "draw_bench_ratios.h"
#include "gfx/blend_tables.h"

namespace {

struct Palette {
    PaletteEntry entries[256];
    std::vector<uint8_t> info = std::vector<uint8_t>(kImageInfoSize);
    GdiPalette* handle = nullptr;
    BlendTableList list;
    Palette() {
        std::mt19937 rng(11);
        for (int i = 0; i < 256; ++i) {
            entries[i] = PaletteEntry{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0};
            info[40 + 4 * i] = entries[i].blue;
            info[40 + 4 * i + 1] = entries[i].green;
            info[40 + 4 * i + 2] = entries[i].red;
        }
        MakeGdiPalette(info.data(), &handle);
        MakeBlendTableList(&list);
    }
};

Palette& P() {
    static Palette p;
    return p;
}

void BuildAllTables_Ours(benchmark::State& st) {
    std::vector<uint8_t> t(kBlendTableSize);
    for (auto _ : st) {
        // The palette index is part of the build: it is made from each new game palette.
        GdiPalette* h = nullptr;
        MakeGdiPalette(P().info.data(), &h);
        for (int i = 0; i < P().list.count; ++i)
            ComputeBlendTable(h, P().entries, P().list.kinds[i], t.data());
        DeleteGdiPalette(&h);
        benchmark::DoNotOptimize(t.data());
    }
}
void BuildAllTables_PlainSearch(benchmark::State& st) {
    std::vector<uint8_t> t(kBlendTableSize);
    for (auto _ : st) {
        for (int i = 0; i < P().list.count; ++i)
            ComputeBlendTablePlain(P().handle, P().entries, P().list.kinds[i], t.data());
        benchmark::DoNotOptimize(t.data());
    }
}
// The plain search made as fast as it goes without an index: channels as separate arrays so the
// 256 distances are one vectorised loop, the first smallest found after, and each colour's answer
// kept (a bit per colour says it is known) since the 15 tables meet far fewer than 983,040 colours.
struct MemoSearch {
    alignas(64) int32_t r[256], g[256], b[256], d[256];
    std::vector<uint8_t> answer = std::vector<uint8_t>(1u << 24);
    std::vector<uint64_t> known = std::vector<uint64_t>((1u << 24) / 64);

    explicit MemoSearch(const PaletteEntry* e) {
        for (int i = 0; i < 256; ++i) r[i] = e[i].red, g[i] = e[i].green, b[i] = e[i].blue;
    }
    uint8_t Nearest(uint32_t colour) {
        uint64_t& word = known[colour >> 6];
        const uint64_t bit = uint64_t{1} << (colour & 63);
        if (word & bit) return answer[colour];
        const int32_t cr = colour & 0xFF, cg = (colour >> 8) & 0xFF, cb = (colour >> 16) & 0xFF;
        int32_t best = INT32_MAX;
        for (int i = 0; i < 256; ++i) {
            const int32_t dr = cr - r[i], dg = cg - g[i], db = cb - b[i];
            d[i] = dr * dr + dg * dg + db * db;
            best = d[i] < best ? d[i] : best;
        }
        int i = 0;
        while (d[i] != best) ++i;
        word |= bit;
        answer[colour] = static_cast<uint8_t>(i);
        return answer[colour];
    }
};

void MemoTables(const PaletteEntry* entries, const BlendTableList& list, uint8_t* out) {
    MemoSearch m(entries);
    static uint8_t mix[256][256];
    for (int t = 0; t < list.count; ++t) {
        for (int cs = 0; cs < 256; ++cs)
            for (int cd = 0; cd < 256; ++cd) mix[cs][cd] = static_cast<uint8_t>(BlendChannel(list.kinds[t], cs, cd));
        uint8_t* table = out + static_cast<size_t>(t) * kBlendTableSize;
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d) {
                const PaletteEntry &es = entries[s], &ed = entries[d];
                const uint32_t c = mix[es.red][ed.red] | mix[es.green][ed.green] << 8 | mix[es.blue][ed.blue] << 16;
                table[s << 8 | d] = m.Nearest(c);
            }
    }
}

void BuildAllTables_MemoisedPlainSearch(benchmark::State& st) {
    std::vector<uint8_t> t(static_cast<size_t>(P().list.count) * kBlendTableSize);
    for (auto _ : st) {
        MemoTables(P().entries, P().list, t.data());
        benchmark::DoNotOptimize(t.data());
    }
}

// Every peer must build the very bytes ours builds.
bool PeersAgree() {
    const Palette& p = P();
    std::vector<uint8_t> ours(kBlendTableSize), plain(kBlendTableSize);
    std::vector<uint8_t> memo(static_cast<size_t>(p.list.count) * kBlendTableSize);
    MemoTables(p.entries, p.list, memo.data());
    for (int i = 0; i < p.list.count; ++i) {
        ComputeBlendTable(p.handle, p.entries, p.list.kinds[i], ours.data());
        ComputeBlendTablePlain(p.handle, p.entries, p.list.kinds[i], plain.data());
        if (ours != plain || std::memcmp(ours.data(), memo.data() + static_cast<size_t>(i) * kBlendTableSize,
                                         kBlendTableSize) != 0)
            return false;
    }
    return true;
}

BENCHMARK(BuildAllTables_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildAllTables_PlainSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildAllTables_MemoisedPlainSearch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!PeersAgree()) {
        std::fprintf(stderr, "bench_blend: a peer's tables differ from ours\n");
        return 1;
    }
    return benchratio::Run(argc, argv,
                           {{"BuildAllTables_Ours", "BuildAllTables_PlainSearch"},
                            {"BuildAllTables_Ours", "BuildAllTables_MemoisedPlainSearch"}});
}
