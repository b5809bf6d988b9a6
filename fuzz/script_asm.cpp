// Arbitrary text through the script assembler, and whatever assembles through the disassembler,
// the assembler again and the linter. Nothing may crash, and the round trip must give back the
// very same bytes.
#include "content/script_asm.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    ScriptAsmResult first = AssembleScript(text, "fuzz.txt");
    if (!first.errors.empty()) return 0;

    static ScriptImage image;
    std::memcpy(static_cast<void*>(&image), first.file.data() + 4, sizeof image);
    LintScript(image, "fuzz.txt", &first.commandLine);

    std::string back;
    std::string error;
    if (!DisassembleScript(first.file, &back, &error)) std::abort();
    ScriptAsmResult second = AssembleScript(back, "back.txt");
    if (!second.errors.empty() || second.file != first.file) std::abort();
    return 0;
}
