// Blend-table build speed: the 15 standard tables with the indexed nearest-colour search against the
// plain 256-entry search, on the same random palette. The ratio is printed at the end.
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
BENCHMARK(BuildAllTables_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildAllTables_PlainSearch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return benchratio::Run(argc, argv, {{"BuildAllTables_Ours", "BuildAllTables_PlainSearch"}});
}
