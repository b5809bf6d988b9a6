// The script commands. Operands are decoded in the order the game has always decoded them, since
// every random operand draws from the one generator and replays depend on the order of draws.
// Numbers from the image are checked before they index anything: a bad routine, sound or flag
// bank makes the command do nothing instead of reading outside a table.
#include "script/commands.h"

#include <cstring>

#include "base/random.h"
#include "base/wrapping.h"
#include "content/script_format.h"
#include "content/script_operands.h"
#include "devices/sound/sound.h"
#include "objects/object_record.h"
#include "objects/task_list.h"
#include "objects/task_priorities.h"
#include "script/external.h"
#include "script/interpreter.h"
#include "script/script_where.h"
#include "state/game_status.h"

// Carries out script commands on behalf of one object: a handler reads operands at fixed byte
// offsets of the command under the object's cursor and writes them to the object or to shared
// state. CommandTable gives the handler for a command number. CmdMove returns 0 while its wait is
// not zero and CmdSettings returns 0 after ending the script; the other handlers return 1.
// Branching commands change routine through JumpToRoutine, while the two insert commands splice
// links in after the cursor. ScriptFlags is common to all objects: CmdFlagOp changes it and
// CmdBranch tests it.
int32_t ScriptFlags[2][256];

namespace {

using C = FieldCode;
constexpr int32_t kReset = kOperandReset;
// Each base is the lower edge of a band of operand values with fields packed above it. Handlers
// test the bands from the highest base down, so a new band has to be placed in that order or a
// higher one will swallow it.
constexpr int32_t kVelRnd = OperandBase(C::kMoveVel, "rnd");
constexpr int32_t kVelAt = OperandBase(C::kMoveVel, "at");
constexpr int32_t kSpeedRnd = OperandBase(C::kMoveSpeed, "rnd");
constexpr int32_t kDirRnd = OperandBase(C::kMoveDir, "rnd");
constexpr int32_t kDirAim = OperandBase(C::kMoveDir, "aim");
constexpr int32_t kDirKeep = OperandBase(C::kMoveDir, "keep");
constexpr int32_t kTurnDirFrom = OperandBase(C::kMoveTurn, "dirfrom");
constexpr int32_t kScaleRnd0 = OperandBase(C::kMoveScale, "rnd0");
constexpr int32_t kRotFree = OperandBase(C::kLookRotation, "free");
constexpr int32_t kRotMode = OperandBase(C::kLookRotation, "rotmode");
constexpr int32_t kRotSpin = OperandBase(C::kLookRotation, "spin");
constexpr int32_t kRotSpinRnd = OperandBase(C::kLookRotation, "spinrnd");

// Script numbers can be anything; the game's 32-bit arithmetic wraps.
inline int32_t Times100(int32_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) * 100u);
}

// Nothing is checked on the way, so a handler may run only while the cursor stands on a link.
// Handlers that jump fetch the command first, before loading a routine can change the list.
inline const ScriptCommand* Current(TaskNode* node) {
    return node->obj->cmdCursor->command;
}

}  // namespace

// Both ends are included: for 3..5 the span is 3, and a draw of 10 gives 3 + 10 % 3 = 4. The span
// is computed in 64 bits because b - a + 1 can exceed 32.
int32_t ScriptRnd(int32_t a, int32_t b) {
    int32_t d = Random();
    int64_t span = int64_t{b} - a + 1;
    if (span <= 0) return a;  // an inverted range must not divide by zero; the draw keeps replays in step
    return static_cast<int32_t>(a + d % span);
}

// A number outside the table leaves the object in its current routine, and the script simply goes
// on. The routine is stored before LoadRoutine, which is passed only the object and the start n.
void JumpToRoutine(ObjRec* obj, int32_t r, int32_t n) {
    if (r < 0 || r >= kRoutineCount) return;
    obj->routine = r;
    LoadRoutine(obj, n);
}

