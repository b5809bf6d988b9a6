// Blend tables: computed from the game palette with the nearest-colour search, cached one file per
// table in the working directory. The mix rounds its factors to 32-bit floats first; that rounding
// is part of the result (kind 10 mixes 100 over 100 to 99), so it is kept exactly.
#include "gfx/blend_tables.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/files.h"

uint8_t BlendTables[kBlendSlots][kBlendTableSize];
std::string BlendCacheFolder;

namespace {
// Per slot: rows that do not give back their source (-1 unknown), and the first of them.
int32_t OtherRows[kBlendSlots];
int32_t FirstOtherRow[kBlendSlots];
bool RowsCounted = false;
}  // namespace

bool BlendTableIsIdentity(int32_t slot, int32_t key) {
    if (slot < 0 || slot >= kBlendSlots) return false;
    if (!RowsCounted) BlendTablesChanged();
    if (OtherRows[slot] < 0) {
        OtherRows[slot] = 0;
        for (int s = 0; s < 256; ++s) {
            const uint8_t* row = BlendTables[slot] + s * 256;
            bool same = true;
            for (int d = 0; d < 256; ++d) same &= row[d] == s;
            if (!same && OtherRows[slot]++ == 0) FirstOtherRow[slot] = s;
        }
    }
    return OtherRows[slot] == 0 || (OtherRows[slot] == 1 && FirstOtherRow[slot] == key);
}

void BlendTablesChanged() {
    for (int32_t& n : OtherRows) n = -1;
    RowsCounted = true;
}

namespace {

struct ListEntry {
    const char* name;
    int32_t kind;
};
constexpr ListEntry kStandardList[] = {
    {"Alpha0Tbl.tbl2", 0},
    {"Alpha10Tbl.tbl2", 10},
    {"Alpha20Tbl.tbl2", 20},
    {"Alpha30Tbl.tbl2", 30},
    {"Alpha40Tbl.tbl2", 40},
    {"Alpha50Tbl.tbl2", 50},
    {"Alpha60Tbl.tbl2", 60},
    {"Alpha70Tbl.tbl2", 70},
    {"Alpha80Tbl.tbl2", 80},
    {"Alpha90Tbl.tbl2", 90},
    {"Alpha100Tbl.tbl2", 100},
    {"AlphaAddTbl.tbl2", BLEND_ADD},
    {"AlphaAdd+Tbl.tbl2", BLEND_MULTIPLY},
    {"AlphaSubTbl.tbl2", BLEND_SUBTRACT},
    {"AlphaSub+Tbl.tbl2", BLEND_DIVIDE},
};

using NearestFn = int32_t (*)(const GdiPalette*, uint32_t);

int32_t Compute(const GdiPalette* palette, const PaletteEntry* entries, int32_t kind, uint8_t* table,
                NearestFn nearest) {
    if (kind < 0 || kind > BLEND_DIVIDE || !entries) return 0;
    // Every channel of every pair is one of 65,536 channel mixes; work them out once.
    static uint8_t mix[256][256];
    for (int cs = 0; cs < 256; ++cs)
        for (int cd = 0; cd < 256; ++cd) mix[cs][cd] = static_cast<uint8_t>(BlendChannel(kind, cs, cd));
    for (int s = 0; s < 256; ++s) {
        const PaletteEntry& cs = entries[s];
        for (int d = 0; d < 256; ++d) {
            const PaletteEntry& cd = entries[d];
            const uint32_t r = mix[cs.red][cd.red], g = mix[cs.green][cd.green], b = mix[cs.blue][cd.blue];
            table[s << 8 | d] = static_cast<uint8_t>(nearest(palette, r | g << 8 | b << 16));
        }
    }
    BlendTablesChanged();
    return 1;
}

}  // namespace

