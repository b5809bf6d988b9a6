// Objects placed by the map and children started by the spawn command, and the step they all run.
// The spawn codes are decoded in a fixed order (direction, speed, follow, x, y, timer) because the
// random draws they make must come in that order for replays to hold.
#include "game/spawn.h"

#include <cmath>

#include "base/random.h"
#include "base/trig.h"
#include "base/wrapping.h"
#include "content/map_format.h"
#include "content/script_operands.h"
#include "game/collision.h"
#include "game/object_draw.h"
#include "game/stage_map.h"
#include "gfx/image.h"
#include "objects/object_record.h"
#include "objects/task_list.h"
#include "script/external.h"
#include "script/interpreter.h"
#include "script/script_file.h"
#include "state/game_status.h"

// Gives a new object its record, routine and first step, then steps it as script, hit entry and
// draw requests. A map event fills the record directly, while a spawn command's child first copies
// from its parent in AdoptChild and then has that start changed by the numeric codes in
// ApplySpawnCodes. Both ways meet in StartStepping, which swaps the task's callback to
// ObjectStepProc. The decoders share the child record, so later ones read or overwrite what
// earlier ones left there. Record positions are in 1/100 pixel and directions in 1/100 degree,
// while the codes count whole pixels and degrees.
ImageRec StageSheet;

