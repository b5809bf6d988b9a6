// Blend tables: for a source index s drawn over a destination index d, entry s * 256 + d of a table
// is the palette index nearest to the mixed colour. Fifteen tables (eleven 10 % mixing steps, add,
// multiply, subtract, divide) are cached as ".tbl2" files in the working directory (or the cache
// folder the process shell names) and computed and written there when their file is missing.
#pragma once
#include <cstdint>
#include <string>

#include "gfx/display.h"
#include "gfx/image.h"

constexpr int kBlendSlots = 20;
constexpr int kBlendTableSize = 65536;
constexpr int kBlendNameSize = 64;

// Slots 0..14 are filled by BuildBlendTables; 15..19 stay zero.
extern uint8_t BlendTables[kBlendSlots][kBlendTableSize];
// Whether slot's table gives back the source index for every pair whose source is not `key` (the
// 100 % table, where only a colour the palette repeats, such as the key's, maps elsewhere): a keyed
// blend through it draws what a keyed copy draws. key -1 asks for every pair. Worked out once per
// slot after each BlendTablesChanged; false for slots outside 0..19.
bool BlendTableIsIdentity(int32_t slot, int32_t key = -1);
// Every writer of BlendTables calls this afterwards (the functions below do so themselves).
void BlendTablesChanged();
// The folder BuildBlendTables keeps its cache files in; empty: the working folder. Set at start-up.
extern std::string BlendCacheFolder;

// Mix kinds 0..100 (source percentage), then the four light effects.
enum : int32_t {
    BLEND_ADD = 101,       // min(255, cs + cd)
    BLEND_MULTIPLY = 102,  // min(255, cs * cd)
    BLEND_SUBTRACT = 103,  // max(0, cs - cd)
    BLEND_DIVIDE = 104,    // cd == 0 ? 0 : cs / cd
};

struct BlendTableList {
    char names[kBlendSlots][kBlendNameSize];
    int32_t kinds[kBlendSlots];
    int32_t count;
};

// The list the loading scene builds: "Alpha0Tbl.tbl2" ... "AlphaSub+Tbl.tbl2", count 15.
void MakeBlendTableList(BlendTableList* list);

// One channel of the mixed colour for a kind (0..255); kinds above 104 give -1 (nothing computed).
int32_t BlendChannel(int32_t kind, int32_t cs, int32_t cd);

// Computes table `kind` for `entries` into `table` with the nearest-colour search of `palette`;
// 0 when the kind computes nothing (the table is left as it was).
int32_t ComputeBlendTable(const GdiPalette* palette, const PaletteEntry* entries, int32_t kind,
                          uint8_t* table);
// The same with the plain 256-entry search (the reference the fast build is checked against).
int32_t ComputeBlendTablePlain(const GdiPalette* palette, const PaletteEntry* entries, int32_t kind,
                               uint8_t* table);

// 1 when slot was read from its file or computed and written; 0 when writing failed (the computed
// table is still used). A short file fills only the start of the slot.
int32_t LoadOrMakeBlendTable(const GdiPalette* palette, const char* name, const PaletteEntry* entries,
                             int32_t slot, int32_t kind);
// Fills slots 0..count-1 in order; always 1. The window is not used.
int32_t BuildBlendTables(WindowHandle window, const GdiPalette* palette, const PaletteEntry* entries,
                         BlendTableList list);
