// zbmp: makes the game's pictures and parts tables from text, and turns them back into text.
//   zbmp art SOURCE.txt OUT.bmp|OUT.hcs    pixel art -> 8-bit bitmap (".hcs": behind the signature)
//   zbmp parts SOURCE.txt OUT.gpt          parts table text -> ".gpt"
//   zbmp dump-art IN.bmp|IN.hcs [OUT.txt]  bitmap -> pixel art text
//   zbmp dump-parts IN.gpt [OUT.txt]       ".gpt" -> parts table text (assembles to the same bytes)
// Errors are printed as "file:line: message"; the exit code is 1 on content errors, 2 on usage.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "content/bmp_writer.h"
#include "content/parts_table_format.h"
#include "tool_files.h"

namespace {

std::filesystem::path g_sourceDir;

bool ReadRelative(const std::string& name, std::vector<uint8_t>* bytes) {
    return ReadWholeFile((g_sourceDir / name).string(), bytes);
}

bool WriteAll(const std::string& path, const std::string& data) {
    if (path.empty() || path == "-") {
        std::cout << data;
        return static_cast<bool>(std::cout);
    }
    return WriteWholeFile(path, data.data(), data.size());
}

int Usage() {
    std::fprintf(stderr,
                 "usage: zbmp art SOURCE.txt OUT.bmp|OUT.hcs\n"
                 "       zbmp parts SOURCE.txt OUT.gpt\n"
                 "       zbmp dump-art IN.bmp|IN.hcs [OUT.txt]\n"
                 "       zbmp dump-parts IN.gpt [OUT.txt]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string cmd = argv[1], in = argv[2], out = argc > 3 ? argv[3] : "";
    if (argc > 4) return Usage();
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(in, &bytes)) {
        std::fprintf(stderr, "%s:0: cannot read the file\n", in.c_str());
        return 1;
    }
    const std::string text(bytes.begin(), bytes.end());
    if (cmd == "art") {
        if (out.empty()) return Usage();
        g_sourceDir = std::filesystem::path(in).parent_path();
        Picture8 pic;
        std::vector<PixelArtError> errors;
        if (!AssemblePixelArt(text, &pic, &errors, ReadRelative)) {
            for (const PixelArtError& e : errors)
                std::fprintf(stderr, "%s:%d: %s\n", e.file.empty() ? in.c_str() : e.file.c_str(), e.line,
                             e.message.c_str());
            return 1;
        }
        if ((pic.width % 4) != 0)
            std::fprintf(
                stderr,
                "%s:0: warning: width %d is not a multiple of 4; other programs read the rows padded\n",
                in.c_str(), pic.width);
        std::vector<uint8_t> file = WriteBmp8(pic);
        if (EndsWith(out, ".hcs")) file = WrapHcs(file);
        if (!WriteAll(out, std::string(file.begin(), file.end()))) {
            std::fprintf(stderr, "%s:0: cannot write the file\n", out.c_str());
            return 1;
        }
        return 0;
    }
    if (cmd == "parts") {
        if (out.empty()) return Usage();
        PartsTableFile* table = new PartsTableFile();
        std::vector<PartsTextError> errors;
        if (!AssemblePartsTable(text, table, &errors)) {
            for (const PartsTextError& e : errors)
                std::fprintf(stderr, "%s:%d: %s\n", in.c_str(), e.line, e.message.c_str());
            delete table;
            return 1;
        }
        const std::vector<uint8_t> file = PartsTableBytes(*table);
        delete table;
        if (!WriteAll(out, std::string(file.begin(), file.end()))) {
            std::fprintf(stderr, "%s:0: cannot write the file\n", out.c_str());
            return 1;
        }
        return 0;
    }
    if (cmd == "dump-art") {
        Picture8 pic;
        std::string why;
        if (!ReadBmp8(bytes, &pic, &why)) {
            std::fprintf(stderr, "%s:0: %s\n", in.c_str(), why.c_str());
            return 1;
        }
        return WriteAll(out, DisassemblePixelArt(pic)) ? 0 : 1;
    }
    if (cmd == "dump-parts") {
        PartsTableFile* table = new PartsTableFile();
        if (!PartsTableFromBytes(bytes, table)) {
            std::fprintf(stderr, "%s:0: not a parts table (%zu bytes, expected %zu)\n", in.c_str(),
                         bytes.size(), sizeof(PartsTableFile));
            delete table;
            return 1;
        }
        const bool ok = WriteAll(out, DisassemblePartsTable(*table));
        delete table;
        return ok ? 0 : 1;
    }
    return Usage();
}