int CmdSettings(TaskNode* node) {
    ObjRec* obj = node->obj;
    const ScriptCommand* c = Current(node);
    obj->side = CmdU8(c, 12);
    // The priority follows the side. Testing against kMapObjectPriority first means a task already
    // in the right range is left alone when the command is repeated; sides above 2 keep their
    // priority.
    if (obj->side == 0) {
        if (node->priority >= kMapObjectPriority)
            SetTaskPriority(node, &ObjectTasks, node->priority - kToPlayerSideStep);
    } else if (obj->side == 1 || obj->side == 2) {
        if (node->priority < kMapObjectPriority)
            SetTaskPriority(node, &ObjectTasks, node->priority + kToEnemySideStep);
    }
    obj->hitMode = CmdU8(c, 13);
    obj->marginTop = CmdI16(c, 8);
    obj->marginBottom = CmdI16(c, 10);
    obj->marginLeft = CmdI16(c, 6);
    obj->marginRight = CmdI16(c, 4);
    // The margins have to be stored first, since the test receives nothing but the object. An
    // object outside them ends its script here, and the fields below stay as they were.
    if (OutsideMargins(obj)) {
        EndScript(node);
        return 0;
    }
    obj->untargetable = CmdU8(c, 14);
    obj->shadow = CmdU8(c, 16);
    obj->groundScroll = CmdU8(c, 15);
    obj->screenFixed = CmdU8(c, 17);
    obj->spare2 = CmdU8(c, 18);
    return 1;
}

// x or y velocity: the 8-code places the object instead.
static void MoveVelocity(int32_t v, int32_t* vel, int32_t* pos) {
    if (v == 0) return;
    if (v == kReset) {
        *vel = 0;
    } else if (v >= kVelRnd) {
        OperandFields f = SplitOperand(v, kVelRnd);
        *vel = ScriptSigned(ScriptRnd(f.a, f.b));
    } else if (v >= kVelAt) {
        // The difference of two fields allows negative positions: a = 50 and b = 20 give -3000.
        // The velocity is kept.
        OperandFields f = SplitOperand(v, kVelAt);
        *pos = (f.b - f.a) * 100;
    } else {
        *vel = v;
    }
}

int CmdMove(TaskNode* node) {
    ObjRec* obj = node->obj;
    const ScriptCommand* c = Current(node);

    // Unlike the operands after it, a wait of 0 is stored. kReset clears timerMode and leaves the
    // old wait standing.
    int32_t v = CmdI32(c, 4);
    if (v == kReset)
        obj->timerMode = 0;
    else
        obj->wait = v;

    MoveVelocity(CmdI32(c, 8), &obj->vx, &obj->x);
    MoveVelocity(CmdI32(c, 12), &obj->vy, &obj->y);

    v = CmdI32(c, 16);
    if (v == kReset) {
        obj->speed = 0;
    } else if (v >= kSpeedRnd) {
        OperandFields f = SplitOperand(v, kSpeedRnd);
        obj->speed = ScriptSigned(ScriptRnd(f.a, f.b));
    } else if (v != 0) {
        obj->speed = v;
    }

    v = CmdI32(c, 20);
    if (v == kReset)
        obj->accel = 0;
    else if (v != 0)
        obj->accel = v;

    // A plain number also ends aiming, whereas a random direction leaves aimMode alone. In the aim
    // band the second field is the mode and the first the limit in hundredths, so 45 is stored as
    // 4500.
    v = CmdI32(c, 24);
    if (v == kReset) {
        obj->aimMode = kAimFree;
    } else if (v >= kDirRnd) {
        OperandFields f = SplitOperand(v, kDirRnd);
        obj->direction = Times100(ScriptSigned(ScriptRnd(f.a, f.b)));
    } else if (v >= kDirAim) {
        OperandFields f = SplitOperand(v, kDirAim);
        obj->aimMode = static_cast<int8_t>(f.b);
        obj->aimLimit = f.a * 100;
    } else if (v >= kDirKeep) {
        // direction kept
    } else if (v != 0) {
        obj->direction = Times100(v);
        obj->aimMode = kAimFree;
    }

    v = CmdI32(c, 28);
    if (v == kReset) {
        obj->turnRate = 0;
    } else if (v >= kBand9) {
        // nothing
    } else if (v >= kTurnDirFrom) {
        // The remainder is the distance above the base: kTurnDirFrom + 3 stores 3.
        obj->childDirFrom = static_cast<uint8_t>(v % kTurnDirFrom);
    } else if (v != 0) {
        obj->aimMode = kAimFree;
        obj->turnRate = Times100(v);
    }

    // ScriptRnd(0, 0) can return only 0, but it still takes a draw. Writing a plain 0 instead
    // would shift every later random number and break replays.
    v = CmdI32(c, 32);
    if (v == kReset)
        obj->scale = 0;
    else if (v == kScaleRnd0)
        obj->scale = ScriptRnd(0, 0);
    else if (v >= kBand8)
        ;  // kept
    else if (v != 0)
        obj->scale = v;

    v = CmdI32(c, 36);
    if (v == kReset) {
        obj->scaleRate = 0;
    } else if (v == kScaleRnd0) {
        obj->scaleRate = ScriptRnd(0, 0);
    } else if (v >= kBand8) {
        // kept
    } else if (v != 0) {
        // Growth needs a starting size, so a scale of 0 becomes 1000. This looks at the scale this
        // same command may just have set, which is why the scale is decoded first.
        if (obj->scale == 0) obj->scale = 1000;
        obj->scaleRate = v;
    }

    obj->intangible = CmdU8(c, 40);
    // The script moves on in this frame only when the wait is 0; after kReset the earlier wait
    // decides.
    return obj->wait == 0 ? 1 : 0;
}

