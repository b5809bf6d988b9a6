// Fuzz target: arbitrary bytes loaded by LoadBMP (plain or behind the ".hcs" signature), then drawn in
// every mode with descriptors taken from the same bytes. No crash and no sanitizer report allowed;
// a failed load must leave the record empty.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/trig.h"
#include "gfx/blend_tables.h"
#include "gfx/draw.h"
#include "gfx/image.h"
#include "platform/platform.h"
#include "scratch.h"

namespace {

uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Pictures above a few megabytes are legitimate but only slow the search down; their size checks
// are covered by the unit tests.
bool TooBig(const uint8_t* data, size_t size) {
    size_t at = size >= 4 && Le32(data) == kHcsSignature ? 4 : 0;
    if (size < at + 30) return false;
    const int64_t w = static_cast<int32_t>(Le32(data + at + 18)),
                  h = static_cast<int32_t>(Le32(data + at + 22));
    const int64_t bpp = (data[at + 28] | data[at + 29] << 8) / 8;
    if (w < 0 || h < 0 || w * h > kMaxImageBytes || w * h * bpp > kMaxImageBytes) return false;  // refused
    return w > 0 && h > 0 && w * h * (bpp ? bpp : 1) > (4 << 20);
}

// A size near `v` (a picture's own, which a file can set to anything), within the int range.
int32_t Near(int32_t v, uint8_t knob) {
    const int64_t near = int64_t{v} + static_cast<int8_t>(knob) % 8;
    return static_cast<int32_t>(std::clamp<int64_t>(near, INT32_MIN, INT32_MAX));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        PlatformInit(true);
        BuildTrigTables();
        return true;
    }();
    (void)started;
    if (TooBig(data, size)) return 0;
    static const std::string path = fuzzscratch::Path("in.bmp");
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    ImageRec image{};
    if (!LoadBMP(nullptr, path.c_str(), &image)) {
        if (image.pixels || image.info) std::abort();
        return 0;
    }
    static ImageRec frame = [] {
        ImageRec f{};
        f.pixels = static_cast<uint8_t*>(std::calloc(320 * 240, 1));
        f.pitch = 320;
        f.height = 240;
        return f;
    }();
    // Descriptor fields from the tail of the input, so the fuzzer steers them too.
    uint8_t knobs[16] = {};
    std::memcpy(knobs, data + (size > 16 ? size - 16 : 0), size < 16 ? size : 16);
    const int16_t modes[] = {DRAW_COPY, DRAW_BLEND, DRAW_SCALE, DRAW_SCALE_BLEND, DRAW_ROTATE};
    for (int16_t mode : modes) {
        DrawDesc ds;
        std::memset(&ds, 0, sizeof ds);
        ds.dst = &frame;
        ds.src = &image;
        ds.mode = mode;
        ds.x = static_cast<int8_t>(knobs[0]) * 3;
        ds.y = static_cast<int8_t>(knobs[1]) * 2;
        ds.w = Near(ImageWidth(image), knobs[2]);
        ds.h = Near(ImageHeight(image), knobs[3]);
        ds.sx = static_cast<int8_t>(knobs[4]) % 16;
        ds.sy = static_cast<int8_t>(knobs[5]) % 16;
        ds.angle = knobs[6] * 2 - 20;
        ds.scaleX = (knobs[7] + 1) / 64.0 - 0.1;
        ds.scaleY = (knobs[8] + 1) / 64.0;
        ds.clip = RectRec{static_cast<int8_t>(knobs[9]), 0, 320 + static_cast<int8_t>(knobs[10]), 240};
        ds.key = knobs[11] & 1 ? 97 : -1;
        ds.fill = knobs[11] & 2 ? -1 : knobs[12];
        ds.blend = knobs[13] % 22 - 1;
        DrawImage(ds);
    }
    FreeImage(&image);
    return 0;
}
