// The play state the object fuzzers start every input from: empty object, draw and hit lists and
// clean object records, as a stage set-up leaves them. The records alone are 60 MB; clearing and
// preparing all of them for every input held the fuzzers to a few dozen inputs a second, so after
// the first input only what the last input used is copied back from a clean snapshot. AddTask
// links every node it hands out, and the game reaches a record only through a node so handed out,
// so a node with links marks the record (and the node) to restore.
#pragma once
#include <cstdint>
#include <cstring>

#include "base/random.h"
#include "game/collision.h"
#include "game/spawn.h"
#include "objects/draw_list.h"
#include "objects/hit_list.h"
#include "objects/object_record.h"
#include "objects/task_list.h"
#include "script/commands.h"
#include "state/game_status.h"

namespace fuzzworld {

inline bool Used(const TaskNode& n) {
    return n.prev != nullptr || n.next != nullptr || n.callback != nullptr;
}

// Nodes of the object list in use, from its free ring (sentinels and fixed tasks included).
inline uint32_t LiveObjects() {
    const uint32_t free = (ObjectTasks.giveIndex + kTaskPoolSize - ObjectTasks.takeIndex) % kTaskPoolSize;
    return kTaskPoolSize - free;
}

// Player-side objects times enemy-side ones: what the next hit pass may pair up.
inline uint64_t HitPairs() {
    uint64_t player = 0, enemy = 0;
    for (TaskNode* n = TaskHead(&ObjectTasks)->next; n != nullptr && n->next != nullptr; n = n->next)
        ++(n->obj->side == 0 ? player : enemy);
    return player * enemy;
}

// Runs the object list for up to `frames` frames, fewer when thousands of objects are alive or
// hundreds of each side: the hit pass pairs every player-side entry with every enemy-side one, so a
// storm of objects costs up to a second a frame under the sanitizers, and a frame or two of it
// covers what sixty would.
inline void RunFrames(int frames) {
    constexpr uint32_t kObjectFrames = 6000;
    constexpr uint64_t kPairs = 250'000;
    uint32_t spent = 0;
    uint64_t pairs = 0;
    for (int frame = 0; frame < frames && spent < kObjectFrames && pairs < kPairs; ++frame) {
        StartHitFrame(&HitEntries);
        RunTasks(TaskHead(&ObjectTasks));
        frameCounter = frame;
        spent += LiveObjects();
        pairs += HitPairs();
    }
}

inline ObjRec* CleanRecords() {
    static ObjRec* clean = [] {
        ClearObjRecs();
        auto* copy = new ObjRec[kObjRecCount];
        std::memcpy(static_cast<void*>(copy), ObjRecs, sizeof ObjRecs);
        return copy;
    }();
    return clean;
}

inline void ClearUsed(TaskNode* pool, bool records) {
    for (uint32_t i = 0; i < kTaskPoolSize; ++i) {
        if (!Used(pool[i])) continue;
        if (records) std::memcpy(static_cast<void*>(&ObjRecs[i]), &CleanRecords()[i], sizeof ObjRecs[i]);
        std::memset(static_cast<void*>(&pool[i]), 0, sizeof pool[i]);
    }
}

inline void ResetWorld() {
    static bool first = true;
    if (first) {
        first = false;
        CleanRecords();
        std::memset(static_cast<void*>(ObjectTaskPool), 0, sizeof ObjectTaskPool);
    } else {
        ClearUsed(ObjectTaskPool, true);
    }
    InstallScriptHooks();
    InitTaskList(ObjectTaskPool, &ObjectTasks);
    ResetDrawList(&DrawRequests);
    ResetHitList(&HitEntries);
    for (uint32_t i = 0; i < kTaskPoolSize; ++i) ObjectTaskPool[i].obj = &ObjRecs[i];
    frameCounter = 0;
    std::memset(&GameStatus, 0, sizeof GameStatus);
    std::memset(ScriptFlags, 0, sizeof ScriptFlags);
    SeedRandom(0);
}

}  // namespace fuzzworld
