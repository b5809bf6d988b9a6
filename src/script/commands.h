// The seventeen script commands. Each works on the executing task node's object through the
// command under its cursor and returns 1 when the interpreter may go on in the same frame. One
// table maps every opcode to its handler and its name (the trace and the disassembler use it).
#pragma once
#include <cstdint>

#include "content/script_operands.h"

struct TaskNode;
struct ObjRec;

using CommandProc = int (*)(TaskNode* node);

struct CommandEntry {
    const char* name;  // null: not a command
    CommandProc proc;
};

// Indexed by opcode 0..17; entries 0 and 13 do nothing.
extern const CommandEntry CommandTable[18];

// Two banks of 256 flags shared by every object and both images; zero at program start and never
// cleared afterwards.
extern int32_t ScriptFlags[2][256];

// The operand codings shared by the commands (and by the spawn codes of launched objects).
// rnd(a, b) = a + Random() mod (b - a + 1); one draw even when b < a, which then gives a.
int32_t ScriptRnd(int32_t a, int32_t b);
// A drawn value of 5000 or more stands for 5000 minus itself.
inline int32_t ScriptSigned(int32_t n) {
    return FromSigned(n);
}

// routine = r and LoadRoutine(n); a routine number outside the table leaves everything as it is.
void JumpToRoutine(ObjRec* obj, int32_t r, int32_t n);

int CmdSettings(TaskNode* node);
int CmdMove(TaskNode* node);
int CmdLaunch(TaskNode* node);
int CmdLook(TaskNode* node);
int CmdPlaySound(TaskNode* node);
int CmdVitals(TaskNode* node);
int CmdBranch(TaskNode* node);
int CmdHitReactions(TaskNode* node);
int CmdRandomBranch(TaskNode* node);
int CmdJump(TaskNode* node);
int CmdInsert(TaskNode* node);
int CmdInsertRepeat(TaskNode* node);
int CmdMoveRoutines(TaskNode* node);
int CmdAttacks(TaskNode* node);
int CmdFlagOp(TaskNode* node);
int CmdGaugeBranch(TaskNode* node);
