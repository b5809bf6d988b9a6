// zbmp: makes the game's pictures and parts tables from text, and turns them back into text.
//   zbmp art SOURCE.txt OUT.bmp|OUT.hcs    pixel art -> 8-bit bitmap (".hcs": behind the signature)
//   zbmp parts SOURCE.txt OUT.gpt [--interface]
//                                          parts table text -> ".gpt"; --interface: every part the
//                                          screens draw must be in it
//   zbmp dump-art IN.bmp|IN.hcs [OUT.txt]  bitmap -> pixel art text
//   zbmp dump-parts IN.gpt [OUT.txt]       ".gpt" -> parts table text (assembles to the same bytes)
//   zbmp png SOURCE.png OUT.bmp|OUT.hcs --palette PALETTE [--quantise] [--wrap N]
//                                          PNG art in the game palette -> 8-bit bitmap
//   zbmp export IN.bmp|IN.hcs OUT.png      bitmap -> indexed PNG (`png` turns it back into the same file)
//   zbmp pack LIST OUT.bmp OUT.frames --palette PALETTE
//                                          sprite PNGs of a list -> one packed sheet and its frame table
// Errors are printed as "file:line: message"; the exit code is 1 on content errors, 2 on usage.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "content/bmp_writer.h"
#include "content/interface_parts.h"
#include "content/parts_table_format.h"
#include "content/png_image.h"
#include "content/sheet_pack.h"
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
                 "       zbmp parts SOURCE.txt OUT.gpt [--interface]\n"
                 "       zbmp dump-art IN.bmp|IN.hcs [OUT.txt]\n"
                 "       zbmp dump-parts IN.gpt [OUT.txt]\n"
                 "       zbmp png SOURCE.png OUT.bmp|OUT.hcs --palette PALETTE [--quantise] [--wrap N]\n"
                 "       zbmp export IN.bmp|IN.hcs OUT.png\n"
                 "       zbmp pack LIST OUT.bmp|OUT.hcs OUT.frames --palette PALETTE\n");
    return 2;
}

// The colour table of a palette source: "INDEX R G B" text, or a bitmap's own table.
bool LoadPalette(const std::string& path, Rgb* palette) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes)) {
        std::fprintf(stderr, "%s:0: cannot read the file\n", path.c_str());
        return false;
    }
    Picture8 pic;
    std::string why;
    if (ReadBmp8(bytes, &pic, &why)) {
        std::copy(std::begin(pic.palette), std::end(pic.palette), palette);
        return true;
    }
    std::vector<PixelArtError> errors;
    if (ParsePaletteText(std::string(bytes.begin(), bytes.end()), palette, &errors, path)) return true;
    for (const PixelArtError& e : errors)
        std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), e.line, e.message.c_str());
    return false;
}

// The picture as the game reads it: a BMP, or wrapped as a .hcs by the name. False when it could
// not be written (each command words its own message).
bool WriteBitmap(const std::string& out, const Picture8& pic) {
    std::vector<uint8_t> file = WriteBmp8(pic);
    if (EndsWith(out, ".hcs")) file = WrapHcs(file);
    return WriteAll(out, std::string(file.begin(), file.end()));
}

void WarnUnpadded(const std::string& source, int32_t width) {
    if ((width % 4) != 0)
        std::fprintf(stderr,
                     "%s:0: warning: width %d is not a multiple of 4; other programs read the rows padded\n",
                     source.c_str(), width);
}

