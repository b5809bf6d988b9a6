// Where a script fault happened, in words: the script file an image came from, the routine, the
// command's index in it and its name, and the object's task node. Routine names come from the
// table the assembler writes beside the binary ("Stage1Emy.spt.names"); without one the line
// carries numbers alone. The table is only ever read for these messages.
#pragma once
#include <cstdint>

#include "content/script_image.h"

struct ObjRec;
struct TaskNode;

// Called by LoadScriptFile after `image` was read from `path`: keeps the file name and reads the
// names table `path`.names when it is there.
void NoteScriptSource(const ScriptImage* image, const char* path);

// The routine name kept for routine `routine` of `image`; empty when there is none.
const char* ScriptRoutineName(const ScriptImage* image, int32_t routine);

// Writes "FILE: routine R (NAME), command I (OPNAME), node N: what" into `out` (always
// terminated); `command` may be null.
void DescribeScriptFault(const TaskNode* node, const ScriptCommand* command, const char* what, char* out,
                         uint32_t size);

// What went wrong; each command says each of these once, so a fault met every frame is one line.
enum class ScriptFault : uint8_t { kRunaway, kNotACommand, kSound, kCount };

// One such line on stderr for `node`'s object at `command`, unless that command reported this
// fault before.
void ReportScriptFault(const TaskNode* node, const ScriptCommand* command, ScriptFault fault);
