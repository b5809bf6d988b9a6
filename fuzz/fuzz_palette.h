// A palette shaped like the game's (a 6x6x6 cube, 97 repeating colour 74) for the picture fuzzers,
// so that their inputs can hit both exact colours and colours the palette lacks.
#pragma once
#include <cstdint>
#include <vector>

#include "base/pixels.h"

inline const std::vector<Rgb>& FuzzPalette() {
    static const std::vector<Rgb> palette = [] {
        std::vector<Rgb> p(256);
        for (int i = 0; i < 256; ++i)
            p[i] = {uint8_t(i / 36 * 51), uint8_t(i / 6 % 6 * 51), uint8_t(i % 6 * 51)};
        p[kTransparentIndex] = p[74];
        return p;
    }();
    return palette;
}
