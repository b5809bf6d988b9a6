// Writers for the game's bitmap files: 8-bit uncompressed bitmaps laid out the way the loader reads
// them (full 256-entry colour table, pixel data right after it, rows bottom-up without padding), and
// the ".hcs" wrapper, which is the same file behind a four-byte signature. Used by the content tools
// and by tests to make fixtures from text instead of checked-in binaries.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// An 8-bit picture: width x height indexes, rows top-down, and its colour table.
struct Picture8 {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // width * height, row 0 at the top
    Rgb palette[256] = {};
};

// The complete file: header (pixel-data offset 1078), information header, colour table, rows.
// Rows are never padded; callers keep widths a multiple of four for files other programs read.
std::vector<uint8_t> WriteBmp8(const Picture8& picture);
// The ".hcs" form: bytes 83 19 01 06, then the bitmap file.
std::vector<uint8_t> WrapHcs(const std::vector<uint8_t>& bmp);

// The reverse for tools: an 8-bit bitmap or ".hcs" file in the loader's layout. False with a reason
// for anything else.
bool ReadBmp8(const std::vector<uint8_t>& bytes, Picture8* out, std::string* error);

// Text pixel art, the source form of the game's pictures:
//   size W H                  picture size (1..16384 each)
//   palette                   followed by lines "INDEX R G B" until "end"
//   palette FILE              the colour table of FILE: a bitmap, or a text of "INDEX R G B" lines
//   key CHAR INDEX            CHAR in the grid stands for colour INDEX (any non-space character)
//   grid                      followed by exactly H lines of W characters
//   fill INDEX                colour of pixels no grid covers (default 0)
//   rect X Y W H INDEX        fills a rectangle (after or instead of a grid)
// '#' at the start of a line is a comment (inside a grid too). Errors carry their line number.
struct PixelArtError {
    int line;
    std::string message;
    std::string file;  // empty: the text itself; otherwise the palette file the error is in
};
// Reads a named file's bytes for "palette FILE"; false when it cannot be read. May be empty when the
// text names no files.
using ReadFileFn = bool (*)(const std::string& name, std::vector<uint8_t>* bytes);
bool AssemblePixelArt(const std::string& text, Picture8* out, std::vector<PixelArtError>* errors,
                      ReadFileFn readFile = nullptr);
// Palette entries from "INDEX R G B" lines ('#' comments); entries not named stay as they are.
bool ParsePaletteText(const std::string& text, Rgb* palette, std::vector<PixelArtError>* errors,
                      const std::string& file);
// A text form AssemblePixelArt turns back into the same picture (palette and every pixel).
std::string DisassemblePixelArt(const Picture8& picture);
