// Text form of ".spt" script files: an assembler, a disassembler and a linter. One line per
// command with named operands; routines, frames and sounds are declared by number with an
// optional name; helpers write the decimal operand codes. The language is described in
// docs/script-language.md. assemble(disassemble(file)) gives back the same bytes for every file
// of full length with the right magic.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/frame_table.h"
#include "content/script_image.h"

struct ScriptAsmResult {
    std::vector<uint8_t> file;        // magic + image, kScriptFileSize bytes on success
    std::vector<std::string> errors;  // "file:line: message"
    std::vector<int> commandLine;     // source line of each command index (0 = none)
    std::vector<int> frameLine;       // source line of each frame number (0 = none)
    std::vector<int> soundLine;       // source line of each sound number (0 = none)
    std::vector<int> routineLine;     // source line of each routine's declaration (0 = none)
    int sheetLine = 0;                // source line of the sheet and soundcount lines (0 = none)
    int soundCountLine = 0;
    std::map<int32_t, std::string> routineNames;  // the names `routine N NAME` gives
    // What assembles but is likely a slip the bytes cannot show ("file:line: warning: message").
    std::vector<std::string> warnings;
};

// The names table kept beside a script binary ("X.spt.names"): one "N NAME" line per named
// routine, for the game's messages about where a script went wrong.
std::string ScriptNamesTable(const std::map<int32_t, std::string>& routineNames);

// Assembles `text`; errors name `fileName`. Succeeds when `errors` is empty.
// The routine names a script declares (`routine N NAME`), for the maps that place them by name.
// Lines in error are skipped: the script's own build reports them.
std::map<std::string, int32_t> ScriptRoutineNames(const std::string& text);

// The routines 1..255 of a script that hold no command (none when the script does not assemble:
// its own build reports that).
std::set<int32_t> ScriptEmptyRoutines(const std::string& text);

// The routines 1..255 of a script whose object has no way to die: from their first command no
// path reaches a `Vitals` that gives life and a death routine (none when the script does not
// assemble).
std::set<int32_t> ScriptUndyingRoutines(const std::string& text);
std::set<int32_t> UndyingRoutines(const ScriptImage& image);

// Finds the frame table a `frames "NAME"` line names. False when there is none or it is broken, with
// `errors` saying why ("file:line: message"; none: the table could not be read).
using FrameTableLoader =
    std::function<bool(const std::string& name, FrameTable* table, std::vector<std::string>* errors)>;

// Without `loadFrames`, a `frames` line is an error.
ScriptAsmResult AssembleScript(const std::string& text, const std::string& fileName,
                               const FrameTableLoader& loadFrames = {});

// Text of a script file (magic + image). False, with a message, for a file that is not one.
bool DisassembleScript(const std::vector<uint8_t>& file, std::string* text, std::string* error);

// What the game would only trip over at run time. Locations are "file:line" when command lines
// are known, else "file: command N". With `source`, the assembler's result of the same text, faults of
// routines, the sheet and the sound names name their lines too.
std::vector<std::string> LintScript(const ScriptImage& image, const std::string& fileName,
                                    const std::vector<int>* commandLine,
                                    const ScriptAsmResult* source = nullptr);

// What a script will do that it likely does not mean, found by following its commands: loops
// that never wait, phase routines that run off their end, counts, waits and directions the game
// reads otherwise than written. Each is "file:line: warning: message" (or "file: command N:
// warning: ..." without lines).
std::vector<std::string> LintScriptFlow(const ScriptImage& image, const std::string& fileName,
                                        const std::vector<int>* commandLine,
                                        const std::vector<int>* routineLine = nullptr);

// Frames whose rectangle reaches outside a sheet of `width` x `height` pixels: the game draws
// nothing of them while the object still collides and fires. Locations as for LintScript.
std::vector<std::string> LintFramesInSheet(const ScriptImage& image, const std::string& fileName,
                                           const std::vector<int>* frameLine, int64_t width, int64_t height);

// The text of one operand value as the disassembler writes it (helpers where they fit).
struct FieldDesc;
std::string FormatFieldValue(const FieldDesc& field, int32_t value);
