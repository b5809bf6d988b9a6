// zscript: the script tool. "assemble IN.txt OUT.spt" builds a script file from its text form,
// "disassemble IN.spt [OUT.txt]" writes the text form (to stdout without OUT), "lint IN" reports
// what the game would only trip over at run time, for a text or a binary file. Every problem is
// printed as "file:line: message"; the exit status is non-zero when there was any.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "content/script_asm.h"
#include "tool_files.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: zscript assemble IN.txt OUT.spt\n"
                 "       zscript disassemble IN.spt [OUT.txt]\n"
                 "       zscript lint IN.txt|IN.spt\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string cmd = argv[1], in = argv[2];
    std::string data;
    if (!ReadWholeFile(in, &data)) {
        std::fprintf(stderr, "%s:0: cannot read file\n", in.c_str());
        return 1;
    }
    if (cmd == "assemble" && argc == 4) {
        ScriptAsmResult r = AssembleScript(data, in);
        for (const std::string& e : r.errors) std::fprintf(stderr, "%s\n", e.c_str());
        if (!r.errors.empty()) return 1;
        if (!WriteWholeFile(argv[3], r.file.data(), r.file.size())) {
            std::fprintf(stderr, "%s:0: cannot write file\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (cmd == "disassemble" && (argc == 3 || argc == 4)) {
        std::vector<uint8_t> file(data.begin(), data.end());
        std::string text, error;
        if (!DisassembleScript(file, &text, &error)) {
            std::fprintf(stderr, "%s:0: %s\n", in.c_str(), error.c_str());
            return 1;
        }
        if (argc == 3) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            return 0;
        }
        if (!WriteWholeFile(argv[3], text.data(), text.size())) {
            std::fprintf(stderr, "%s:0: cannot write file\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (cmd == "lint" && argc == 3) {
        auto image = std::make_unique<ScriptImage>();
        std::vector<std::string> problems;
        std::vector<int> lines;
        bool binary = EndsWith(in, ".spt");
        if (binary) {
            int32_t magic = 0;
            if (data.size() >= 4) std::memcpy(&magic, data.data(), 4);
            if (magic != kScriptMagic) {
                std::fprintf(stderr, "%s:0: not a script file (wrong magic)\n", in.c_str());
                return 1;
            }
            std::memset(static_cast<void*>(image.get()), 0, sizeof(ScriptImage));
            size_t n = std::min(data.size() - 4, sizeof(ScriptImage));
            std::memcpy(static_cast<void*>(image.get()), data.data() + 4, n);
            if (data.size() != static_cast<size_t>(kScriptFileSize))
                problems.push_back(in + ":0: file is " + std::to_string(data.size()) + " bytes, not " +
                                   std::to_string(kScriptFileSize));
        } else {
            ScriptAsmResult r = AssembleScript(data, in);
            if (!r.errors.empty()) {
                for (const std::string& e : r.errors) std::fprintf(stderr, "%s\n", e.c_str());
                return 1;
            }
            std::memcpy(static_cast<void*>(image.get()), r.file.data() + 4, sizeof(ScriptImage));
            lines = r.commandLine;
        }
        for (const std::string& p : LintScript(*image, in, binary ? nullptr : &lines)) problems.push_back(p);
        for (const std::string& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
        return problems.empty() ? 0 : 1;
    }
    return Usage();
}
