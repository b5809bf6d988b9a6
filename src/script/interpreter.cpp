// The per-frame step of scripted objects, in the fixed order that recorded games were played
// with: commands, bounds, timer, aiming, rotation, velocity, speed along the direction, scale,
// following, orbit, ground scroll and the parent's end. All motion is 32-bit integer arithmetic
// over the trig tables with arithmetic shifts; it wraps as the game always has.
#include "script/interpreter.h"

#include "base/trig.h"
#include "base/wrapping.h"
#include "content/script_format.h"
#include "objects/object_record.h"
#include "objects/task_list.h"
#include "script/commands.h"
#include "script/external.h"
#include "script/script_where.h"
#include "state/game_status.h"
#include "state/input_state.h"

namespace {

inline int32_t WrapOnce(int32_t a) {
    if (a >= 36000) return a - 36000;
    if (a < 0) return WrapAdd(a, 36000);
    return a;
}

// The cursor moves on unless it already sits on the tail.
inline void Advance(ObjRec* obj) {
    if (obj->cmdCursor->next != nullptr) obj->cmdCursor = obj->cmdCursor->next;
}
inline bool OnTail(const ObjRec* obj) {
    return obj->cmdCursor->next == nullptr;
}

}  // namespace

bool OutsideMargins(const ObjRec* obj) {
    return obj->x < -obj->marginLeft * 100 - 16000 || obj->x > obj->marginRight * 100 + 16000 ||
           obj->y < -obj->marginTop * 100 - 12000 || obj->y > obj->marginBottom * 100 + 12000;
}

void RemoveObjectTask(TaskNode* node) {
    RemoveTask(node, &ObjectTasks);
}

int ExecuteCommand(TaskNode* node) {
    const ScriptCommand* c = node->obj->cmdCursor->command;
    if (c == nullptr) return 0;  // head or tail: nothing to run
    int32_t op = CmdOpcode(c);
    if (op <= 0 || op >= kOpLimit || CommandTable[op].proc == nullptr) {
        ReportScriptFault(node, c, ScriptFault::kNotACommand);
        return 0;
    }
    return CommandTable[op].proc(node);
}

int EndScript(TaskNode* node) {
    ObjRec* obj = node->obj;
    if (obj->disposable) {
        // An object ends once: a second call (the settings command ending it, then the bounds
        // test meeting it again) must not lower the parent's count or fire its event again.
        if (node->callback == RemoveObjectTask) return 0;
        obj->active = 0;
        if (obj->parent) obj->parent->childCount -= 1;
        FireDeathEvent(obj->deathEvent, obj->deathEventValue);
        node->callback = RemoveObjectTask;
        return 0;
    }
    if (obj->phase == 0) obj->phase = 1;
    if (obj->phase == 1) {
        obj->routine = obj->moveRoutine[obj->bank < 5 ? obj->bank : 0];
        LoadRoutine(obj, 0);
        Advance(obj);
        return 1;
    }
    if (obj->phase == 2) {
        obj->phase = 0;
        GameStatus.lives = static_cast<int8_t>(GameStatus.lives - 1);
        if (GameStatus.lives < 0) {
            GameStatus.paused = 1;
            GameStatus.playState = kPlayContinue;
        }
        for (int i = 0; i < kAttackCount; ++i) {
            AttackHeld[i] = 0;
            KeyHeld[GameStatus.gameKeys[i]] = 0;
            obj->attackCooldown[i] = 0;
        }
        obj->routine = obj->reviveRoutine != 0 ? obj->reviveRoutine : 1;
        LoadRoutine(obj, 0);
        Advance(obj);
        return 1;
    }
    return 1;
}

