// Drawing helpers the front-end scenes share: every picture of the front end is a part of
// the PartsTable cut from the PartsImage into the FrameImage, clipped to ScreenRect, either
// transparent (key 97) or opaque, and either plain or at 50 % (blend table 5).
#pragma once
#include <cstdint>

#include "gfx/draw.h"

constexpr int32_t kOpaque = -1;
constexpr int32_t kHalfBlend = 5;

// PartDrawDesc (gfx/text.h) clipped to ScreenRect, with the given mode and blend.
DrawDesc PartDesc(int32_t part, int32_t x, int32_t y, int32_t key, int16_t mode, int32_t blend);
void DrawPart(int32_t part, int32_t x, int32_t y, int32_t key, int16_t mode, int32_t blend);
// Transparent; plain when `lit`, at 50 % otherwise (the look of menu items and values).
void DrawPartLit(int32_t part, int32_t x, int32_t y, bool lit);
int32_t PartWidth(int32_t part);
int32_t PartHeight(int32_t part);

// TextDrawDesc (gfx/text.h) clipped to ScreenRect; the caller sets mode, blend and scale.
DrawDesc TextDesc(const char* text, int32_t x, int32_t y);
// Menu values: digit base 60, letter base 23, spacing 1, plain when `lit`, at 50 % otherwise.
void DrawMenuValue(const char* text, int32_t x, int32_t y, bool lit);

// The configurable confirm key: the key table entry of the confirm slot. A slot out of range (a
// damaged settings file) gives key code 0, which names no key.
int ConfirmKey();