// A count of 0 launches one object and a negative count launches none. A zero halfword at offset
// 34 turns the whole launch off.
int CmdLaunch(TaskNode* node) {
    const ScriptCommand* c = Current(node);
    int32_t count = CmdI32(c, 12);
    if (count == 0) count = 1;
    if (CmdI16(c, 34) == 0) return 1;
    for (int32_t i = 0; i < count; ++i) {
        // The child is handed the address of the loop counter, so it can read its own index there
        // only during this pass: the value changes with the next one and the variable is gone when
        // the command returns.
        TaskNode* child = AddTask(SpawnedObjectInit(), node->priority + 1, TaskHead(&ObjectTasks),
                                  &ObjectTasks, node, &i, "OBJECT発射");
        // Nothing frees a node while the loop runs, so once the list is full it stays full.
        if (child == nullptr) break;
        // The child's callback runs at once, inside the launch. The skip mark is set afterwards,
        // so it stands whatever the callback did to that field.
        if (child->callback) child->callback(child);
        child->skip = 1;
    }
    return 1;
}

int CmdLook(TaskNode* node) {
    ObjRec* obj = node->obj;
    const ScriptCommand* c = Current(node);
    // Copies the raw command over the look, so the layout of that struct must match the command
    // byte for byte, header included.
    std::memcpy(&obj->look, c->bytes, sizeof obj->look);
    obj->drawMode = obj->look.drawMode;
    // Layer 0 means keep the current layer. In the same spirit isBeam is only ever set below, not
    // cleared when a later look has no box of kind 4.
    if (obj->look.layer != 0) obj->drawLayer = obj->look.layer;
    for (int8_t kind : obj->look.boxKind)
        if (kind == 4) obj->isBeam = 1;

    int32_t v = obj->look.rotationSpec;
    if (v == 0) return 1;
    if (v == kReset) {
        obj->rotation = 0;
        obj->rotationMode = 0;
        obj->spin = 0;
    } else if (v == kRotFree) {
        obj->rotationMode = 0;
    } else if (v >= kRotMode) {
        obj->rotationMode = static_cast<uint8_t>(v % kRotMode);
    } else if (v >= kRotSpin) {
        OperandFields f = SplitOperand(v, kRotSpin);
        // The start angle applies only to an object whose rotation is 0; one already turned keeps
        // its angle and takes just the new spin.
        if (obj->rotation == 0) obj->rotation = f.a * 100;
        // Values from kSpinTurnWrap up encode the opposite direction: kSpinTurnWrap + 5 gives
        // -500, while 5 gives 500.
        obj->spin = f.b < kSpinTurnWrap ? f.b * 100 : kSpinTurnWrap * 100 - f.b * 100;
    } else if (v >= kRotSpinRnd) {
        const OperandFields s = SplitSpinOperand(v, kRotSpinRnd);
        obj->spin = ScriptRnd(s.a, s.b) * 100;
    } else {
        obj->rotation = Times100(v);
        obj->rotationMode = 0;
    }
    return 1;
}

int CmdPlaySound(TaskNode* node) {
    ObjRec* obj = node->obj;
    int32_t n = CmdI16(Current(node), 4);
    if (n == 0) return 1;
    // Side 1 has its own run of slots 29 higher, so sound 3 plays slot 32. Other sides get -1,
    // which fails the range test; the || then skips the play call, the fault is reported and the
    // script continues.
    int32_t slot = obj->side == 0 ? n : obj->side == 1 ? n + 29 : -1;
    if (slot <= 0 || slot >= kSoundSlotCount || !PlayEffectSlot(slot))
        ReportScriptFault(node, Current(node), ScriptFault::kSound);
    return 1;
}

int CmdVitals(TaskNode* node) {
    ObjRec* obj = node->obj;
    const ScriptCommand* c = Current(node);
    obj->life = CmdI32(c, 4);
    obj->scoreValue = CmdI32(c, 8);
    obj->deathRoutine = CmdI16(c, 12);
    obj->flashOnHit = CmdU8(c, 16);
    obj->reviveRoutine = CmdI16(c, 20);
    return 1;
}

