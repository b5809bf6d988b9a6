// Arbitrary text through the map assembler, and whatever assembles through the disassembler and
// the assembler again, which must give back the very same bytes.
#include "content/map_asm.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A script line names routines 1 and 3 without reading a file.
    const MapRoutineLoader load = [](const std::string&, MapRoutineNames* names, std::set<int32_t>*,
                                     std::string*) {
        (*names)["one"] = 1;
        (*names)["three"] = 3;
        return true;
    };
    std::vector<uint8_t> first, second;
    std::vector<MapAsmMessage> errors, warnings;
    if (!AssembleMap(text, &first, &errors, &warnings, load)) return 0;
    std::string back, error;
    if (!DisassembleMap(first.data(), first.size(), &back, &error, "", nullptr)) std::abort();
    errors.clear();
    if (!AssembleMap(back, &second, &errors, nullptr, load) || second != first) std::abort();
    return 0;
}
