// The map text language: one line per event of a stage map, positions in pixels, named fields and
// raw numbers, assembled into a complete ".mpt" file and disassembled back. The disassembler writes
// every byte the named fields cannot express as a raw override, so assembling its output gives back
// the very same file. The language is described with examples in docs/map-language.md.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct MapAsmMessage {
    int line;  // 1-based; 0 when the message is about the whole file
    std::string text;
};

// Assembles `text` into the bytes of a map file (magic and image, 57,864 bytes). Returns true when
// there were no errors; `errors` gets every error found, `warnings` things the game would trip over
// (events out of position order, conditions on nothing).
bool AssembleMap(std::string_view text, std::vector<uint8_t>* out, std::vector<MapAsmMessage>* errors,
                 std::vector<MapAsmMessage>* warnings);

// Turns the bytes of a complete map file into text. Returns false with `error` set when the data is
// not a map file of the exact size.
bool DisassembleMap(const uint8_t* data, size_t size, std::string* out, std::string* error);