// zbmp png: a PNG source becomes the bitmap the game loads. With --wrap N the bitmap starts with a
// copy of the picture's first N rows, the layout a looping background needs to wrap in the game.
int PngToBitmap(int argc, char** argv) {
    if (argc < 4) return Usage();
    const std::string in = argv[2], out = argv[3];
    std::string palettePath;
    PngReadOptions options;
    long wrap = 0;
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--palette" && i + 1 < argc) {
            palettePath = argv[++i];
        } else if (a == "--quantise") {
            options.quantise = true;
        } else if (a == "--wrap" && i + 1 < argc) {
            char* end = nullptr;
            wrap = std::strtol(argv[++i], &end, 10);
            if (*end || wrap < 1 || wrap > 65536) return Usage();
        } else {
            return Usage();
        }
    }
    if (palettePath.empty()) return Usage();
    Rgb palette[256] = {};
    if (!LoadPalette(palettePath, palette)) return 1;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(in, &bytes)) {
        std::fprintf(stderr, "%s:0: cannot read the file\n", in.c_str());
        return 1;
    }
    Picture8 pic;
    std::string why;
    if (!DecodePng(bytes, palette, options, &pic, &why)) {
        for (size_t from = 0; from <= why.size();) {
            const size_t end = std::min(why.find('\n', from), why.size());
            std::fprintf(stderr, "%s: %s\n", in.c_str(), why.substr(from, end - from).c_str());
            from = end + 1;
        }
        return 1;
    }
    if (wrap > pic.height || pic.height + wrap > 16384) {
        std::fprintf(stderr, "%s: --wrap %ld does not fit the picture's %d rows\n", in.c_str(), wrap,
                     pic.height);
        return 1;
    }
    if (wrap) {
        const size_t head = size_t(wrap) * size_t(pic.width);
        std::vector<uint8_t> copy(pic.pixels.begin(), pic.pixels.begin() + long(head));
        pic.pixels.insert(pic.pixels.begin(), copy.begin(), copy.end());
        pic.height += int32_t(wrap);
    }
    if (!WriteBitmap(out, pic)) {
        std::fprintf(stderr, "%s: cannot write the file\n", out.c_str());
        return 1;
    }
    return 0;
}

// zbmp pack: the sprites a list names, packed into one sheet, and the frame table the scripts take
// their rectangles from. Nothing is written unless the whole list is good.
int PackToSheet(int argc, char** argv) {
    if (argc != 7 || std::string(argv[5]) != "--palette") return Usage();
    const std::string list = argv[2], out = argv[3], tableOut = argv[4];
    Rgb palette[256] = {};
    if (!LoadPalette(argv[6], palette)) return 1;
    std::string text;
    if (!ReadWholeFile(list, &text)) {
        std::fprintf(stderr, "%s:0: cannot read the file\n", list.c_str());
        return 1;
    }
    const std::filesystem::path dir = std::filesystem::path(list).parent_path();
    const SpriteFileReader read = [&](const std::string& file, std::vector<uint8_t>* bytes,
                                      std::string* shown) {
        *shown = (dir / file).string();
        return ReadWholeFile(*shown, bytes);
    };
    SheetPackResult r = PackSheet(text, list, palette, read);
    for (const std::string& e : r.errors) std::fprintf(stderr, "%s\n", e.c_str());
    if (!r.errors.empty()) return 1;
    WarnUnpadded(list, r.sheet.width);
    r.table.sheet = std::filesystem::path(out).filename().string();
    const std::string table = FrameTableText(r.table, std::filesystem::path(list).filename().string());
    if (!WriteBitmap(out, r.sheet)) {
        std::fprintf(stderr, "%s: cannot write the file\n", out.c_str());
        return 1;
    }
    if (!WriteAll(tableOut, table)) {
        std::fprintf(stderr, "%s: cannot write the file\n", tableOut.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    if (std::string(argv[1]) == "png") return PngToBitmap(argc, argv);
    if (std::string(argv[1]) == "pack") return PackToSheet(argc, argv);
    const std::string cmd = argv[1], in = argv[2], out = argc > 3 ? argv[3] : "";
    const bool interface = argc == 5 && cmd == "parts" && std::string(argv[4]) == "--interface";
    if (argc > 4 && !interface) return Usage();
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
        WarnUnpadded(in, pic.width);
        if (!WriteBitmap(out, pic)) {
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
        // The letters and digits stand for their whole runs.
        int missing = 0;
        for (InterfacePart part : kInterfaceParts) {
            const int run = part == kPartLetterA                                    ? 26
                            : part == kPartDigitZero || part == kPartSmallDigitZero ? 10
                                                                                    : 1;
            for (int n = part; interface && n < part + run; ++n)
                if (table->parts[n].width <= 0 || table->parts[n].height <= 0)
                    std::fprintf(stderr, "%s:1: part %d is drawn by the game but not defined\n", in.c_str(),
                                 n),
                        ++missing;
        }
        const std::vector<uint8_t> file = PartsTableBytes(*table);
        delete table;
        if (missing) return 1;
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
    if (cmd == "export") {
        Picture8 pic;
        std::string why;
        std::vector<uint8_t> png;
        if (out.empty()) return Usage();
        if (!ReadBmp8(bytes, &pic, &why) || !EncodePng(pic, &png, &why)) {
            std::fprintf(stderr, "%s: %s\n", in.c_str(), why.c_str());
            return 1;
        }
        return WriteAll(out, std::string(png.begin(), png.end())) ? 0 : 1;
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
