// Operand layouts of the script commands, one table row per operand in the order the game decodes
// them. Offsets are bytes from the start of the 136-byte record (the opcode is at 0).
#include "content/script_format.h"

#include <cctype>
#include <cstring>

namespace {

using T = FieldType;
using C = FieldCode;

// The linters read some operands by literal offset, not through these tables: LintScriptFlow takes
// `side` as the byte at 12. A row that moves here has to move there too.
constexpr FieldDesc kSettings[] = {
    {"right", 4, T::kI16, 1, C::kPlain},        {"left", 6, T::kI16, 1, C::kPlain},
    {"top", 8, T::kI16, 1, C::kPlain},          {"bottom", 10, T::kI16, 1, C::kPlain},
    {"side", 12, T::kU8, 1, C::kPlain},         {"hitmode", 13, T::kU8, 1, C::kPlain},
    {"untargetable", 14, T::kU8, 1, C::kPlain}, {"ground", 15, T::kU8, 1, C::kPlain},
    {"shadow", 16, T::kU8, 1, C::kPlain},       {"screen", 17, T::kU8, 1, C::kPlain},
    {"spare2", 18, T::kU8, 1, C::kPlain},
};
// Nine 32-bit operands lie back to back from 4 to 39, then one byte at 40. Flow::Waits reads
// `wait` at 4 and the flow lint reads `dir` at 24.
constexpr FieldDesc kMove[] = {
    {"wait", 4, T::kI32, 1, C::kMoveWait},        {"vx", 8, T::kI32, 1, C::kMoveVel},
    {"vy", 12, T::kI32, 1, C::kMoveVel},          {"speed", 16, T::kI32, 1, C::kMoveSpeed},
    {"accel", 20, T::kI32, 1, C::kMoveReset},     {"dir", 24, T::kI32, 1, C::kMoveDir},
    {"turn", 28, T::kI32, 1, C::kMoveTurn},       {"scale", 32, T::kI32, 1, C::kMoveScale},
    {"scalerate", 36, T::kI32, 1, C::kMoveScale}, {"intangible", 40, T::kU8, 1, C::kPlain},
};
// Bytes 33 and 37 belong to no row, since `routine` is a 16-bit value at 34 and `linked` starts at
// 38.
constexpr FieldDesc kLaunch[] = {
    {"x", 4, T::kI32, 1, C::kLaunchX},          {"y", 8, T::kI32, 1, C::kLaunchY},
    {"count", 12, T::kI32, 1, C::kPlain},       {"start", 16, T::kI32, 1, C::kPlain},
    {"dir", 20, T::kI32, 1, C::kLaunchDir},     {"speed", 24, T::kI32, 1, C::kLaunchSpeed},
    {"timer", 28, T::kI32, 1, C::kLaunchTimer}, {"dirfrom", 32, T::kU8, 1, C::kPlain},
    {"routine", 34, T::kI16, 1, C::kRoutine},   {"follow", 36, T::kU8, 1, C::kPlain},
    {"linked", 38, T::kU8, 1, C::kPlain},
};
// The boxes are four 32-bit values each, so they step by 16: 20, 36, 52, 68, 84. The last ends at
// 100, where `damage` begins, and its five values end at 120.
constexpr FieldDesc kLook[] = {
    {"x", 4, T::kI32, 1, C::kPlain},        {"y", 8, T::kI32, 1, C::kPlain},
    {"kinds", 12, T::kI8, 5, C::kPlain},    {"box0", 20, T::kI32, 4, C::kPlain},
    {"box1", 36, T::kI32, 4, C::kPlain},    {"box2", 52, T::kI32, 4, C::kPlain},
    {"box3", 68, T::kI32, 4, C::kPlain},    {"box4", 84, T::kI32, 4, C::kPlain},
    {"damage", 100, T::kI32, 5, C::kPlain}, {"layer", 120, T::kI32, 1, C::kPlain},
    {"sprite", 124, T::kI32, 1, C::kFrame}, {"rot", 128, T::kI32, 1, C::kLookRotation},
    {"mode", 132, T::kU8, 1, C::kPlain},
};
constexpr FieldDesc kPlaySound[] = {
    {"n", 4, T::kI16, 1, C::kSound},
};
// Both flow checks take `life` above 0 together with a nonzero `death` as the start of a further
// phase.
constexpr FieldDesc kVitals[] = {
    {"life", 4, T::kI32, 1, C::kPlain},      {"score", 8, T::kI32, 1, C::kPlain},
    {"death", 12, T::kI16, 1, C::kRoutine},  {"flash", 16, T::kU8, 1, C::kPlain},
    {"revive", 20, T::kI16, 1, C::kRoutine},
};
constexpr FieldDesc kBranch[] = {
    {"bank", 4, T::kU8, 1, C::kPlain},   {"kind", 6, T::kI16, 1, C::kPlain},
    {"sense", 8, T::kU8, 1, C::kPlain},  {"routine", 10, T::kI16, 1, C::kRoutine},
    {"pos", 12, T::kI16, 1, C::kPlain},  {"flag", 14, T::kU8, 1, C::kPlain},
    {"value", 15, T::kU8, 1, C::kPlain}, {"children", 16, T::kI16, 1, C::kPlain},
};
// Parallel arrays: entry k is spread over all four rows. For k = 1 that is `enabled` at 6,
// `routines` at 12, `starts` at 18 and `modes` at 24.
constexpr FieldDesc kHitReactions[] = {
    {"enabled", 4, T::kI16, 3, C::kPlain},
    {"routines", 10, T::kI16, 3, C::kRoutine},
    {"starts", 16, T::kI16, 3, C::kPlain},
    {"modes", 22, T::kI16, 3, C::kPlain},
};
// Four alternatives in parallel: k = 3 has its `pos` at 10, routine at 18 and percent at 26.
constexpr FieldDesc kRandomBranch[] = {
    {"pos", 4, T::kI16, 4, C::kPlain},
    {"routines", 12, T::kI16, 4, C::kRoutine},
    {"percent", 20, T::kI16, 4, C::kPlain},
};
// `pos` counts from the routine's first command: with a routine starting at command 100, pos 3
// leads to command 103. The flow lint takes a `count` of 0 as an endless jump.
constexpr FieldDesc kJump[] = {
    {"pos", 4, T::kI32, 1, C::kPlain},
    {"routine", 8, T::kI32, 1, C::kRoutine},
    {"count", 12, T::kI32, 1, C::kPlain},
};
constexpr FieldDesc kInsert[] = {
    {"routine", 4, T::kI32, 1, C::kRoutine},
    {"start", 8, T::kI16, 1, C::kPlain},
};
// Keeps `routine` at 4 as in Insert, because UndyingRoutines reads both commands with one access.
constexpr FieldDesc kInsertRepeat[] = {
    {"routine", 4, T::kI32, 1, C::kRoutine},
    {"start", 8, T::kI16, 1, C::kPlain},
    {"count", 12, T::kI32, 1, C::kPlain},
};
constexpr FieldDesc kMoveRoutines[] = {
    {"routines", 6, T::kI16, 5, C::kRoutine},
};
// Seven entries in parallel; the 16-bit routines fill 6 to 19, the 32-bit intervals 20 to 47, the
// modes 48 to 54.
constexpr FieldDesc kAttacks[] = {
    {"routines", 6, T::kI16, 7, C::kRoutine},
    {"intervals", 20, T::kI32, 7, C::kPlain},
    {"modes", 48, T::kU8, 7, C::kPlain},
};
constexpr FieldDesc kFlagOp[] = {
    {"flag", 4, T::kU8, 1, C::kPlain},   {"set", 5, T::kU8, 1, C::kPlain},
    {"add", 6, T::kU8, 1, C::kPlain},    {"bank", 7, T::kU8, 1, C::kPlain},
    {"limit", 8, T::kU8, 1, C::kPlain},  {"limitmode", 9, T::kU8, 1, C::kPlain},
    {"reset", 10, T::kU8, 1, C::kPlain},
};
// `pos` is a single byte here, so it reaches only 255, while Branch has 16 bits for it. `routine`
// shares offset 10 with Branch, and UndyingRoutines relies on that.
constexpr FieldDesc kGaugeBranch[] = {
    {"threshold", 4, T::kI16, 1, C::kPlain},  {"sense", 6, T::kU8, 1, C::kPlain},
    {"pos", 7, T::kU8, 1, C::kPlain},         {"change", 8, T::kI16, 1, C::kPlain},
    {"routine", 10, T::kI16, 1, C::kRoutine},
};

// The row count comes from the array's size, so a new operand needs no second edit. `table` must
// be a real array: a pointer would give a wrong count.
#define ROW(op, name, table) \
    { op, name, table, static_cast<int>(sizeof table / sizeof table[0]) }
// Lookups compare the stored opcode and never index by it, so the gap at 13 needs no filler row.
constexpr OpcodeDesc kOpcodes[] = {
    ROW(kOpSettings, "Settings", kSettings),
    ROW(kOpMove, "Move", kMove),
    ROW(kOpLaunch, "Launch", kLaunch),
    ROW(kOpLook, "Look", kLook),
    ROW(kOpPlaySound, "PlaySound", kPlaySound),
    ROW(kOpVitals, "Vitals", kVitals),
    ROW(kOpBranch, "Branch", kBranch),
    ROW(kOpHitReactions, "HitReactions", kHitReactions),
    ROW(kOpRandomBranch, "RandomBranch", kRandomBranch),
    ROW(kOpJump, "Jump", kJump),
    ROW(kOpInsert, "Insert", kInsert),
    ROW(kOpInsertRepeat, "InsertRepeat", kInsertRepeat),
    ROW(kOpMoveRoutines, "MoveRoutines", kMoveRoutines),
    ROW(kOpAttacks, "Attacks", kAttacks),
    ROW(kOpFlagOp, "FlagOp", kFlagOp),
    ROW(kOpGaugeBranch, "GaugeBranch", kGaugeBranch),
};
#undef ROW

}  // namespace

