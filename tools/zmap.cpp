// zmap: assembles stage maps from the map text language into ".mpt" files and disassembles them
// back. `zmap asm IN.txt OUT.mpt` prints `file:line: message` for every error and exits 1;
// `zmap dis IN.mpt [OUT.txt]` writes text that assembles to the same bytes.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "content/map_asm.h"
#include "tool_files.h"

namespace {

int Usage() {
    std::cerr << "usage: zmap asm IN.txt OUT.mpt\n"
                 "       zmap dis IN.mpt [OUT.txt]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string cmd = argv[1], in = argv[2];
    std::string text;
    if (!ReadWholeFile(in, &text)) {
        std::cerr << in << ": cannot read\n";
        return 1;
    }
    if (cmd == "asm") {
        if (argc != 4) return Usage();
        std::vector<uint8_t> bytes;
        std::vector<MapAsmMessage> errors, warnings;
        bool ok = AssembleMap(text, &bytes, &errors, &warnings);
        auto where = [&](int line) { return line > 0 ? in + ":" + std::to_string(line) : in; };
        for (const auto& w : warnings) std::cerr << where(w.line) << ": warning: " << w.text << "\n";
        for (const auto& e : errors) std::cerr << where(e.line) << ": " << e.text << "\n";
        if (!ok) return 1;
        if (!WriteWholeFile(argv[3], bytes.data(), bytes.size())) {
            std::cerr << argv[3] << ": cannot write\n";
            return 1;
        }
        return 0;
    }
    if (cmd == "dis") {
        if (argc > 4) return Usage();
        std::string out, error;
        if (!DisassembleMap(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &out, &error)) {
            std::cerr << in << ": " << error << "\n";
            return 1;
        }
        if (argc == 4) {
            if (!WriteWholeFile(argv[3], out.data(), out.size())) {
                std::cerr << argv[3] << ": cannot write\n";
                return 1;
            }
        } else {
            std::fwrite(out.data(), 1, out.size(), stdout);
        }
        return 0;
    }
    return Usage();
}
