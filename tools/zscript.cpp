// zscript: the script tool. "assemble IN.txt OUT.spt" builds a script file from its text form,
// "disassemble IN.spt [OUT.txt]" writes the text form (to stdout without OUT), "lint IN" reports
// what the game would only trip over at run time, for a text or a binary file, with the frames
// checked against the sheet (its frame table's size, or the sheet itself when it lies beside the
// script) and the sounds against the folders given by "--sounds DIR". A script's `frames` table is
// read from the folder given by "--frames DIR", or from the script's own folder without it. Every
// problem is printed as "file:line: message"; the exit status is non-zero when there was any.
// The lint also follows what the commands do and prints what is likely a slip as
// "file:line: warning: message"; warnings fail the run only with "--werror", as the build runs it.
// "assemble" writes the routine names beside the binary (OUT.spt.names) for the game's messages.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "content/script_asm.h"
#include "tool_files.h"

namespace {

// Width and height from a PNG's IHDR or a BMP's info header; false for anything else.
bool SheetSize(const std::vector<uint8_t>& b, int64_t* width, int64_t* height) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto be = [&](size_t o) { return int64_t{b[o]} << 24 | b[o + 1] << 16 | b[o + 2] << 8 | b[o + 3]; };
    auto le = [&](size_t o) {
        return static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(b[o]) | b[o + 1] << 8 |
                                                         b[o + 2] << 16 |
                                                         static_cast<uint32_t>(b[o + 3]) << 24));
    };
    if (b.size() >= 24 && std::memcmp(b.data(), kPng, 8) == 0 && std::memcmp(b.data() + 12, "IHDR", 4) == 0) {
        *width = be(16), *height = be(20);
        return true;
    }
    if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
        *width = le(18), *height = le(22);
        if (*height < 0) *height = -*height;  // top-down
        return true;
    }
    return false;
}

// A sound is there when a folder holds the file or the source the build makes it from.
bool SoundFound(const std::vector<std::filesystem::path>& dirs, const std::string& name) {
    const std::filesystem::path file(name);
    const std::string ext = file.extension().string();
    const char* source = ext == ".wav" ? ".synth" : ext == ".mid" ? ".score" : nullptr;
    std::error_code ec;
    for (const std::filesystem::path& d : dirs) {
        if (std::filesystem::is_regular_file(d / file, ec)) return true;
        if (source) {
            std::filesystem::path src = d / file;
            src.replace_extension(source);
            if (std::filesystem::is_regular_file(src, ec)) return true;
        }
    }
    return false;
}

// The sheet a script names, looked for beside the script: the name itself, or its PNG source.
bool FindSheet(const std::string& script, const char* name, size_t cap, int64_t* width, int64_t* height) {
    const std::string sheet(name, strnlen(name, cap));
    if (sheet.empty()) return false;
    const std::filesystem::path dir = std::filesystem::path(script).parent_path();
    std::filesystem::path png = dir / sheet;
    png.replace_extension(".png");
    for (const std::filesystem::path& p : {dir / sheet, png}) {
        std::vector<uint8_t> bytes;
        if (ReadWholeFile(p.string(), &bytes) && SheetSize(bytes, width, height)) return true;
    }
    return false;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: zscript assemble IN.txt OUT.spt [--frames DIR]\n"
                 "       zscript disassemble IN.spt [OUT.txt]\n"
                 "       zscript lint IN.txt|IN.spt [--sounds DIR]... [--frames DIR] [--werror]\n");
    return 2;
}

