// Bitmap images in memory: the record every picture of the game lives in (frame buffer, parts and
// sprite sheets, backgrounds, the pause snapshot), the loader of ".bmp" files and their signed
// ".hcs" variant, and the palette object the blend-table builder searches for nearest colours.
#pragma once
#include <cstdint>

#include "platform/window.h"

// 8-bit images: one byte per pixel, an index into the 256-entry colour table of `info`.
// Empty when both pointers are null; otherwise fully loaded. Rows are top-down in memory.
struct ImageRec {
    uint8_t* pixels;         // height rows of pitch bytes, row 0 at the top
    uint8_t fileHeader[14];  // the file header as read, kept for writing the image back
    uint8_t* info;           // kImageInfoSize bytes: information header + 256 x (blue, green, red, 0)
    int32_t pitch;           // width x (bit count / 8), no padding
    int32_t height;
};

constexpr int32_t kBmpInfoHeaderSize = 40;
constexpr int32_t kColourTableSize = 1024;
constexpr int32_t kImageInfoSize = kBmpInfoHeaderSize + kColourTableSize;  // 1064
constexpr uint32_t kHcsSignature = 0x06011983;
// Largest pixel block (and row) the loader allocates; larger pictures fail as out of memory, as they
// would on the 32-bit system the files come from.
constexpr int64_t kMaxImageBytes = int64_t{1} << 28;

// Fields of the information header inside `info` (0 when the record is empty).
int32_t ImageWidth(const ImageRec& image);
int32_t ImageHeight(const ImageRec& image);
int32_t ImageBitCount(const ImageRec& image);
// Colour-table entry i as blue, green, red, reserved (null when the record is empty).
const uint8_t* ImageColour(const ImageRec& image, int i);

// Empties the record, then loads the file; 1 loaded (rows top-down), 0 failed after one message box
// owned by `window` (the record is then empty). Called by the loading scene and stage set-up.
int32_t LoadBMP(WindowHandle window, const char* path, ImageRec* image);
// Frees pixels then info; safe on an empty record.
void FreeImage(ImageRec* image);
// Reverses the row order in place (file order <-> memory order); unchanged if memory runs out.
void FlipRows(ImageRec* image);

// Our own stand-in for the system palette object: 256 colours plus a search index so that the
// nearest-colour search of the blend tables is fast. Always the same rule: smallest squared RGB
// distance, lowest index among equals.
struct GdiPalette;

// The handle the loading scene keeps for the blend-table builder.
extern GdiPalette* GdiPaletteHandle;

// Replaces *handle with a new palette made from the colour table of `info` (an image's info block);
// 1, or 0 with *handle null when out of memory.
int32_t MakeGdiPalette(const uint8_t* info, GdiPalette** handle);
// Frees a palette and clears the handle; safe on null.
void DeleteGdiPalette(GdiPalette** handle);
// Nearest entry to the colour R | G << 8 | B << 16.
int32_t NearestPaletteIndex(const GdiPalette* palette, uint32_t colour);
// The same answer by the plain search over all 256 entries (reference for tests and benchmarks).
int32_t NearestPaletteIndexPlain(const GdiPalette* palette, uint32_t colour);
