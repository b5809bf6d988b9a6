// Shared set-up for the object tests: fresh task lists and records as a stage set-up leaves them, a
// small script builder over StageScript and PlayerScript, a frame image with recognisable blend
// tables, and helpers to make objects with boxes.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/random.h"
#include "base/trig.h"
#include "game/collision.h"
#include "game/object_draw.h"
#include "game/player.h"
#include "game/spawn.h"
#include "game/stage_map.h"
#include "gfx/blend_tables.h"
#include "gfx/display.h"
#include "gfx/gfx_fixtures.h"
#include "gfx/window_info.h"
#include "objects/draw_list.h"
#include "objects/hit_list.h"
#include "objects/object_record.h"
#include "objects/task_list.h"
#include "objects/task_order.h"
#include "script/script_file.h"
#include "state/game_status.h"
#include "state/input_state.h"
#include "state/replay.h"
#include "state/scene.h"
#include "state/settings.h"

namespace objtest {

// Builds routines in ascending order into a script image.
class ScriptBuilder {
  public:
    explicit ScriptBuilder(ScriptImage* img) : img_(img) {}
    // Starts routine r (r must grow from call to call); routines in between become empty.
    void Routine(int r) {
        for (int k = last_ + 1; k <= r; ++k) img_->routines[k].firstCommand = next_;
        last_ = r;
        Close();
    }
    ScriptCommand* Add(int32_t opcode) {
        ScriptCommand* c = &img_->commands[next_++];
        std::memset(c, 0, sizeof *c);
        Set32(c, 0, opcode);
        Close();
        return c;
    }
    // A Move that only waits `frames` frames.
    ScriptCommand* Wait(int32_t frames) {
        ScriptCommand* c = Add(2);
        Set32(c, 4, frames);
        return c;
    }
    static void Set32(ScriptCommand* c, int off, int32_t v) { std::memcpy(c->bytes + off, &v, 4); }
    static void Set16(ScriptCommand* c, int off, int16_t v) { std::memcpy(c->bytes + off, &v, 2); }
    static void Set8(ScriptCommand* c, int off, uint8_t v) { c->bytes[off] = v; }

  private:
    // Every later routine ends where the commands end.
    void Close() {
        for (int k = last_ + 1; k < kRoutineCount; ++k) img_->routines[k].firstCommand = next_;
        img_->routineEnd = next_;
    }
    ScriptImage* img_;
    int last_ = -1;
    int32_t next_ = 1;
};

inline void ResetWorld() {
    BuildTrigTables();
    InstallScriptHooks();
    std::memset(&StageScript, 0, sizeof StageScript);
    std::memset(&PlayerScript, 0, sizeof PlayerScript);
    ClearObjRecs();
    std::memset(ObjectTaskPool, 0, sizeof ObjectTaskPool);
    InitTaskList(ObjectTaskPool, &ObjectTasks, &ObjectTaskOrder);
    ResetDrawList(&DrawRequests);
    ResetHitList(&HitEntries);
    for (uint32_t i = 0; i < kTaskPoolSize; ++i) ObjectTaskPool[i].obj = &ObjRecs[i];
    std::memset(&GameStatus, 0, sizeof GameStatus);
    ResetStageProgress(nullptr);
    std::memset(&StageMap, 0, sizeof StageMap);
    mapIndex = 0;
    bgOffset = 0;
    stageLoad = 1;
    std::memset(KeyState, 0, sizeof KeyState);
    std::memset(KeyHeld, 0, sizeof KeyHeld);
    std::memset(AttackHeld, 0, sizeof AttackHeld);
    replayActive = 0;
    replayPosition = 0;
    frameCounter = 0;
    SeedRandom(0);
    FieldRect = {40, 0, 280, 240};
}

// An object record taken from the object list the way the game takes them.
inline ObjRec* NewObject(TaskProc proc = nullptr, uint32_t priority = 0x30000000) {
    TaskNode* n = AddTask(proc, priority, TaskHead(&ObjectTasks), &ObjectTasks, nullptr, nullptr, "test");
    ResetObjRec(n->obj);
    n->obj->active = 1;
    n->obj->flash = -1;
    n->drawable = 1;
    return n->obj;
}

inline TaskNode* NodeOf(ObjRec* o) {
    return &ObjectTaskPool[o - ObjRecs];
}

inline void SetBox(ObjRec* o, int i, int8_t kind, int32_t l, int32_t t, int32_t r, int32_t b,
                   int32_t damage = 0) {
    o->look.boxKind[i] = kind;
    o->look.box[i] = {l, t, r, b};
    o->look.damage[i] = damage;
}

// One collision frame over the given objects, entered in the order given.
inline void CollideOnce(const std::vector<ObjRec*>& objs) {
    StartHitFrame(&HitEntries);
    for (ObjRec* o : objs) AddObjectHitEntry(o);
    CollisionPassProc(nullptr);
}

// A 320 x 240 frame image; blend table 10 shows the source, 5 marks the shadow with 50 + the source.
class FrameFixture {
  public:
    FrameFixture() {
        FrameImage = gfxtest::MakeImage(320, 240);
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d) {
                BlendTables[10][s * 256 + d] = static_cast<uint8_t>(s);
                BlendTables[5][s * 256 + d] = static_cast<uint8_t>(50 + s);
            }
        BlendTablesChanged();
    }
    ~FrameFixture() { FreeImage(&FrameImage); }
    uint8_t At(int x, int y) const { return FrameImage.pixels[y * 320 + x]; }
};

// A sheet of w x h whose pixel values are `value` (never the transparent 97).
inline ImageRec MakeSheet(int32_t w, int32_t h, uint8_t value) {
    return gfxtest::MakeImage(w, h, value);
}

}  // namespace objtest
