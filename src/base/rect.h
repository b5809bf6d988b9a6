// The rectangle record every layer passes around: drawing clips, the screen and the play field, the
// parts of the interface sheet. Right and bottom are exclusive.
#pragma once
#include <cstdint>

struct RectRec {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
static_assert(sizeof(RectRec) == 16);
