// The sheet packer: a list of sprite PNGs laid into one sheet bitmap, with the frame table that
// names their rectangles. The list text:
//   size W H                  the sheet, 1..16384 each way
//   sprite NAME "FILE.png" [N] [quantise]
//                             a sprite, or a strip of N frames side by side (NAME.0 .. NAME.N-1);
//                             quantise: colours the palette lacks take the nearest one
// '#' starts a comment. FILE is relative to the list's folder and may not climb out of it.
// The packing depends on the sprites' sizes and the list order alone, so the same sources always
// give the same bytes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "content/bmp_writer.h"
#include "content/frame_table.h"

// Reads a sprite file the list names (relative to the list's folder) into `bytes`; false when it
// cannot be read. `shown` is how errors name the file.
using SpriteFileReader =
    std::function<bool(const std::string& file, std::vector<uint8_t>* bytes, std::string* shown)>;

struct SheetPackResult {
    Picture8 sheet;                   // index 97 where no sprite lies
    FrameTable table;                 // `table.sheet` is left for the caller to name
    std::vector<std::string> errors;  // "list:line: message", or "FILE: message" for a PNG
};

// Packs the sprites of `listText` (errors name it `listName`) in the colours of `palette`.
// Succeeds when `errors` is empty.
SheetPackResult PackSheet(const std::string& listText, const std::string& listName, const Rgb palette[256],
                          const SpriteFileReader& read);
