// Fuzz target: arbitrary bytes as a PNG art source, read into a palette with a repeated colour (as
// the game's), with and without quantising, then written as the bitmap the build makes and read back.
// No crash and no sanitizer report allowed; a refused file must leave the picture empty.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/pixels.h"
#include "content/bmp_writer.h"
#include "content/png_image.h"
#include "fuzz_palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<Rgb>& palette = FuzzPalette();
    const std::vector<uint8_t> bytes(data, data + size);
    for (bool quantise : {false, true}) {
        Picture8 pic;
        std::string why;
        if (!DecodePng(bytes, palette.data(), {quantise}, &pic, &why)) {
            if (!pic.pixels.empty() || why.empty()) std::abort();
            continue;
        }
        if (pic.pixels.size() != size_t(pic.width) * size_t(pic.height)) std::abort();
        Picture8 back;
        if (!ReadBmp8(WriteBmp8(pic), &back, &why) || back.pixels != pic.pixels) std::abort();
    }
    return 0;
}