// Reads the tables of `frames` lines from `dir`; `last` keeps the one read, for its sheet's size.
FrameTableLoader TablesIn(const std::filesystem::path& dir, FrameTable* last) {
    return [dir, last](const std::string& name, FrameTable* table, std::vector<std::string>* errors) {
        const std::string path = (dir / name).string();
        std::string text;
        // No message of its own: the assembler names the frames line that asked for the table.
        if (!ReadWholeFile(path, &text)) return false;
        if (!ParseFrameTable(text, path, table, errors)) return false;
        *last = *table;
        return true;
    };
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
    // Options after the file names: --frames DIR (assemble, lint) and --sounds DIR (lint, repeatable).
    std::filesystem::path framesDir = std::filesystem::path(in).parent_path();
    std::vector<std::filesystem::path> soundDirs;
    bool werror = false;
    const int names = cmd == "assemble" ? 4 : cmd == "disassemble" ? argc : 3;
    if (argc < names) return Usage();
    for (int k = names; k < argc; k += 2) {
        if (std::strcmp(argv[k], "--werror") == 0 && cmd == "lint") {
            werror = true;
            --k;
            continue;
        }
        if (k + 1 >= argc) return Usage();
        if (std::strcmp(argv[k], "--frames") == 0)
            framesDir = argv[k + 1];
        else if (std::strcmp(argv[k], "--sounds") == 0 && cmd == "lint")
            soundDirs.emplace_back(argv[k + 1]);
        else
            return Usage();
    }
    FrameTable table;
    const FrameTableLoader loadFrames = TablesIn(framesDir, &table);
    if (cmd == "assemble") {
        ScriptAsmResult r = AssembleScript(data, in, loadFrames);
        for (const std::string& e : r.errors) std::fprintf(stderr, "%s\n", e.c_str());
        if (!r.errors.empty()) return 1;
        if (!WriteWholeFile(argv[3], r.file.data(), r.file.size())) {
            std::fprintf(stderr, "%s:0: cannot write file\n", argv[3]);
            return 1;
        }
        const std::string namesFile = std::string(argv[3]) + ".names",
                          table = ScriptNamesTable(r.routineNames);
        if (!WriteWholeFile(namesFile, table.data(), table.size())) {
            std::fprintf(stderr, "%s:0: cannot write file\n", namesFile.c_str());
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
    if (cmd == "lint") {
        auto image = std::make_unique<ScriptImage>();
        std::vector<std::string> problems;
        std::vector<int> lines, frames, sounds, routines;
        ScriptAsmResult source;
        std::vector<std::string> warnings;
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
            source = AssembleScript(data, in, loadFrames);
            const ScriptAsmResult& r = source;
            if (!r.errors.empty()) {
                for (const std::string& e : r.errors) std::fprintf(stderr, "%s\n", e.c_str());
                return 1;
            }
            std::memcpy(static_cast<void*>(image.get()), r.file.data() + 4, sizeof(ScriptImage));
            lines = r.commandLine;
            frames = r.frameLine;
            sounds = r.soundLine;
            routines = r.routineLine;
            warnings = r.warnings;
        }
        for (const std::string& p :
             LintScript(*image, in, binary ? nullptr : &lines, binary ? nullptr : &source))
            problems.push_back(p);
        for (const std::string& w :
             LintScriptFlow(*image, in, binary ? nullptr : &lines, binary ? nullptr : &routines))
            warnings.push_back(w);
        int64_t width = table.width, height = table.height;
        if (width > 0 || FindSheet(in, image->sheetName, sizeof image->sheetName, &width, &height))
            for (const std::string& p :
                 LintFramesInSheet(*image, in, binary ? nullptr : &frames, width, height))
                problems.push_back(p);
        if (!soundDirs.empty())
            for (int n = 1; n < kSoundNameCount && n < image->soundCount; ++n) {
                const std::string name(image->sounds[n].name,
                                       strnlen(image->sounds[n].name, sizeof image->sounds[n].name));
                if (name.empty() || SoundFound(soundDirs, name)) continue;
                const int line = binary ? 0 : sounds[n];
                problems.push_back(in + ":" + std::to_string(line) + ": sound " + std::to_string(n) + " \"" +
                                   name + "\" is in none of the sound folders, nor is its source");
            }
        for (const std::string& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
        for (const std::string& w : warnings) std::fprintf(stderr, "%s\n", w.c_str());
        return problems.empty() && (warnings.empty() || !werror) ? 0 : 1;
    }
    return Usage();
}