void MakeBlendTableList(BlendTableList* list) {
    std::memset(list, 0, sizeof *list);
    for (const ListEntry& e : kStandardList) {
        std::snprintf(list->names[list->count], kBlendNameSize, "%s", e.name);
        list->kinds[list->count] = e.kind;
        ++list->count;
    }
}

int32_t BlendChannel(int32_t kind, int32_t cs, int32_t cd) {
    if (kind >= 0 && kind <= 100) {
        const float a = static_cast<float>(kind) / 100.0f;
        const float b = 1.0f - a;
        const double mixed = cs * static_cast<double>(a) + cd * static_cast<double>(b);
        const int32_t v = static_cast<int32_t>(mixed);
        return v > 255 ? 255 : v;
    }
    switch (kind) {
        case BLEND_ADD:
            return cs + cd > 255 ? 255 : cs + cd;
        case BLEND_MULTIPLY:
            return cs * cd > 255 ? 255 : cs * cd;
        case BLEND_SUBTRACT:
            return cs - cd < 0 ? 0 : cs - cd;
        case BLEND_DIVIDE:
            return cd == 0 ? 0 : cs / cd;
        default:
            return -1;
    }
}

int32_t ComputeBlendTable(const GdiPalette* palette, const PaletteEntry* entries, int32_t kind,
                          uint8_t* table) {
    return Compute(palette, entries, kind, table, NearestPaletteIndex);
}

int32_t ComputeBlendTablePlain(const GdiPalette* palette, const PaletteEntry* entries, int32_t kind,
                               uint8_t* table) {
    return Compute(palette, entries, kind, table, NearestPaletteIndexPlain);
}

int32_t LoadOrMakeBlendTable(const GdiPalette* palette, const char* name, const PaletteEntry* entries,
                             int32_t slot, int32_t kind) {
    if (slot < 0 || slot >= kBlendSlots || !name) return 0;
    uint8_t* table = BlendTables[slot];
    // Shared, since the cache is only ever replaced whole by a rename; a folder or pipe of that name
    // holds no table and counts as missing.
    if (FileHandle f = OpenFileShared(name)) {
        // Trusted as it stands; a short file fills only the start of the slot.
        ReadFileData(f, table, kBlendTableSize);
        CloseFile(f);
        BlendTablesChanged();
        return 1;
    }
    ComputeBlendTable(palette, entries, kind, table);
    // A torn cache file would be trusted on every later start, so write a temporary file and move it
    // into place only once it is complete.
    char temp[1024];
    const int len = std::snprintf(temp, sizeof temp, "%s.tmp", name);
    if (len < 0 || len >= static_cast<int>(sizeof temp)) return 0;
    FileHandle out = OpenFileWrite(temp);
    bool written = out != nullptr;
    if (out) {
        written = WriteFileData(out, table, kBlendTableSize) == static_cast<int32_t>(kBlendTableSize);
        written = PlatformFlush(out) == 1 && written;
        written = CloseFile(out) == 1 && written;
    }
    if (!written || PlatformRename(temp, name) != 1) {
        if (out) PlatformRemove(temp);
        // The table is in memory; without its file every start builds it again, slowly, unexplained.
        std::fprintf(stderr, "zelvane: %s could not be saved%s\n", name,
                     out && !written ? " (disk full?)" : "");
        return 0;
    }
    return 1;
}

int32_t BuildBlendTables(WindowHandle, const GdiPalette* palette, const PaletteEntry* entries,
                         BlendTableList list) {
    const int32_t count = list.count < 0 ? 0 : (list.count > kBlendSlots ? kBlendSlots : list.count);
    for (int32_t i = 0; i < count; ++i) {
        list.names[i][kBlendNameSize - 1] = '\0';
        const std::string path =
            BlendCacheFolder.empty() ? std::string(list.names[i]) : BlendCacheFolder + "/" + list.names[i];
        LoadOrMakeBlendTable(palette, path.c_str(), entries, i, list.kinds[i]);
    }
    return 1;
}
