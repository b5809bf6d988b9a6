// PNG art sources in the game palette, read and written through libpng. Reading turns a PNG into
// the palette indexes the game draws with; writing exports a picture as an indexed PNG an image
// editor opens with the same colours, index 97 (the transparent colour) shown transparent.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "content/bmp_writer.h"

// Sources larger than this many pixels, or wider or taller than 16384, are refused before any row
// is decoded.
constexpr int64_t kMaxPngPixels = int64_t{16} << 20;

struct PngReadOptions {
    // RGB colours the palette lacks take the nearest palette colour instead of being an error.
    bool quantise = false;
};

// Decodes `bytes` into `out` (indexes; `palette` is copied into out->palette). Accepted: 8-bit or
// smaller indexed PNGs whose colour table agrees with `palette` at every index, 8-bit RGB and RGBA.
// Fully transparent pixels become index 97; partly transparent ones, grey, 16-bit and interlaced
// images are refused. On failure `error` says why (naming the pixel and colour where one is at
// fault) and `out` is left empty. Colours the palette lacks are listed one pixel a line, each with
// the nearest palette colour (the first 20, then a count), and a last line on `quantise`.
bool DecodePng(const std::vector<uint8_t>& bytes, const Rgb palette[256], const PngReadOptions& options,
               Picture8* out, std::string* error);

// An 8-bit indexed PNG of `picture` with its full colour table; index 97 fully transparent.
// The same picture always gives the same bytes.
bool EncodePng(const Picture8& picture, std::vector<uint8_t>* out, std::string* error);
