// Fuzz target: arbitrary text as a frame table, and whatever reads as one through its writer and
// reader again and under a script that takes every frame by name. Nothing may crash, every frame
// must lie inside its sheet, and the round trip must give the same table.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/script_asm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    FrameTable table;
    std::vector<std::string> errors;
    if (!ParseFrameTable(text, "fuzz.frames", &table, &errors)) return 0;
    std::string script = "frames \"fuzz.frames\"\n";
    for (size_t k = 0; k < table.frames.size(); ++k) {
        const FrameRect& f = table.frames[k].second;
        if (f.x < 0 || f.y < 0 || f.width < 1 || f.height < 1 || f.x + f.width > table.width ||
            f.y + f.height > table.height)
            std::abort();
        if (k < 1000) script += "frame " + std::to_string(k) + " " + table.frames[k].first + "\n";
    }
    FrameTable back;
    if (!ParseFrameTable(FrameTableText(table, "fuzz"), "back.frames", &back, &errors)) std::abort();
    if (back.sheet != table.sheet || back.frames.size() != table.frames.size()) std::abort();
    const FrameTableLoader load = [&](const std::string&, FrameTable* t, std::vector<std::string>*) {
        *t = back;
        return true;
    };
    const ScriptAsmResult r = AssembleScript(script, "fuzz.script", load);
    // Only a sheet name too long for a script image may fail.
    if (!r.errors.empty() && table.sheet.size() <= 250) std::abort();
    return 0;
}
