// Arbitrary bytes as a stage script file from its routine table on, read by the script reader:
// one object on every routine plus a player-like object, run for twelve frames through the
// real object list with the hit and draw passes, with children launched by the spawn code. Nothing
// may crash or touch memory outside its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/random.h"
#include "base/trig.h"
#include "game/collision.h"
#include "game/object_draw.h"
#include "game/spawn.h"
#include "game_world.h"
#include "objects/object_record.h"
#include "objects/task_list.h"
#include "objects/task_priorities.h"
#include "platform/platform.h"
#include "scratch.h"
#include "script/commands.h"
#include "script/interpreter.h"
#include "script/script_file.h"
#include "state/game_status.h"

namespace {

// Enough frames for waits, timers and children to play out; a script that fills the object list
// makes every frame thousands of object steps, so more frames mostly repeat the same work.
constexpr int kFrames = 12;

void PlayerStep(TaskNode* node) {
    RunScriptStep(node);
}

TaskNode* Place(int32_t routine, bool disposable) {
    TaskNode* node = AddTask(disposable ? ObjectStepProc : PlayerStep, disposable ? 0x30000000u : 0x20000000u,
                             TaskHead(&ObjectTasks), &ObjectTasks, nullptr, nullptr, "fuzz");
    if (node == nullptr) return nullptr;
    ObjRec* obj = node->obj;  // clean: the world was just reset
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
    // Through the real reader, behind the magic and a zero frame table: nothing here draws from a
    // sheet, and the frames would make every input a megabyte that the fuzzer copies and hashes.
    static const std::string spt = fuzzscratch::Path("in.spt");
    const char* path = spt.c_str();
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return 0;
    static const std::vector<uint8_t> front = [] {
        std::vector<uint8_t> bytes(4 + offsetof(ScriptImage, routines), 0);
        const int32_t magic = kScriptMagic;
        std::memcpy(bytes.data(), &magic, 4);
        return bytes;
    }();
    std::fwrite(front.data(), 1, front.size(), f);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::memset(static_cast<void*>(&StageScript), 0, sizeof StageScript);
    bool loaded = LoadScriptFile(nullptr, path, &StageScript);
    if (!loaded) return 0;

    fuzzworld::ResetWorld();
    GameStatus.lives = 2;

    TaskNode* player = Place(1, false);
    GameStatus.StageProgress.player = player->obj;
    for (int32_t r = 0; r < kRoutineCount; ++r) Place(r, true);
    // The hit and draw passes run as in a stage, so that the lists they empty stay bounded.
    AddTask(CollisionPassProc, kCollisionPriority, TaskHead(&ObjectTasks), &ObjectTasks, nullptr,
            ObjectTaskPool, "hit");
    AddTask(DrawPassProc, kDrawPassPriority, TaskHead(&ObjectTasks), &ObjectTasks, nullptr, nullptr, "draw");
    fuzzworld::RunFrames(kFrames);
    return 0;
}
