// The draw descriptor and the software blitters: every picture element is put on screen by filling
// a DrawDesc (cleared to zero first) and calling DrawImage, which copies a source rectangle into the
// destination through one of five modes: copy, blend, scale, scale+blend, rotate+scale+blend.
#pragma once
#include <cstdint>

#include "base/rect.h"
#include "gfx/image.h"

struct PartsTableFile;

enum : int16_t {
    DRAW_COPY = 1,
    DRAW_BLEND = 0x10,
    DRAW_SCALE = 0x100,
    DRAW_SCALE_BLEND = 0x110,
    DRAW_ROTATE = 0x111,
};

struct DrawDesc {
    ImageRec* dst;  // always the frame image in the game
    int32_t x;      // destination of the rectangle's top-left corner; may lie outside the clip
    int32_t y;
    int32_t w;  // source rectangle size
    int32_t h;
    ImageRec* src;
    int32_t sx;  // source rectangle top-left, rows from the top
    int32_t sy;
    int32_t angle;  // whole degrees 0..359, DRAW_ROTATE only
    double scaleX;  // > 0, 1.0 = unscaled; scaled modes only
    double scaleY;
    char text[256];               // DrawString only
    const PartsTableFile* parts;  // DrawString only
    RectRec clip;                 // callers copy ScreenRect or FieldRect
    int32_t key;                  // transparent index, -1 = none (the art uses 97)
    int16_t fill;                 // -1 = none; otherwise the low byte replaces every drawn pixel
    int32_t blend;                // blend table 0..19 for the blending modes
    int16_t mode;
};

// 1, or 0 when a blending mode gets a blend index outside 0..19 (nothing drawn). Unknown modes draw
// nothing and return 1. Rectangles are also kept inside both images, so no descriptor can make it
// read or write outside them.
int32_t DrawImage(const DrawDesc* ds);
inline int32_t DrawImage(const DrawDesc& ds) {
    return DrawImage(&ds);
}
