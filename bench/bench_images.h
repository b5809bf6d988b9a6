// Pictures the benchmarks draw into and from: an 8-bit image of the given size, filled with a
// pattern in which every fifth pixel is the transparent index, with a minimal information header.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gfx/image.h"

inline ImageRec MakeImage(int32_t w, int32_t h) {
    ImageRec img{};
    img.pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * h));
    for (int i = 0; i < w * h; ++i) img.pixels[i] = static_cast<uint8_t>(i % 5 == 0 ? 97 : i * 7);
    img.info = static_cast<uint8_t*>(std::calloc(1, kImageInfoSize));
    const int32_t fields[3] = {40, w, h};
    std::memcpy(img.info, fields, sizeof fields);
    img.info[12] = 1;
    img.info[14] = 8;
    img.pitch = w;
    img.height = h;
    return img;
}
