// Arbitrary bytes as a stage script file, read by the script reader: one object on every routine
// plus a player-like object, run for a hundred frames through the real object list, with
// children launched by the spawn code. Nothing may crash or touch memory outside its buffers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "game/object_record.h"
#include "game/spawn.h"
#include "game/task_list.h"
#include "platform/platform.h"
#include "script/commands.h"
#include "script/interpreter.h"
#include "script/script_file.h"
#include "script/trig.h"
#include "shell/game_status.h"
#include "shell/random.h"

namespace {

// Enough frames for waits, timers and children to play out; a script that fills the object list
// every frame costs about a tenth of a second a frame under the sanitizers.
constexpr int kFrames = 100;

void PlayerStep(TaskNode* node) {
    RunScriptStep(node);
}

TaskNode* Place(int32_t routine, bool disposable) {
    TaskNode* node = AddTask(disposable ? ObjectStepProc : PlayerStep, disposable ? 0x30000000u : 0x20000000u,
                             TaskHead(&ObjectTasks), &ObjectTasks, nullptr, nullptr, "fuzz");
    if (node == nullptr) return nullptr;
    ObjRec* obj = node->obj;
    ResetObjRec(obj);
    obj->script = &StageScript;
    obj->active = 1;
    obj->disposable = disposable ? 1 : 0;
    obj->side = disposable ? 1 : 0;
    obj->flash = -1;
    obj->routine = routine;
    node->drawable = 1;
    LoadRoutine(obj, 0);
    return node;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        PlatformInit(true);
        BuildTrigTables();
        return true;
    }();
    (void)ready;
    // Through the real reader, so that the magic check and short files are part of the run.
    static char path[64];
    if (path[0] == '\0')
        std::snprintf(path, sizeof path, "/tmp/fuzz_script_run_%d.spt", static_cast<int>(getpid()));
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::memset(static_cast<void*>(&StageScript), 0, sizeof StageScript);
    bool loaded = LoadScriptFile(nullptr, path, &StageScript);
    std::remove(path);
    if (!loaded) return 0;

    std::memset(static_cast<void*>(&GameStatus), 0, sizeof GameStatus);
    GameStatus.lives = 2;
    SeedRandom(0);
    std::memset(static_cast<void*>(ObjectTaskPool), 0, sizeof ObjectTaskPool);
    InitTaskList(ObjectTaskPool, &ObjectTasks);
    ClearObjRecs();
    for (uint32_t i = 0; i < kTaskPoolSize; ++i) ObjectTaskPool[i].obj = &ObjRecs[i];

    TaskNode* player = Place(1, false);
    GameStatus.StageProgress.player = player->obj;
    for (int32_t r = 0; r < kRoutineCount; ++r) Place(r, true);
    for (int frame = 0; frame < kFrames; ++frame) {
        // The draw and hit passes do not run here, so their lists are rebuilt whole: stale links
        // would let the insertion hints start a walk outside the fresh list.
        std::memset(static_cast<void*>(DrawTaskPool), 0, sizeof DrawTaskPool);
        std::memset(static_cast<void*>(HitTaskPool), 0, sizeof HitTaskPool);
        InitTaskList(DrawTaskPool, &DrawTasks);
        InitTaskList(HitTaskPool, &HitTasks);
        RunTasks(TaskHead(&ObjectTasks));
    }
    return 0;
}
