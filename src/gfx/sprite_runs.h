// Run lists for keyed sprites: for a sheet whose pixels stay as loaded, each source rectangle drawn
// with a key is scanned once into runs of non-key pixels per row, kept in fixed pools, and later
// copies (or fills) of that rectangle only touch those runs. The pictures are the same as the plain
// keyed copy's; rectangles that do not fit the pools are drawn the plain way.
#pragma once
#include <cstdint>

#include "gfx/image.h"

// Called by a loader right after a sprite or parts sheet loaded: the sheet's pixels will not change
// until FreeImage (or LoadBMP, which frees first). Does nothing when the sheet table is full.
void KeepSheetRuns(const ImageRec* sheet);
// Called by FreeImage: a kept sheet is forgotten together with every run list (the others are
// rebuilt when next drawn), so a freed or reloaded sheet never draws from stale runs.
void ForgetSheetRuns(const ImageRec* sheet);

// DRAW_COPY with a key 0..255 from a kept sheet: the untrimmed rectangle (sx, sy, w, h) must lie
// inside the sheet; x, y, tw, th, tsx, tsy are the rectangle trimmed to the clip. Returns false,
// drawing nothing, when no run list applies; the caller then draws the plain way.
bool DrawCopyRuns(const ImageRec* dst, const ImageRec* src, int32_t sx, int32_t sy, int32_t w, int32_t h,
                  uint8_t key, int32_t fill, int64_t x, int64_t y, int64_t tw, int64_t th, int64_t tsx,
                  int64_t tsy);