int RunScriptStep(TaskNode* node) {
    ObjRec* obj = node->obj;

    // 1. Commands: run until one ends the frame's run, the routine ends or the runaway guard trips.
    if (obj->wait == 0 && obj->cmdCursor != nullptr) {
        Advance(obj);
        if (OnTail(obj) && EndScript(node) == 0) return 1;
        int counter = 0;
        for (;;) {
            const ScriptCommand* ran = obj->cmdCursor->command;
            if (ExecuteCommand(node) != 1) break;
            Advance(obj);
            if (OnTail(obj) && EndScript(node) == 0) return 1;
            if (++counter > kCommandGuard) {
                ReportScriptFault(node, ran, ScriptFault::kRunaway);
                ShowRunawayMessage();
                break;
            }
        }
    }

    // 2. Screen bounds: an object past its margins ends.
    if (OutsideMargins(obj)) {
        EndScript(node);
        return 1;
    }
    // 3. An object its commands made inactive does not move this frame.
    if (obj->active == 0) return 1;

    // 4. Timer: count down, then end, stop turning or switch the aim mode.
    if (obj->timer != 0) {
        obj->timer = WrapSub(obj->timer, 1);
    } else if (obj->timerMode == 1) {
        EndScript(node);
        return 1;
    } else if (obj->timerMode == 2) {
        obj->turnRate = 0;
    } else if (obj->timerMode == 3) {
        obj->aimMode = obj->aimModeNext;
    }

    // 5. Aiming, from the position before this frame's motion.
    ObjRec* parent = obj->parent;
    switch (obj->aimMode) {
        case kAimTarget:
        case kAimTargetAlso:
            if (obj->target)
                obj->direction = SteerToward(obj->x, obj->y, obj->target->x, obj->target->y, obj->direction,
                                             obj->aimLimit);
            break;
        case kAimPlayer:
            if (ObjRec* player = PlayerObject())
                obj->direction =
                    SteerToward(obj->x, obj->y, player->x, player->y, obj->direction, obj->aimLimit);
            break;
        case kAimParentDirection:
            if (parent) obj->direction = parent->direction;
            break;
        case kAimParent:
            if (parent)
                obj->direction =
                    SteerToward(obj->x, obj->y, parent->x, parent->y, obj->direction, obj->aimLimit);
            break;
        case kAimParentRotation:
            if (parent) obj->direction = WrapAdd(parent->rotation, 9000);
            break;
        default:
            break;
    }

    // 6. Rotation: from the direction, toward the target or the player, plus the spin.
    int32_t base = obj->rotation;
    switch (obj->rotationMode) {
        case 1:
            base = WrapSub(obj->direction, 9000);
            break;
        case 2:
            if (obj->target) base = DirectionTo(obj->x, obj->y, obj->target->x, obj->target->y) - 9000;
            break;
        case 3:
            if (ObjRec* player = PlayerObject())
                base = DirectionTo(obj->x, obj->y, player->x, player->y) - 9000;
            break;
        default:
            break;
    }
    obj->rotation = WrapOnce(WrapAdd(base, obj->spin));

    // 7. Direction: along the rotation, or turned by the turn rate, folded into one turn.
    if (obj->aimMode == kAimAlongRotation)
        obj->direction = WrapAdd(obj->rotation, 9000);
    else if (obj->aimMode == kAimFree)
        obj->direction = WrapAdd(obj->direction, obj->turnRate);
    obj->direction = WrapOnce(obj->direction);

    // 8.-11. Motion: the wait counts down, then velocity, speed along the direction, acceleration.
    obj->wait = WrapSub(obj->wait, 1);
    obj->x = WrapAdd(obj->x, obj->vx);
    obj->y = WrapAdd(obj->y, obj->vy);
    if (obj->speed != 0) {
        int32_t d = TableDegrees(obj->direction);
        obj->x = WrapAdd(obj->x, WrapMul(obj->speed, CosTable[d]) >> 10);
        obj->y = WrapSub(obj->y, WrapMul(obj->speed, SinTable[d]) >> 10);
    }
    obj->speed = WrapAdd(obj->speed, obj->accel);
    if (obj->speed < 0) obj->speed = 0;

    // 12. Scale: grows by its rate, never to zero or below.
    if (obj->scaleRate != 0) {
        obj->scale = WrapAdd(obj->scale, obj->scaleRate);
        if (obj->scale <= 0) obj->scale = 10;
    }

    // 13. Follow the creating task's object.
    if (node->owner && node->owner->obj) {
        const ObjRec* owner = node->owner->obj;
        if (obj->followX && obj->parentLastX != owner->x) {
            obj->x = WrapAdd(obj->x, WrapSub(owner->x, obj->parentLastX));
            obj->parentLastX = owner->x;
        }
        if (obj->followY && obj->parentLastY != owner->y) {
            obj->y = WrapAdd(obj->y, WrapSub(owner->y, obj->parentLastY));
            obj->parentLastY = owner->y;
        }
    }

    // 14. Orbit: the y term negates the table value before the shift.
    if (obj->orbitMode == 1 && parent) {
        obj->x = parent->x;
        obj->y = parent->y;
        int32_t a = WrapAdd(WrapAdd(parent->rotation / 100, obj->orbitAngle), -90);
        if (a >= 360) a -= 360;
        if (a < 0) a += 360;
        if (a < 0 || a >= 360) {
            a %= 360;
            if (a < 0) a += 360;
        }
        obj->x = WrapAdd(obj->x, WrapMul(obj->orbitRadius, CosTable[a]) >> 10);
        obj->y = WrapAdd(obj->y, WrapMul(-SinTable[a], obj->orbitRadius) >> 10);
    }

    // 15. Ground objects move with the scrolling stage.
    if (obj->groundScroll == 1) obj->y = WrapAdd(obj->y, GameStatus.StageProgress.scrollSpeed);

    // 16. The parent's end: a linked child ends with its parent.
    if (obj->linked == 1 && parent) {
        if (parent->active == 0) {
            obj->linked = 0;
            obj->active = 0;
            EndScript(node);
            return 1;
        }
        if (parent->phase == 2 && obj->phase != 2) {
            if (obj->deathRoutine != 0) {
                obj->routine = obj->deathRoutine;
                LoadRoutine(obj, 0);
                Advance(obj);
                obj->phase = 2;
            } else {
                EndScript(node);
                return 1;
            }
        }
    }
    return 0;
}
