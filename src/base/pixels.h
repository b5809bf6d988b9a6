// Facts about pixels that drawing, the screens and the content tools share.
#pragma once
#include <cstdint>

// The palette index every picture of the game leaves transparent: the sprite, part and text draws
// skip it, and the art tools write it wherever nothing is painted.
constexpr int32_t kTransparentIndex = 97;
