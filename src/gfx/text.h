// Text, digits and the parts table: the game has no font; letters, digits, punctuation and every
// interface piece are rectangles of one sheet image, the PartsImage, listed by the parts table.
#pragma once
#include <cstdint>

#include "content/interface_parts.h"
#include "content/parts_table_format.h"
#include "gfx/draw.h"
#include "gfx/image.h"

// Loaded by the loading scene each time it runs; zero at program start.
extern PartsTableFile PartsTable;
extern ImageRec PartsImage;

// Glyph bases the callers use.
constexpr int16_t kLetterBase = kPartLetterA;
constexpr int16_t kDigitBase = kPartDigitZero;
constexpr int16_t kTitleDigitBase = kPartSmallDigitZero;

// Part `part` of the PartsTable; an empty part for a number outside the table.
const PartRec& PartAt(int32_t part);

// A descriptor that copies part `part` of the PartsImage into the FrameImage at (x, y) within
// `clip`, transparent index `key`, no fill, mode DRAW_COPY; the caller changes mode and blend.
DrawDesc PartDrawDesc(int32_t part, int32_t x, int32_t y, const RectRec& clip, int32_t key);
// The same for DrawString: `text` in glyphs of the PartsTable, transparent index 97.
DrawDesc TextDrawDesc(const char* text, int32_t x, int32_t y, const RectRec& clip);

// Reads the whole file into `table`; when it cannot be opened the table is left as it was.
// A short file leaves the rest of the table as it was.
void LoadPartsTable(PartsTableFile* table, const char* path);

// Draws ds.text glyph by glyph from ds.parts (x, y, clip, key, fill, blend, mode, angle and scale
// apply to every glyph; w, h, sx, sy are ignored). Digits sit one row higher than letters; each
// glyph advances by its own width plus `spacing`. Characters without a part repeat the previous
// character's part; a leading one draws nothing.
void DrawString(const DrawDesc* ds, int16_t digitBase, int16_t letterBase, int8_t spacing);
inline void DrawString(const DrawDesc& ds, int16_t digitBase, int16_t letterBase, int8_t spacing) {
    DrawString(&ds, digitBase, letterBase, spacing);
}
