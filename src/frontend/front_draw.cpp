// Drawing helpers shared by the front-end scenes (see front_draw.h).
#include "frontend/front_draw.h"

#include "base/pixels.h"
#include "gfx/text.h"
#include "state/scene.h"
#include "state/settings.h"

DrawDesc PartDesc(int32_t part, int32_t x, int32_t y, int32_t key, int16_t mode, int32_t blend) {
    DrawDesc ds = PartDrawDesc(part, x, y, ScreenRect, key);
    ds.mode = mode;
    ds.blend = blend;
    return ds;
}

void DrawPart(int32_t part, int32_t x, int32_t y, int32_t key, int16_t mode, int32_t blend) {
    DrawDesc ds = PartDesc(part, x, y, key, mode, blend);
    DrawImage(ds);
}

// An unlit part is mixed with what the frame already holds, so the caller has to draw the
// background before its items.
void DrawPartLit(int32_t part, int32_t x, int32_t y, bool lit) {
    if (lit) {
        DrawPart(part, x, y, kTransparentIndex, DRAW_COPY, 0);
    } else {
        DrawPart(part, x, y, kTransparentIndex, DRAW_BLEND, kHalfBlend);
    }
}

int32_t PartWidth(int32_t part) {
    return PartAt(part).width;
}

int32_t PartHeight(int32_t part) {
    return PartAt(part).height;
}

DrawDesc TextDesc(const char* text, int32_t x, int32_t y) {
    return TextDrawDesc(text, x, y, ScreenRect);
}

void DrawMenuValue(const char* text, int32_t x, int32_t y, bool lit) {
    DrawDesc ds = TextDesc(text, x, y);
    if (lit) {
        ds.mode = DRAW_COPY;
    } else {
        ds.mode = DRAW_BLEND;
        ds.blend = kHalfBlend;
    }
    DrawString(ds, kDigitBase, kLetterBase, 1);
}

// Slot and table are read anew on each call, so a rebuilt key table takes effect at the next key
// test without any scene keeping a copy.
int ConfirmKey() {
    // The table entries are bytes, so sizeof is also the entry count, and the first slot refused
    // is the one just past the end.
    if (SystemData.slotConfirm >= sizeof SystemData.keyTable) return 0;
    return SystemData.keyTable[SystemData.slotConfirm];
}
