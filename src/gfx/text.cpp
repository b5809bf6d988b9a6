// The parts table and text drawing. A text is a row of parts placed edge to edge, each keeping its
// own width (proportional spacing), with digits one row higher than letters.
#include "gfx/text.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "base/pixels.h"
#include "gfx/display.h"
#include "platform/files.h"

static_assert(std::endian::native == std::endian::little, "the table is read as its file image");

PartsTableFile PartsTable;
ImageRec PartsImage;

void LoadPartsTable(PartsTableFile* table, const char* path) {
    // Read-only and shared: the table is never written, so a write-protected install still starts.
    FileHandle file = OpenFileShared(path);
    if (!file) return;
    ReadFileData(file, table, sizeof *table);
    CloseFile(file);
}

const PartRec& PartAt(int32_t part) {
    static const PartRec kNone{};
    if (part < 0 || part >= kPartCount) return kNone;
    return PartsTable.parts[part];
}

DrawDesc PartDrawDesc(int32_t part, int32_t x, int32_t y, const RectRec& clip, int32_t key) {
    DrawDesc ds;
    std::memset(&ds, 0, sizeof ds);
    const PartRec& p = PartAt(part);
    ds.dst = &FrameImage;
    ds.src = &PartsImage;
    ds.x = x;
    ds.y = y;
    ds.w = p.width;
    ds.h = p.height;
    ds.sx = p.x;
    ds.sy = p.y;
    ds.clip = clip;
    ds.key = key;
    ds.fill = -1;
    ds.mode = DRAW_COPY;
    return ds;
}

DrawDesc TextDrawDesc(const char* text, int32_t x, int32_t y, const RectRec& clip) {
    DrawDesc ds;
    std::memset(&ds, 0, sizeof ds);
    ds.dst = &FrameImage;
    ds.src = &PartsImage;  // the glyphs' sheet: without it no digit is drawn
    ds.parts = &PartsTable;
    std::snprintf(ds.text, sizeof ds.text, "%s", text);
    ds.x = x;
    ds.y = y;
    ds.clip = clip;
    ds.key = kTransparentIndex;
    ds.fill = -1;
    ds.mode = DRAW_COPY;
    return ds;
}

namespace {

// Part number for a character, or -1 when it has none of its own; digits set *digit.
int32_t GlyphPart(char c, int16_t digitBase, int16_t letterBase, bool* digit) {
    *digit = false;
    if (c >= 'a' && c <= 'z') return letterBase + (c - 'a');
    if (c >= 'A' && c <= 'Z') return letterBase + (c - 'A');
    if (c >= '0' && c <= '9') {
        *digit = true;
        return digitBase + (c - '0');
    }
    switch (c) {
        case ' ':
            return kPartSpace;
        case '.':
            return kPartPeriod;
        case '[':
            return kPartOpenBracket;
        case ']':
            return kPartCloseBracket;
        case '/':
            return kPartSlash;
        case ':':
            return kPartColon;
        default:
            return -1;
    }
}

}  // namespace

void DrawString(const DrawDesc* t, int16_t digitBase, int16_t letterBase, int8_t spacing) {
    if (!t->parts) return;
    const size_t n = strnlen(t->text, 255);
    int64_t advance = 0;
    int32_t part = -1;  // none yet: a leading character without a part draws nothing
    for (size_t k = 0; k < n; ++k) {
        bool digit = false;
        const int32_t own = GlyphPart(t->text[k], digitBase, letterBase, &digit);
        int32_t yy = t->y;
        if (own >= 0) {
            part = own;
            if (digit) yy = t->y - 1;
        }
        // Bases come from callers and widths from the file: a part outside the table draws nothing.
        if (part < 0 || part >= kPartCount) continue;
        const PartRec& rec = t->parts->parts[part];
        DrawDesc ds;
        std::memset(&ds, 0, sizeof ds);
        ds.dst = t->dst;
        ds.src = t->src;
        ds.clip = t->clip;
        ds.key = t->key;
        ds.fill = t->fill;
        ds.blend = t->blend;
        ds.mode = t->mode;
        ds.angle = t->angle;
        ds.scaleX = t->scaleX;
        ds.scaleY = t->scaleY;
        const int64_t x = t->x + advance;
        if (x < INT32_MIN || x > INT32_MAX) break;
        ds.x = static_cast<int32_t>(x);
        ds.y = yy;
        ds.w = rec.width;
        ds.h = rec.height;
        ds.sx = rec.x;
        ds.sy = rec.y;
        DrawImage(&ds);
        advance += static_cast<int64_t>(spacing) + rec.width;
    }
}
