// Script fault locations. The names table is text, one "N NAME" line per named routine; lines
// that do not read so are passed over, and a table longer than it can be is cut, since the game
// never needs it to play.
#include "script/script_where.h"

#include <cstdio>
#include <cstring>

#include "content/script_format.h"
#include "objects/object_record.h"
#include "objects/task_list.h"
#include "platform/files.h"

namespace {

constexpr int kNameMax = 64;
constexpr uint32_t kTableMax = 64 * 1024;

struct Source {
    const ScriptImage* image;
    char file[256];
    char names[kRoutineCount][kNameMax];
    // Indexed by the command's position in the whole image, so objects sharing a script share the
    // bits.
    uint8_t reported[kCommandCount];  // one bit per ScriptFault
};
// A ninth fault would be shifted out of the byte and so could never be marked as reported.
static_assert(static_cast<int>(ScriptFault::kCount) <= 8);
// The player's image and the stage's: two buffers, so two sources.
Source Sources[2];

// Finds the image's source. With claim set, an image not yet known takes a free source, or
// replaces the second one when both are taken; without it the result is null. A null image must
// not match, since free sources hold null too.
Source* SourceOf(const ScriptImage* image, bool claim) {
    for (Source& s : Sources)
        if (s.image == image && image != nullptr) return &s;
    if (!claim) return nullptr;
    for (Source& s : Sources)
        if (s.image == nullptr) return &s;
    return &Sources[1];
}

void ReadNames(Source* s, const char* path) {
    char namesPath[300];
    // snprintf returns the length it needed, so a path that would be cut is given up instead of
    // opening some other file.
    if (std::snprintf(namesPath, sizeof namesPath, "%s.names", path) >= static_cast<int>(sizeof namesPath))
        return;
    FileHandle file = OpenFileRead(namesPath);
    if (file == nullptr) return;
    // One byte more than the read limit leaves room for the terminator after a full read.
    static char text[kTableMax + 1];
    const int32_t got = ReadFileData(file, text, kTableMax);
    CloseFile(file);
    if (got <= 0) return;
    text[got] = '\0';
    for (char* line = text; line && *line;) {
        char* next = std::strchr(line, '\n');
        if (next) *next++ = '\0';
        int n = -1, used = 0;
        // %n stores the offset where the name begins and does not add to the count, hence the test
        // for 1. "12 Boss" gives n = 12 and used = 3.
        if (std::sscanf(line, "%d %n", &n, &used) == 1 && n >= 0 && n < kRoutineCount) {
            const char* name = line + used;
            size_t len = std::strcspn(name, "\r \t");
            if (len >= static_cast<size_t>(kNameMax)) len = kNameMax - 1;
            std::memcpy(s->names[n], name, len);
            s->names[n][len] = '\0';
        }
        line = next;
    }
}

}  // namespace

void NoteScriptSource(const ScriptImage* image, const char* path) {
    Source* s = SourceOf(image, true);
    // Reloading into the same buffer also drops the old names and the reported bits, so faults in
    // the new script are printed again.
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    s->image = image;
    const char* base = std::strrchr(path, '/');
    std::snprintf(s->file, sizeof s->file, "%s", base ? base + 1 : path);
    ReadNames(s, path);
}

const char* ScriptRoutineName(const ScriptImage* image, int32_t routine) {
    const Source* s = SourceOf(image, false);
    if (s == nullptr || routine < 0 || routine >= kRoutineCount) return "";
    return s->names[routine];
}

void DescribeScriptFault(const TaskNode* node, const ScriptCommand* command, const char* what, char* out,
                         uint32_t size) {
    const ObjRec* obj = node ? node->obj : nullptr;
    const ScriptImage* image = obj ? obj->script : nullptr;
    const Source* s = SourceOf(image, false);
    const char* file = s && s->file[0] ? s->file : "(script)";
    int32_t routine = obj ? obj->routine : -1;
    int32_t index = -1;
    // A null command or one outside the image leaves index at -1, and the line then carries no
    // command part.
    if (image && command >= image->commands && command < image->commands + kCommandCount) {
        const int32_t absolute = static_cast<int32_t>(command - image->commands);
        // An inserted command belongs to another routine than the one loaded: name the one holding it.
        if (routine < 0 || routine >= kRoutineCount || absolute < RoutineStart(image, routine) ||
            absolute >= RoutineStart(image, routine + 1))
            for (int32_t k = 0; k < kRoutineCount; ++k)
                if (RoutineStart(image, k) <= absolute && absolute < RoutineStart(image, k + 1)) routine = k;
        // The index counts from the routine's start: position 45 in a routine starting at 40 is
        // command 5.
        if (routine >= 0 && routine < kRoutineCount) index = absolute - RoutineStart(image, routine);
    }
    const char* name = ScriptRoutineName(image, routine);
    char routineText[96];
    if (name[0])
        std::snprintf(routineText, sizeof routineText, "routine %d (%s)", routine, name);
    else
        std::snprintf(routineText, sizeof routineText, "routine %d", routine);
    char commandText[64] = "";
    if (index >= 0) {
        const char* op = OpcodeName(CmdOpcode(command));
        if (op)
            std::snprintf(commandText, sizeof commandText, ", command %d (%s)", index, op);
        else
            std::snprintf(commandText, sizeof commandText, ", command %d (op %d)", index, CmdOpcode(command));
    }
    char nodeText[32] = "";
    if (node && node >= ObjectTasks.pool && node < ObjectTasks.pool + kTaskPoolSize)
        std::snprintf(nodeText, sizeof nodeText, ", node %d", static_cast<int>(node - ObjectTasks.pool));
    std::snprintf(out, size, "%s: %s%s%s: %s", file, routineText, commandText, nodeText, what);
}

void ReportScriptFault(const TaskNode* node, const ScriptCommand* command, ScriptFault fault) {
    // The order must follow ScriptFault, which indexes this table; the assertion below checks only
    // the count.
    static const char* const kWhat[] = {"more than 300 commands in one step",
                                        "not a command; the object's commands end here for this frame",
                                        "the sound did not play"};
    static_assert(sizeof kWhat / sizeof kWhat[0] == static_cast<size_t>(ScriptFault::kCount));
    const ObjRec* obj = node ? node->obj : nullptr;
    Source* s = obj ? SourceOf(obj->script, false) : nullptr;
    // Without a known source or a command inside its image there is no bit to keep, so such a
    // fault is printed each time.
    if (s && command >= s->image->commands && command < s->image->commands + kCommandCount) {
        uint8_t& bits = s->reported[command - s->image->commands];
        const uint8_t bit = static_cast<uint8_t>(1u << static_cast<int>(fault));
        if (bits & bit) return;
        bits |= bit;
    }
    const char* what = kWhat[static_cast<int>(fault)];
    char line[512];
    DescribeScriptFault(node, command, what, line, sizeof line);
    std::fprintf(stderr, "%s\n", line);
}
