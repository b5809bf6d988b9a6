// PNG files written with libpng for the art reader's tests: any colour type, depth, palette,
// transparency and interlacing an image editor may save.
#pragma once
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <vector>

namespace png_fixture {

// Describes one file to write. The rows follow each other with no gap, and the height must not be
// 0 because the row size is found by dividing by it. The alpha list belongs to the colour table,
// one value an entry from index 0, and may be shorter than the table.
struct Spec {
    Spec(int w, int h, int t, int d, bool i, std::vector<uint8_t> s, std::vector<png_color> tb = {},
         std::vector<uint8_t> a = {})
        : width(w), height(h), type(t), depth(d), interlaced(i), samples(s), table(tb), alpha(a) {}
    int width, height, type, depth;
    bool interlaced;
    std::vector<uint8_t> samples;  // packed rows, `depth` bits a sample
    std::vector<png_color> table;
    std::vector<uint8_t> alpha;
};

// libpng hands over the output in pieces; the io pointer is the vector that Write registered.
inline void Append(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

inline std::vector<uint8_t> Write(const Spec& s) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so a faulty spec fails the test and gives an
    // empty file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "fixture not written";
        return {};
    }
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_IHDR(png, info, s.width, s.height, s.depth, s.type,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.table.empty()) png_set_PLTE(png, info, s.table.data(), int(s.table.size()));
    if (!s.alpha.empty()) png_set_tRNS(png, info, s.alpha.data(), int(s.alpha.size()), nullptr);
    png_write_info(png, info);
    if (s.interlaced) png_set_interlace_handling(png);
    // For example a 2 by 2 RGB picture at 8 bits has 12 bytes, 6 a row.
    const size_t stride = s.samples.size() / size_t(s.height);
    std::vector<png_bytep> rows;
    // The rows point into the spec's own samples; the cast is there because libpng takes pointers
    // to non-const bytes.
    for (int y = 0; y < s.height; ++y) rows.push_back(const_cast<png_bytep>(s.samples.data() + y * stride));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace png_fixture
