// Fuzz target: arbitrary bytes as a parts table file (read by LoadPartsTable), then a text from the
// same bytes drawn with DrawString over a small sheet. No crash and no sanitizer report allowed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx/draw.h"
#include "gfx/text.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::Path("in.gpt");
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    static PartsTableFile* table = new PartsTableFile();
    std::memset(table, 0, sizeof *table);
    LoadPartsTable(table, path.c_str());
    static ImageRec sheet = [] {
        ImageRec s{};
        s.pixels = static_cast<uint8_t*>(std::calloc(64 * 32, 1));
        for (int i = 0; i < 64 * 32; ++i) s.pixels[i] = static_cast<uint8_t>(i);
        s.pitch = 64;
        s.height = 32;
        return s;
    }();
    static ImageRec frame = [] {
        ImageRec f{};
        f.pixels = static_cast<uint8_t*>(std::calloc(320 * 240, 1));
        f.pitch = 320;
        f.height = 240;
        return f;
    }();
    DrawDesc ds;
    std::memset(&ds, 0, sizeof ds);
    ds.dst = &frame;
    ds.src = &sheet;
    ds.parts = table;
    ds.clip = RectRec{0, 0, 320, 240};
    ds.key = 97;
    ds.fill = -1;
    ds.mode = DRAW_COPY;
    ds.scaleX = ds.scaleY = 1.0;
    // The text: the input's first bytes, so table-reaching characters and odd ones both come up.
    const size_t n = size < 255 ? size : 255;
    std::memcpy(ds.text, data, n);
    const int16_t digitBase = size > 1 ? static_cast<int16_t>(data[0] | data[1] << 8) : 60;
    const int8_t spacing = size > 2 ? static_cast<int8_t>(data[2]) : 1;
    DrawString(ds, digitBase, kLetterBase, spacing);
    DrawString(ds, kDigitBase, kLetterBase, spacing);
    return 0;
}
