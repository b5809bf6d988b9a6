// The command records of ".spt" script images as data: for every opcode its name and the operands
// it reads (byte offset, width, count, decimal coding). The interpreter's dispatch table, the
// trace, the assembler, the disassembler and the linter all take names and layouts from here.
#pragma once
#include <cstdint>

// Opcodes; 13 is not a command.
enum : int32_t {
    kOpSettings = 1,
    kOpMove = 2,
    kOpLaunch = 3,
    kOpLook = 4,
    kOpPlaySound = 5,
    kOpVitals = 6,
    kOpBranch = 7,
    kOpHitReactions = 8,
    kOpRandomBranch = 9,
    kOpJump = 10,
    kOpInsert = 11,
    kOpInsertRepeat = 12,
    kOpMoveRoutines = 14,
    kOpAttacks = 15,
    kOpFlagOp = 16,
    kOpGaugeBranch = 17,
    kOpLimit = 18,  // opcodes 0, 13 and 18 and above do nothing
};

// The name of an opcode, or null for the ones that are not commands.
const char* OpcodeName(int32_t opcode);

enum class FieldType : uint8_t { kI8, kU8, kI16, kI32 };

// How an operand is written in text; the assembler offers helpers per coding.
enum class FieldCode : uint8_t {
    kPlain,         // a number
    kRoutine,       // a routine number or name
    kFrame,         // a frame number or name
    kSound,         // a sound number or name
    kMoveWait,      // Move wait
    kMoveVel,       // Move x/y velocity
    kMoveSpeed,     // Move speed
    kMoveReset,     // Move acceleration
    kMoveDir,       // Move direction
    kMoveTurn,      // Move turning
    kMoveScale,     // Move scale and scale rate
    kLaunchX,       // Launch x
    kLaunchY,       // Launch y
    kLaunchDir,     // Launch direction
    kLaunchSpeed,   // Launch speed
    kLaunchTimer,   // Launch timer
    kLookRotation,  // Look rotation
};

struct FieldDesc {
    const char* name;
    uint8_t offset;
    FieldType type;
    uint8_t count;  // array length; 1 for a single value
    FieldCode code;
};

struct OpcodeDesc {
    int32_t opcode;
    const char* name;
    const FieldDesc* fields;
    int fieldCount;
};

// Null for opcodes that are not commands.
const OpcodeDesc* FindOpcode(int32_t opcode);
// By name, case-insensitive; null when unknown.
const OpcodeDesc* FindOpcodeByName(const char* name, int length);

int FieldSize(FieldType type);
