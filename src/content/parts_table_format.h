// The parts table file (".gpt"): the sheet image's name and 1000 rectangles cut from it. The same
// 280-byte record describes the sprite frames of script images. Little-endian, no magic, 280,520
// bytes. Also the text form the content tools read and write, so that tables are made from text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kPartCount = 1000;

// A rectangle in the sheet, y from the top; the 264 trailing bytes are never read by the game.
struct PartRec {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    uint8_t reserved[264];
};
static_assert(sizeof(PartRec) == 280);
static_assert(offsetof(PartRec, width) == 8);
static_assert(offsetof(PartRec, reserved) == 16);

struct PartsTableFile {
    int32_t unused0;
    int32_t unused1;
    char text[256];
    char sheetName[256];  // zero-terminated; loaded from "Data/" + this name
    PartRec parts[kPartCount];
};
static_assert(sizeof(PartsTableFile) == 280520);
static_assert(offsetof(PartsTableFile, text) == 8);
static_assert(offsetof(PartsTableFile, sheetName) == 264);
static_assert(offsetof(PartsTableFile, parts) == 520);

// Tool side (may use std::string; not part of the game core's run-time path).
//
// Text form, one statement per line, '#' starts a comment line:
//   header A B               the two unused int32 fields (optional)
//   sheet "NAME"             the sheet image name (at most 255 bytes)
//   text "TEXT"              the unused text field (optional)
//   sheetbytes OFFSET HEX    raw bytes of the sheet-name field from OFFSET (bytes after its end)
//   textbytes OFFSET HEX     the same for the text field
//   part N X Y W H           part N (0..999) is the rectangle X, Y, W, H
//   raw N OFFSET HEX         the never-read trailing bytes of part N from OFFSET (0..263)
// Strings take \\, \" and \xHH escapes. Parts not listed are all zero.
struct PartsTextError {
    int line;
    std::string message;
};

// Returns true and fills `out` on success; otherwise every error found, each with its line.
bool AssemblePartsTable(const std::string& text, PartsTableFile* out, std::vector<PartsTextError>* errors);
// Text that AssemblePartsTable turns back into exactly the same bytes.
std::string DisassemblePartsTable(const PartsTableFile& table);
// Little-endian byte image of the table and back (the struct layout is the file layout).
std::vector<uint8_t> PartsTableBytes(const PartsTableFile& table);
bool PartsTableFromBytes(const std::vector<uint8_t>& bytes, PartsTableFile* out);
