// Fuzz target: arbitrary bytes as a cached ".tbl2" blend-table file, loaded into a slot by
// LoadOrMakeBlendTable and then used by every blending draw mode over a picture of every index.
// The file is trusted by the game, so whatever it holds must still only ever name palette entries
// inside the frame; no crash and no sanitizer report allowed.
#include <unistd.h>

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

ImageRec MakePicture(int32_t w, int32_t h, uint8_t base) {
    ImageRec img{};
    img.pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * h));
    for (int32_t i = 0; i < w * h; ++i) img.pixels[i] = static_cast<uint8_t>(base + i);
    img.info = static_cast<uint8_t*>(std::calloc(1, kImageInfoSize));
    const int32_t fields[3] = {kBmpInfoHeaderSize, w, h};
    std::memcpy(img.info, fields, sizeof fields);
    img.info[12] = 1;  // planes
    img.info[14] = 8;  // bits per pixel
    img.pitch = w;
    img.height = h;
    return img;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        PlatformInit(true);
        BuildTrigTables();
        return true;
    }();
    (void)started;
    static ImageRec frame = MakePicture(320, 240, 0);
    static ImageRec sprite = MakePicture(64, 64, 7);
    static const std::string path = fuzzscratch::Path("in.tbl2");
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    // The slot and the descriptor come from the first bytes, so the fuzzer steers them too.
    uint8_t knobs[8] = {};
    std::memcpy(knobs, data, size < sizeof knobs ? size : sizeof knobs);
    const int32_t slot = knobs[0] % 15;
    // No palette: the file exists, so nothing is computed.
    if (LoadOrMakeBlendTable(nullptr, path.c_str(), nullptr, slot, slot * 10) != 1) std::abort();
    const int16_t modes[] = {DRAW_BLEND, DRAW_SCALE_BLEND, DRAW_ROTATE};
    for (int16_t mode : modes) {
        DrawDesc ds;
        std::memset(&ds, 0, sizeof ds);
        ds.dst = &frame;
        ds.src = &sprite;
        ds.mode = mode;
        ds.x = static_cast<int8_t>(knobs[1]) * 3;
        ds.y = static_cast<int8_t>(knobs[2]) * 2;
        ds.w = 64;
        ds.h = 64;
        ds.angle = knobs[3] * 2;
        ds.scaleX = (knobs[4] + 1) / 32.0;
        ds.scaleY = (knobs[5] + 1) / 32.0;
        ds.clip = RectRec{0, 0, 320, 240};
        ds.key = knobs[6] & 1 ? 97 : -1;
        ds.fill = knobs[6] & 2 ? -1 : knobs[7];
        ds.blend = slot;
        DrawImage(ds);
    }
    return 0;
}