// Sense 0 jumps when the condition holds and 1 when it does not; any other sense, an unknown kind
// or a bank above 1 falls through to the next command.
int CmdBranch(TaskNode* node) {
    ObjRec* obj = node->obj;
    const ScriptCommand* c = Current(node);
    int32_t kind = CmdI16(c, 6);
    uint8_t sense = CmdU8(c, 8);
    bool jump = false;
    if (kind >= 0 && kind <= 2) {
        uint8_t held = AttackHeld[kind];
        jump = (sense == 0 && held == 1) || (sense == 1 && held == 0);
    } else if (kind == 3) {
        int32_t value = CmdI16(c, 16);
        jump = (sense == 0 && obj->childCount == value) || (sense == 1 && obj->childCount != value);
    } else if (kind == 4) {
        uint8_t bank = CmdU8(c, 4);
        if (bank <= 1) {
            int32_t flag = ScriptFlags[bank][CmdU8(c, 14)];
            int32_t value = CmdU8(c, 15);
            jump = (sense == 0 && flag == value) || (sense == 1 && flag != value);
        }
    }
    if (jump) JumpToRoutine(obj, CmdI16(c, 10), CmdI16(c, 12));
    return 1;
}

int CmdHitReactions(TaskNode* node) {
    ObjRec* obj = node->obj;
    const ScriptCommand* c = Current(node);
    for (int k = 0; k < 3; ++k) {
        obj->onHitEnabled[k] = CmdI16(c, 4 + 2 * k);
        obj->onHitRoutine[k] = CmdI16(c, 10 + 2 * k);
        obj->onHitStart[k] = CmdI16(c, 16 + 2 * k);
        obj->onHitMode[k] = CmdI16(c, 22 + 2 * k);
    }
    return 1;
}

// One draw is compared with rising limits, so they are cumulative: with limits 30, 60 and 100 a
// draw of 45 fails the first and takes the second, a 30 percent chance. Routine 0 ends the list
// and cannot be a target. The draw happens even if the list is empty.
int CmdRandomBranch(TaskNode* node) {
    ObjRec* obj = node->obj;
    const ScriptCommand* c = Current(node);
    int32_t d = Random() % 100;
    for (int i = 0; i < 4; ++i) {
        int32_t r = CmdI16(c, 12 + 2 * i);
        if (r == 0) break;
        if (d < CmdI16(c, 20 + 2 * i)) {
            JumpToRoutine(obj, r, CmdI16(c, 4 + 2 * i));
            break;
        }
    }
    return 1;
}

int CmdJump(TaskNode* node) {
    ObjRec* obj = node->obj;
    const ScriptCommand* c = Current(node);
    int32_t pos = CmdI32(c, 4);
    int32_t r = CmdI32(c, 8);
    int32_t count = CmdI32(c, 12);
    if (r < 0 || r >= kRoutineCount) return 1;
    // A count of 0 always jumps. With a count of 2 the jump is taken at loopCount 0 and 1; at 2
    // the counter is cleared and the script falls through.
    if (count != 0) {
        if (obj->loopCount >= count) {
            obj->loopCount = 0;
            return 1;
        }
        obj->loopCount = static_cast<int16_t>(obj->loopCount + 1);
        // Only a jump back within the same routine keeps its count. A jump to another routine or
        // to a position ahead of the cursor starts again from 0.
        if (obj->routine != r || obj->cmdCursor->position < pos) obj->loopCount = 0;
    }
    JumpToRoutine(obj, r, pos);
    return 1;
}

// Inserts `copies` copies of routine r from start s on after the cursor, reading the routine table
// through the low 16 bits as the insert commands always have.
static void InsertCopies(ObjRec* obj, int32_t r, int32_t s, int32_t copies) {
    // Start 0 is treated as 1, so the routine's first entry is left out. With first = 100 and end
    // = 105, commands 101 to 104 are inserted.
    if (s == 0) s = 1;
    if (r < 0 || r >= kRoutineCount || obj->script == nullptr) return;
    int32_t first = static_cast<int16_t>(RoutineStart(obj->script, r));
    int32_t end = static_cast<int16_t>(RoutineStart(obj->script, r + 1));
    CmdLink* after = obj->cmdCursor;
    if (after->next == nullptr) return;
    for (int32_t k = 0; k < copies; ++k) {
        CmdLink* last = after;
        for (int32_t i = first + s; i < end; ++i) {
            if (i < 0 || i >= kCommandCount) break;
            CmdLink* link = InsertCmd(last, &obj->script->commands[i], CmdRingOf(obj));
            if (link == nullptr) break;
            last = link;
        }
        // An empty copy (nothing to insert, or the list is full) means every further one is empty.
        if (last == after) break;
        // The next copy goes behind the last link of this one, which keeps the commands in script
        // order.
        after = last;
    }
}