namespace {

using C = FieldCode;
// Each base marks where one form of a code begins, and the remainder above it carries the operand
// fields. The decoders test from the highest base down, so a new form must be tested before those
// with lower bases or they will catch its codes.
constexpr int32_t kDirZero = OperandBase(C::kLaunchDir, "zero");
constexpr int32_t kDirRnd = OperandBase(C::kLaunchDir, "rnd");
constexpr int32_t kDirFan = OperandBase(C::kLaunchDir, "fan");
constexpr int32_t kDirRelFan = OperandBase(C::kLaunchDir, "relfan");
constexpr int32_t kDirRelRnd = OperandBase(C::kLaunchDir, "relrnd");
constexpr int32_t kDirFromRot = OperandBase(C::kLaunchDir, "fromrot");
constexpr int32_t kDirAim = OperandBase(C::kLaunchDir, "aim");
constexpr int32_t kSpeedParent = OperandBase(C::kLaunchSpeed, "parent");
constexpr int32_t kSpeedRnd = OperandBase(C::kLaunchSpeed, "rnd");
constexpr int32_t kSpeedStep = OperandBase(C::kLaunchSpeed, "step");
constexpr int32_t kXAbs = OperandBase(C::kLaunchX, "abs");
constexpr int32_t kXAhead = OperandBase(C::kLaunchX, "ahead");
constexpr int32_t kXRnd = OperandBase(C::kLaunchX, "rnd");
constexpr int32_t kYAbs = OperandBase(C::kLaunchY, "abs");
constexpr int32_t kYOrbit = OperandBase(C::kLaunchY, "orbit");
constexpr int32_t kYRnd = OperandBase(C::kLaunchY, "rnd");
constexpr int32_t kYPlace = OperandBase(C::kLaunchY, "place");
constexpr int32_t kTimerStopTurn = OperandBase(C::kLaunchTimer, "stopturn");
constexpr int32_t kTimerAimAfter = OperandBase(C::kLaunchTimer, "aimafter");
// The fan's mode digit: fan and relfan share one band.
constexpr int32_t kRelFanMode = (kDirRelFan - kDirFan) / kFanModeStride;

// a + random(0 .. b - a).
int32_t Between(int32_t a, int32_t b) {
    return WrapAdd(a, RandomUpTo(WrapSub(b, a)));
}

// The table entries count 1024 as one, which the shift removes: distance 5000 with a cosine entry
// of 512 moves x by 2500. The sine is subtracted because y grows downward, so direction 9000
// points up the screen.
void MoveAlong(ObjRec* o, int32_t distance, int32_t direction) {
    int32_t i = TableDegrees(direction);
    o->x = WrapAdd(o->x, WrapMul(distance, CosTable[i]) >> 10);
    o->y = WrapSub(o->y, WrapMul(distance, SinTable[i]) >> 10);
}

// Code 0 inherits the parent's direction, and the zero and aim forms leave the child's direction
// as it was. Only the fan forms use n, the child's index within its spawn.
void DecodeDirection(ObjRec* c, const ObjRec* parent, int32_t d, int32_t n) {
    if (d == 0) {
        c->direction = parent->direction;
    } else if (d >= kDirZero) {
    } else if (d >= kDirRnd) {
        OperandFields p = SplitOperand(d, kDirRnd);
        c->direction = WrapMul(Between(p.a, p.b), 100);
    } else if (d >= kDirFan) {
        int32_t r = d % kDirFan;
        int32_t m = r / kFanModeStride, a = (r % kFanModeStride) / kFieldStride, b = r % kFieldStride;
        // Start angle plus index times step: a = 10, b = 15 and n = 2 give 4000, which is 40
        // degrees.
        int32_t fan = WrapAdd(WrapMul(a, 100), WrapMul(WrapMul(b, n), 100));
        if (m == kRelFanMode)
            c->direction = WrapAdd(parent->direction, fan);
        else if (m == 0)
            c->direction = fan;
    } else if (d >= kDirRelRnd) {
        OperandFields p = SplitOperand(d, kDirRelRnd);
        // The offset comes off after the draw, which lets the fields turn the child to either side
        // of the parent's direction: fields 10 below and 10 above the offset give -10 to 10
        // degrees.
        c->direction = WrapAdd(WrapMul(WrapAdd(Between(p.a, p.b), -kRelRndOffset), 100), parent->direction);
    } else if (d >= kDirFromRot) {
        OperandFields p = SplitOperand(d, kDirFromRot);
        c->direction = WrapAdd(parent->rotation, 9000);
        c->aimMode = static_cast<int8_t>(static_cast<uint8_t>(p.b * 10));
    } else if (d >= kDirAim) {
        OperandFields p = SplitOperand(d, kDirAim);
        c->aimMode = static_cast<int8_t>(static_cast<uint8_t>(p.b));
        c->aimLimit = p.a * 100;
    } else {
        c->direction = WrapMul(d, 100);
    }
    // One turn is enough for a sum such as 35000 + 4000, which becomes 3000. The tests come after
    // all forms because relative ones can leave the range at either end.
    if (c->direction >= 36000) c->direction -= 36000;
    if (c->direction < 0) c->direction += 36000;
}

void DecodeSpeed(ObjRec* c, const ObjRec* parent, int32_t s, int32_t n) {
    if (s == 0) return;
    if (s >= kSpeedParent) {
        c->speed = parent->speed;
    } else if (s >= kSpeedRnd) {
        OperandFields p = SplitOperand(s, kSpeedRnd);
        // The sign is decoded from the drawn number here, whereas the random x and y forms decode
        // both ends before drawing.
        c->speed = FromSigned(Between(p.a, p.b));
    } else if (s >= kSpeedStep) {
        // The added 1 gives child 0 a speed of 1 instead of 0; with a step of 20, child 3 gets 61.
        c->speed = WrapAdd(WrapMul((s % kSpeedStep) % kFieldStride, n), 1);
    } else {
        c->speed = s;
    }
}

void DecodeX(ObjRec* c, const ObjRec* parent, int32_t x) {
    if (x == 0) return;
    if (x >= kXAbs) {
        c->x = WrapMul(x % kXAbs, 100);
    } else if (x >= kXAhead) {
        // Moves along the direction already decoded, so DecodeDirection must have run. A nonzero
        // first field means that many pixels backward, otherwise the second field counts forward.
        // This changes y as well, and that change lasts only if the y code is 0 and the parent is
        // no attached beam.
        OperandFields p = SplitOperand(x, kXAhead);
        if (p.a == 0) {
            MoveAlong(c, p.b * 100, c->direction);
        } else {
            int32_t back = c->direction + 18000;
            if (back >= 36000) back -= 36000;
            MoveAlong(c, p.a * 100, back);
        }
    } else if (x >= kXRnd) {
        OperandFields p = SplitOperand(x, kXRnd);
        c->x = WrapAdd(WrapMul(Between(FromSigned(p.a), FromSigned(p.b)), 100), parent->x);
    } else {
        c->x = WrapAdd(WrapMul(x, 100), parent->x);
    }
}

void DecodeY(ObjRec* c, const ObjRec* parent, int32_t y) {
    if (parent->isBeam == 1 && parent->attachedTo != nullptr) {
        // The child appears where the beam ends, y pixels lower.
        const ObjRec* a = parent->attachedTo;
        // Box and offset are in pixels: bottom 40, offsetY 8 and y 0 put the child 3200 below the
        // attached object's y. In this branch y is a plain distance, never a banded code.
        int32_t bottom = a->look.box[parent->attachedBox < 5 ? parent->attachedBox : 0].bottom;
        c->y = WrapAdd(a->y, WrapMul(WrapAdd(WrapAdd(bottom, -parent->look.offsetY), y), 100));
    } else if (y >= kYAbs) {
        c->y = WrapMul(y % kYAbs, 100);
    } else if (y == 0) {
    } else if (y >= kYOrbit) {
        OperandFields p = SplitOperand(y, kYOrbit);
        // Both coordinates become offsets for the radius and angle worked out in ApplySpawnCodes,
        // so the result of the x code is discarded.
        c->orbitMode = 1;
        c->x = FromSigned(p.a) * 100;
        c->y = FromSigned(p.b) * 100;
    } else if (y >= kYRnd) {
        OperandFields p = SplitOperand(y, kYRnd);
        c->y = WrapAdd(WrapMul(Between(FromSigned(p.a), FromSigned(p.b)), 100), parent->y);
    } else if (y >= kYPlace) {
        OperandFields p = SplitOperand(y, kYPlace);
        c->orbitMode = 2;
        c->x = FromSigned(p.a) * 100;
        c->y = FromSigned(p.b) * 100;
    } else {
        c->y = WrapAdd(WrapMul(y, 100), parent->y);
    }
}

void DecodeTimer(ObjRec* c, int32_t t) {
    if (t == 0) return;
    if (t >= kTimerStopTurn) {
        c->timerMode = 2;
        c->timer = (t % kTimerStopTurn) % kFieldStride;
    } else if (t >= kTimerAimAfter) {
        OperandFields p = SplitOperand(t, kTimerAimAfter);
        c->timerMode = 3;
        c->timer = p.a;
        c->aimModeNext = static_cast<int8_t>(static_cast<uint8_t>(p.b));
        // Replaces an aimMode set by the direction code, so the timer must be decoded after the
        // direction.
        if (p.b >= 10) c->aimMode = kAimFree;
    } else {
        c->timerMode = 1;
        c->timer = t;
    }
}

// Every initialiser ends the same way.
void StartStepping(TaskNode* node) {
    node->drawable = 1;
    SetTaskCallback(node, ObjectStepProc);
    ObjectStepProc(node);
}

}  // namespace

