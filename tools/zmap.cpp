// zmap: assembles stage maps from the map text language into ".mpt" files and disassembles them
// back. `zmap asm IN.txt OUT.mpt` prints `file:line: message` for every error and exits 1;
// `zmap dis IN.mpt [OUT.txt] [--script FILE]` writes text that assembles to the same bytes, placing
// routines by the names FILE declares.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "content/map_asm.h"
#include "content/script_asm.h"
#include "tool_files.h"

namespace {

namespace fs = std::filesystem;

// Both commands take the same path: main reads the whole input into memory, passes it to
// AssembleMap or DisassembleMap, and writes the result only once that call has succeeded.
// LoadNames serves both directions, as a callback that the assembler is given and as a direct call
// before disassembly. Wrong arguments exit with 2 through Usage, while a failed read, conversion
// or write exits with 1.
int Usage() {
    std::cerr << "usage: zmap asm IN.txt OUT.mpt\n"
                 "       zmap dis IN.mpt [OUT.txt] [--script FILE]\n";
    return 2;
}

// On failure only *error is set; names and empty keep what they held. Both are taken from the same
// text, so they describe the same script.
bool LoadNames(const fs::path& path, MapRoutineNames* names, std::set<int32_t>* empty, std::string* error) {
    std::string text;
    if (!ReadWholeFile(path.string(), &text)) {
        *error = "cannot read the script";
        return false;
    }
    *names = ScriptRoutineNames(text);
    *empty = ScriptEmptyRoutines(text);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string cmd = argv[1], in = argv[2];
    std::string text;
    // The read comes before the command is checked, so an unknown command with an unreadable file
    // exits 1, not 2.
    if (!ReadWholeFile(in, &text)) {
        std::cerr << in << ":0: cannot read the file\n";
        return 1;
    }
    if (cmd == "asm") {
        if (argc != 4) return Usage();
        std::vector<uint8_t> bytes;
        std::vector<MapAsmMessage> errors, warnings;
        // A script line is relative to the map source.
        const fs::path dir = fs::path(in).parent_path();
        // Captures dir by reference, so it must not outlive this block.
        const MapRoutineLoader load = [&](const std::string& file, MapRoutineNames* names,
                                          std::set<int32_t>* empty, std::string* error) {
            return LoadNames(dir / file, names, empty, error);
        };
        const MapUndyingLoader undying = [&](const std::string& file, std::set<int32_t>* out) {
            std::string script;
            if (!ReadWholeFile((dir / file).string(), &script)) return false;
            *out = ScriptUndyingRoutines(script);
            return true;
        };
        bool ok = AssembleMap(text, &bytes, &errors, &warnings, load, undying);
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
        std::string outPath, scriptPath;
        for (int i = 3; i < argc; ++i) {
            const std::string a = argv[i];
            // A trailing --script with no value falls past this test, is refused as an output name
            // for its leading dashes, and ends in Usage. So does a second output name.
            if (a == "--script" && i + 1 < argc)
                scriptPath = argv[++i];
            else if (outPath.empty() && a.rfind("--", 0) != 0)
                outPath = a;
            else
                return Usage();
        }
        MapRoutineNames names;
        std::set<int32_t> empty;
        std::string script, error;
        if (!scriptPath.empty()) {
            if (!LoadNames(scriptPath, &names, &empty, &error)) {
                std::cerr << scriptPath << ": " << error << "\n";
                return 1;
            }
            // Named as the text's `script` line will find it: from the text's own folder.
            const fs::path base = outPath.empty() ? fs::current_path() : fs::absolute(outPath).parent_path();
            // With the script at /m/s/a.txt and the output at /m/b.txt, this gives "s/a.txt". The
            // result is empty when no relative path exists, for instance across drives.
            script = fs::absolute(scriptPath).lexically_relative(base).generic_string();
            if (script.empty() || script.rfind("..", 0) == 0) {
                std::cerr << scriptPath << ": not inside the text's folder; routines stay numbers\n";
                // Emptying the map makes the call below pass a null names pointer; the run still
                // goes on and can exit 0.
                names.clear();
            }
        }
        std::string out;
        if (!DisassembleMap(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &out, &error, script,
                            names.empty() ? nullptr : &names)) {
            std::cerr << in << ": " << error << "\n";
            return 1;
        }
        if (!outPath.empty()) {
            if (!WriteWholeFile(outPath, out.data(), out.size())) {
                std::cerr << outPath << ": cannot write\n";
                return 1;
            }
        } else {
            std::fwrite(out.data(), 1, out.size(), stdout);
        }
        return 0;
    }
    return Usage();
}
