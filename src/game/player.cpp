// The ship's controls follow a fixed order each frame (horizontal with banking, vertical, clamp,
// cooldowns, attack selection, firing, release of the other attacks): the order decides what a
// held combination does, so it is kept exactly.
#include "game/player.h"

#include <algorithm>

#include "devices/input/input_devices.h"
#include "game/collision.h"
#include "game/object_draw.h"
#include "game/spawn.h"
#include "gfx/image.h"
#include "objects/object_record.h"
#include "objects/task_list.h"
#include "objects/task_priorities.h"
#include "script/interpreter.h"
#include "script/script_file.h"
#include "state/game_status.h"
#include "state/input_state.h"
#include "state/replay.h"
#include "state/settings.h"

ImageRec PlayerSheet;

namespace {

// Attack numbers handed to fired-object initialisers through their task data.
int32_t AttackNumbers[kAttackCount] = {0, 1, 2, 3, 4, 5, 6};

bool Down(const uint8_t* keys, uint8_t code) {
    return (keys[code] & 0x80) != 0;
}

// routine = r, load from the start and step past its first command. An empty routine leaves the
// cursor on the head: stepping onto the tail would hand the interpreter a cursor with no successor.
void SwitchRoutine(ObjRec* o, int32_t r) {
    o->routine = r;
    LoadRoutine(o, 0);
    CmdLink* c = o->cmdCursor;
    if (c && c->next && c->next->next) o->cmdCursor = c->next;
}

void Controls(TaskNode* node, ObjRec* o) {
    // Horizontal, with banking; left is tested first.
    if (Down(KeyState, kKeyLeft)) {
        // The markers change only when a bank starts; a marker the trigger function set meanwhile
        // is left for the release branches to find.
        if (KeyHeld[kKeyLeft] == 0) {
            o->bank = 2;
            SwitchRoutine(o, o->moveRoutine[2]);
            KeyHeld[kKeyLeft] = 1;
            KeyHeld[kKeyRight] = 0;
        }
        o->x -= kShipSpeed;
    } else if (Down(KeyState, kKeyRight)) {
        if (KeyHeld[kKeyRight] == 0) {
            o->bank = 1;
            SwitchRoutine(o, o->moveRoutine[1]);
            KeyHeld[kKeyRight] = 1;
            KeyHeld[kKeyLeft] = 0;
        }
        o->x += kShipSpeed;
    } else if (KeyHeld[kKeyLeft] == 1) {
        o->bank = 0;
        SwitchRoutine(o, o->moveRoutine[4] != 0 ? o->moveRoutine[4] : o->moveRoutine[0]);
        KeyHeld[kKeyLeft] = 0;
    } else if (KeyHeld[kKeyRight] == 1) {
        o->bank = 0;
        SwitchRoutine(o, o->moveRoutine[3] != 0 ? o->moveRoutine[3] : o->moveRoutine[0]);
        KeyHeld[kKeyRight] = 0;
    }
    if (Down(KeyState, kKeyUp)) o->y -= kShipSpeed;
    if (Down(KeyState, kKeyDown)) o->y += kShipSpeed;
    o->x = std::clamp(o->x, -16000, 16000);
    o->y = std::clamp(o->y, -12000, 12000);

    for (int i = 0; i < kAttackCount; ++i)
        if (o->attackCooldown[i] != kOneShotInterval && o->attackCooldown[i] > 0) o->attackCooldown[i] -= 1;

    int32_t n = AttackNumber(KeyState);
    if (n >= 0) {
        AttackHeld[n] = 1;
        if (o->attackRoutine[n] != 0) {
            if (o->attackMode[n] == 0) {
                if (o->attackCooldown[n] == 0) {
                    TaskNode* child = AddTask(FiredObjectInitProc, node->priority + 1, TaskHead(&ObjectTasks),
                                              &ObjectTasks, node, &AttackNumbers[n], "OBJECT発射");
                    if (child) {
                        child->callback(child);
                        child->skip = 1;
                    }
                    o->attackCooldown[n] = o->attackInterval[n];
                }
            } else if (o->attackMode[n] == 1) {
                if (o->attackCooldown[n] == 0) SwitchRoutine(o, o->attackRoutine[n]);
            }
        }
    }
    for (int i = 0; i < kAttackCount; ++i) {
        if (i == n) continue;
        if (o->attackCooldown[i] == kOneShotInterval) o->attackCooldown[i] = 0;
        AttackHeld[i] = 0;
    }
}

}  // namespace

int32_t AttackNumber(const uint8_t* keys) {
    bool a = Down(keys, GameActionKey(SystemData.slotAttackA));
    bool b = Down(keys, GameActionKey(SystemData.slotAttackB));
    bool c = Down(keys, GameActionKey(2));
    if (a) return b ? 2 : 0;
    if (b) return c ? 3 : 1;
    if (c) return 4;
    return -1;
}

void InputTaskProc(TaskNode* /*node*/) {
    if (replayActive) {
        ReadKeyboard(ViewerKeyState);
        if (MenuPaused())
            std::fill(KeyState, KeyState + 256, uint8_t{0});  // the recording waits for the watcher
        else
            PlayReplay(KeyState);
        return;
    }
    ReadKeyboard(KeyState);
    JoyState joy{};
    if (ReadJoystick(&joy)) FoldJoystick(KeyState, joy, GameStatus.gameKeys);
    if (!MenuPaused()) RecordReplay(KeyState);
}

void PlayerInitProc(TaskNode* node) {
    node->drawable = 1;
    ObjRec* o = node->obj;
    ResetObjRec(o);
    o->script = &PlayerScript;
    o->image = &PlayerSheet;
    o->active = 1;
    o->flash = -1;
    o->aimMode = kAimFree;
    o->routine = 1;
    LoadRoutine(o, 0);
    SetTaskCallback(node, PlayerStepProc);
    PlayerStepProc(node);
}

void PlayerStepProc(TaskNode* node) {
    if (GameStatus.paused == 1) return;
    ObjRec* o = node->obj;
    bool hidden = RunScriptStep(node) != 0;
    if (o->phase == 1) Controls(node, o);
    if (o->intangible != 1) {
        if (GameStatus.invulnerableTimer > 0)
            GameStatus.invulnerableTimer -= 1;
        else
            AddHitEntry(o, kPlayerHitPriority, true);
    }
    if (hidden || node->drawable != 1) return;
    RequestObjectDraws(o);
}

void FiredObjectInitProc(TaskNode* node) {
    ObjRec* c = node->obj;
    ObjRec* parent = node->owner ? node->owner->obj : nullptr;
    ResetObjRec(c);
    if (parent == nullptr) {
        SetTaskCallback(node, RemoveObjectTask);
        return;
    }
    AdoptChild(c, parent);
    c->side = parent->side;
    c->drawLayer = parent->drawLayer >= INT32_MAX - 1 ? INT32_MAX : std::max(parent->drawLayer + 1, 1);
    c->followX = 1;
    c->parentLastX = parent->x;
    c->followY = 1;
    c->parentLastY = parent->y;
    if (parent->childDirFrom == 0)
        c->direction = parent->direction;
    else if (parent->childDirFrom == 1)
        c->direction = parent->rotation;
    int32_t n = node->data ? *static_cast<const int32_t*>(node->data) : 0;
    c->routine = n >= 0 && n < kAttackCount ? parent->attackRoutine[n] : 0;
    LoadRoutine(c, 0);
    node->drawable = 1;
    SetTaskCallback(node, ObjectStepProc);
    ObjectStepProc(node);
}