void ApplySpawnCodes(ObjRec* c, const ObjRec* parent, const ScriptCommand* cmd, int32_t n) {
    DecodeDirection(c, parent, CmdI32(cmd, 20), n);
    DecodeSpeed(c, parent, CmdI32(cmd, 24), n);
    if (CmdU8(cmd, 36) == 1) {
        c->followX = c->followY = 1;
        c->parentLastX = parent->x;
        c->parentLastY = parent->y;
    } else {
        c->followX = c->followY = 0;
    }
    DecodeX(c, parent, CmdI32(cmd, 4));
    DecodeY(c, parent, CmdI32(cmd, 8));
    DecodeTimer(c, CmdI32(cmd, 28));
    if (c->orbitMode == 1 || c->orbitMode == 2) {
        // Squares are summed as doubles because offsets of 50000 would already pass the 32-bit
        // limit. Offsets 3000 and 4000 give radius 5000.
        double sq = static_cast<double>(c->x) * c->x + static_cast<double>(c->y) * c->y;
        c->orbitRadius = static_cast<int32_t>(std::sqrt(sq));
        c->orbitAngle = DirectionDeg(c->x, c->y, 0, 0);
    }
}

void ObjectStepProc(TaskNode* node) {
    if (GameStatus.paused == 1) return;
    // The script goes first so that the hit entry and draw requests use this frame's position; a
    // nonzero result skips both.
    if (RunScriptStep(node) != 0) return;
    ObjRec* o = node->obj;
    if (o->intangible != 1) AddObjectHitEntry(o);
    if (node->drawable == 1) RequestObjectDraws(o);
}