// The result points into the static table and must not be freed. Flow::Waits counts an opcode that
// yields null as possibly waiting.
const OpcodeDesc* FindOpcode(int32_t opcode) {
    for (const OpcodeDesc& d : kOpcodes)
        if (d.opcode == opcode) return &d;
    return nullptr;
}

const char* OpcodeName(int32_t opcode) {
    const OpcodeDesc* d = FindOpcode(opcode);
    return d ? d->name : nullptr;
}

const OpcodeDesc* FindOpcodeByName(const char* name, int length) {
    for (const OpcodeDesc& d : kOpcodes) {
        // Comparing lengths first keeps "Insert" from matching "InsertRepeat" and the loop below
        // inside d.name. `name` itself needs no terminator.
        if (static_cast<int>(std::strlen(d.name)) != length) continue;
        int i = 0;
        // The casts matter: std::tolower is undefined for negative values other than EOF, which a
        // plain char above 127 can become.
        while (i < length && std::tolower(static_cast<unsigned char>(name[i])) ==
                                 std::tolower(static_cast<unsigned char>(d.name[i])))
            ++i;
        if (i == length) return &d;
    }
    return nullptr;
}

// Size of one element; an array operand takes this times its `count`, so `box0` covers 4 * 4 = 16
// bytes.
int FieldSize(FieldType type) {
    switch (type) {
        case FieldType::kI8:
        case FieldType::kU8:
            return 1;
        case FieldType::kI16:
            return 2;
        case FieldType::kI32:
            return 4;
    }
    // Reached only by a value outside the enumerators.
    return 1;
}