int CmdInsert(TaskNode* node) {
    const ScriptCommand* c = Current(node);
    InsertCopies(node->obj, CmdI32(c, 4), CmdI16(c, 8), 1);
    return 1;
}

int CmdInsertRepeat(TaskNode* node) {
    const ScriptCommand* c = Current(node);
    InsertCopies(node->obj, CmdI32(c, 4), CmdI16(c, 8), CmdI32(c, 12));
    return 1;
}

int CmdMoveRoutines(TaskNode* node) {
    ObjRec* obj = node->obj;
    const ScriptCommand* c = Current(node);
    for (int i = 0; i < 5; ++i) {
        // Zero keeps the routine already set, so this command can replace a slot but not empty it.
        int16_t r = CmdI16(c, 6 + 2 * i);
        if (r != 0) obj->moveRoutine[i] = r;
    }
    return 1;
}

int CmdAttacks(TaskNode* node) {
    ObjRec* obj = node->obj;
    const ScriptCommand* c = Current(node);
    for (int i = 0; i < 7; ++i) {
        int16_t r = CmdI16(c, 6 + 2 * i);
        if (r == 0) continue;
        obj->attackRoutine[i] = r;
        // Only the low 16 bits of the interval are kept: 65537 is stored as 1.
        obj->attackInterval[i] = static_cast<int16_t>(CmdI32(c, 20 + 4 * i) & 0xFFFF);
        obj->attackMode[i] = CmdU8(c, 48 + i);
    }
    return 1;
}

int CmdFlagOp(TaskNode* node) {
    const ScriptCommand* c = Current(node);
    // Any bank byte other than 0 selects bank 1, so the index stays inside the table.
    int32_t& f = ScriptFlags[CmdU8(c, 7) == 0 ? 0 : 1][CmdU8(c, 4)];
    uint8_t set = CmdU8(c, 5);
    // Set, add and limit run in this order on the same flag, and a set value of 0 means no set. A
    // flag of 4 with add 1, limit 5, mode 1 and a replacement of 0 becomes 5, reaches the limit
    // and ends as 0.
    if (set != 0) f = set;
    f = WrapAdd(f, CmdU8(c, 6));
    uint8_t limit = CmdU8(c, 8);
    uint8_t mode = CmdU8(c, 9);
    if ((mode == 1 && f >= limit) || (mode == 2 && f <= limit)) f = CmdU8(c, 10);
    return 1;
}

int CmdGaugeBranch(TaskNode* node) {
    const ScriptCommand* c = Current(node);
    int32_t threshold = CmdI16(c, 4);
    uint8_t sense = CmdU8(c, 6);
    int32_t g = GameStatus.gauge;
    // Either the gauge changes or the script jumps, never both. With sense 1, threshold 2000 and
    // amount -2000, a gauge of 3000 drops to 1000 and the script goes on; at 1500 the gauge is
    // untouched and the routine changes.
    bool spend = sense == 0 ? g <= threshold : g >= threshold;
    if (spend) {
        int16_t sum = static_cast<int16_t>(g + CmdI16(c, 8));
        if (sum < 0) sum = 0;
        if (sum > kGaugeMax) sum = kGaugeMax;
        GameStatus.gauge = sum;
    } else {
        JumpToRoutine(node->obj, CmdI16(c, 10), CmdU8(c, 7));
    }
    return 1;
}

// The position in the table is the command number, so entries must not be moved. Numbers 0 and 13
// have no handler, and a caller has to test for null before calling.
const CommandEntry CommandTable[18] = {
    {nullptr, nullptr},
    {"Settings", CmdSettings},
    {"Move", CmdMove},
    {"Launch", CmdLaunch},
    {"Look", CmdLook},
    {"PlaySound", CmdPlaySound},
    {"Vitals", CmdVitals},
    {"Branch", CmdBranch},
    {"HitReactions", CmdHitReactions},
    {"RandomBranch", CmdRandomBranch},
    {"Jump", CmdJump},
    {"Insert", CmdInsert},
    {"InsertRepeat", CmdInsertRepeat},
    {nullptr, nullptr},
    {"MoveRoutines", CmdMoveRoutines},
    {"Attacks", CmdAttacks},
    {"FlagOp", CmdFlagOp},
    {"GaugeBranch", CmdGaugeBranch},
};
