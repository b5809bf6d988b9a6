// The map text language: one line per event of a stage map, positions in pixels, named fields and
// raw numbers, assembled into a complete ".mpt" file and disassembled back. The disassembler writes
// every byte the named fields cannot express as a raw override, so assembling its output gives back
// the very same file. The language is described with examples in docs/map-language.md.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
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
//
// A `script "FILE"` line names the stage's script; `loadRoutines` (given by the map tool) reads the
// routine names it declares, so that `place NAME` and `place routine=NAME` can use them. Without it a
// `script` line is an error.
using MapRoutineNames = std::map<std::string, int32_t>;
// `empty` gets the routines holding no command: placing one is an error.
using MapRoutineLoader = std::function<bool(const std::string& file, MapRoutineNames* names,
                                            std::set<int32_t>* empty, std::string* error)>;
// `undying` gets the routines whose object has no way to die: a map waiting on the death of one
// (death=setflag, death=jump) is warned of.
using MapUndyingLoader = std::function<bool(const std::string& file, std::set<int32_t>* undying)>;
bool AssembleMap(std::string_view text, std::vector<uint8_t>* out, std::vector<MapAsmMessage>* errors,
                 std::vector<MapAsmMessage>* warnings, const MapRoutineLoader& loadRoutines = nullptr,
                 const MapUndyingLoader& loadUndying = nullptr);

// Turns the bytes of a complete map file into text. Returns false with `error` set when the data is
// not a map file of the exact size.
// With `script` and its routine names, the text names that script and places routines by name.
bool DisassembleMap(const uint8_t* data, size_t size, std::string* out, std::string* error,
                    const std::string& script = "", const MapRoutineNames* names = nullptr);
