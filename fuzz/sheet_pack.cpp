// Fuzz target: the PNG-to-sheet path. The input is a sprite list and the PNG files it may name,
// split at every "--cut--" line: the list first, then "1.png", "2.png" ... The packed sheet
// must hold every frame of its table, and the table must read back as written and serve a script.
// No crash and no sanitizer report allowed; a refused list leaves no sheet.
#include "content/sheet_pack.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/pixels.h"
#include "content/script_asm.h"
#include "fuzz_palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<Rgb>& palette = FuzzPalette();
    static const char kCut[] = "\n--cut--\n";
    constexpr size_t kCutSize = sizeof kCut - 1;
    std::vector<std::vector<uint8_t>> parts(1);
    for (size_t i = 0; i < size;) {
        if (i + kCutSize <= size && std::memcmp(data + i, kCut, kCutSize) == 0) {
            parts.emplace_back();
            i += kCutSize;
        } else {
            parts.back().push_back(data[i++]);
        }
    }
    const std::string list(parts[0].begin(), parts[0].end());
    const SpriteFileReader read = [&](const std::string& file, std::vector<uint8_t>* bytes,
                                      std::string* shown) {
        *shown = file;
        for (size_t k = 1; k < parts.size(); ++k)
            if (file == std::to_string(k) + ".png") return *bytes = parts[k], true;
        return false;
    };
    SheetPackResult r = PackSheet(list, "fuzz.sheet", palette.data(), read);
    if (!r.errors.empty()) {
        if (!r.sheet.pixels.empty()) std::abort();
        return 0;
    }
    if (r.sheet.pixels.size() != size_t(r.sheet.width) * size_t(r.sheet.height)) std::abort();
    r.table.sheet = "fuzz.bmp";
    FrameTable back;
    std::vector<std::string> errors;
    if (!ParseFrameTable(FrameTableText(r.table, "fuzz.sheet"), "fuzz.frames", &back, &errors)) std::abort();
    if (back.frames.size() != r.table.frames.size()) std::abort();
    std::string script = "frames \"fuzz.frames\"\n";
    for (size_t k = 0; k < back.frames.size() && k < 1000; ++k) {
        const FrameRect& f = back.frames[k].second;
        if (f.x + f.width > r.sheet.width || f.y + f.height > r.sheet.height) std::abort();
        script += "frame " + std::to_string(k) + " " + back.frames[k].first + "\n";
    }
    const FrameTableLoader load = [&](const std::string&, FrameTable* t, std::vector<std::string>*) {
        *t = back;
        return true;
    };
    if (!AssembleScript(script, "fuzz.script", load).errors.empty()) std::abort();
    return 0;
}