void MapObjectInitProc(TaskNode* node) {
    ObjRec* o = node->obj;
    const MapEvent* e = static_cast<const MapEvent*>(node->data);
    ResetObjRec(o);
    o->script = &StageScript;
    o->image = &StageSheet;
    o->active = 1;
    o->disposable = 1;
    o->side = 1;
    o->drawMode = 1;
    o->flash = -1;
    int32_t x = WrapAdd(EvI32(e, kEvPlaceX), EvI16(e, kEvPlaceXShift));
    // Map pixels count from the top left corner, record positions from the centre: x 160 and y 120
    // both become 0.
    o->x = WrapAdd(WrapMul(x, 100), -16000);
    o->y = WrapAdd(WrapMul(EvI32(e, kEvPlaceY), 100), -12000);
    o->deathEvent = EvU8(e, kEvPlaceDeathEvent);
    o->deathEventValue = EvI32(e, kEvPlaceDeathValue);
    o->routine = EvI32(e, kEvPlaceRoutine);
    LoadRoutine(o, 0);
    StartStepping(node);
}

// Call it once per child and after the reset, since each call raises the parent's childCount. The
// copied position is what an x or y code of 0 keeps.
void AdoptChild(ObjRec* child, ObjRec* parent) {
    child->parent = parent;
    child->aimMode = kAimFree;
    child->flash = -1;
    child->disposable = 1;
    child->hitMode = 1;
    child->drawMode = 1;
    child->active = 1;
    child->target = parent->target;
    child->untargetable = parent->untargetable;
    child->script = parent->script;
    child->x = parent->x;
    child->y = parent->y;
    child->image = parent->image;
    parent->childCount += 1;
}

void ScriptSpawnInit(TaskNode* node) {
    ObjRec* c = node->obj;
    const ObjRec* parent = node->owner ? node->owner->obj : nullptr;
    // The command is read through the parent's cursor, so this must run before the parent's script
    // moves on.
    const ScriptCommand* cmd = parent && parent->cmdCursor ? parent->cmdCursor->command : nullptr;
    if (parent == nullptr || cmd == nullptr) {
        // Not made by a spawn command: nothing to copy from, so the child ends at once.
        ResetObjRec(c);
        SetTaskCallback(node, RemoveObjectTask);
        return;
    }
    int32_t n = node->data ? *static_cast<const int32_t*>(node->data) : 0;
    ResetObjRec(c);
    AdoptChild(c, const_cast<ObjRec*>(parent));
    c->aimModeNext = kAimFree;
    c->isBeam = 0;
    // One layer above the parent but at least 1: layer 7 gives 8, -5 gives 1, and the highest
    // 32-bit layer wraps negative and also gives 1.
    c->drawLayer = WrapAdd(parent->drawLayer, 1) <= 0 ? 1 : WrapAdd(parent->drawLayer, 1);
    c->childDirFrom = CmdU8(cmd, 32);
    c->linked = CmdU8(cmd, 38);
    // Runs after AdoptChild because the codes adjust the adopted position and aimMode, and before
    // the routine load so that the first step starts from the decoded values.
    ApplySpawnCodes(c, parent, cmd, n);
    c->routine = CmdI16(cmd, 34);
    LoadRoutine(c, CmdI32(cmd, 16));
    StartStepping(node);
}

void InstallScriptHooks() {
    ScriptHooks.spawnInit = ScriptSpawnInit;
    ScriptHooks.deathEvent = ObjectDeathEvent;
}
