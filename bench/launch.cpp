// One script command launching 5000 children into an object list that already holds 500 objects
// of the same priority: the frame that fills the list. Reported per child.
#include <benchmark/benchmark.h>

#include <cstring>

#include "content/script_asm.h"
#include "game/object_record.h"
#include "game/spawn.h"
#include "game/task_list.h"
#include "platform/platform.h"
#include "script/interpreter.h"
#include "script/script_file.h"
#include "script/trig.h"
#include "shell/game_status.h"
#include "shell/random.h"

namespace {

// The count of 5000 here must match kChildren below, or the per-child rate will be wrong.
const char* kScript = R"(
routine 1 launcher
    Settings side=1 right=3000 left=3000 top=3000 bottom=3000
    Launch routine=child count=5000 dir=fan(0,1) speed=rnd(100,200)
    Move wait=1000
routine 2 child
    Settings side=1 right=3000 left=3000 top=3000 bottom=3000
    Move wait=1000
)";

// Gives the 500 filler nodes a procedure; the benchmark steps the launcher node directly instead
// of running the list.
void Idle(TaskNode*) {}

void BM_LaunchFillsTheList(benchmark::State& state) {
    PlatformInit(true);
    BuildTrigTables();
    ScriptAsmResult r = AssembleScript(kScript, "bench");
    // The script data starts 4 bytes into the assembled file, so the copy skips those bytes.
    std::memcpy(static_cast<void*>(&StageScript), r.file.data() + 4, sizeof StageScript);
    constexpr int kChildren = 5000;
    for (auto _ : state) {
        state.PauseTiming();
        std::memset(static_cast<void*>(ObjectTaskPool), 0, sizeof ObjectTaskPool);
        InitTaskList(ObjectTaskPool, &ObjectTasks);
        ClearObjRecs();
        // The memset above cleared these links, so each node is paired again with the record of
        // the same index before n->obj is read below.
        for (uint32_t i = 0; i < kTaskPoolSize; ++i) ObjectTaskPool[i].obj = &ObjRecs[i];
        SeedRandom(1);
        ObjRec player{};
        // The player record lives for one iteration only, so the pointer is set anew each time.
        GameStatus.StageProgress.player = &player;
        for (int i = 0; i < 500; ++i)
            AddTask(Idle, 0x30000001, TaskHead(&ObjectTasks), &ObjectTasks, nullptr, nullptr, "b");
        TaskNode* n =
            AddTask(ObjectStepProc, 0x30000000, TaskHead(&ObjectTasks), &ObjectTasks, nullptr, nullptr, "b");
        ObjRec* o = n->obj;
        // Resetting comes first, so that it cannot undo the fields set next.
        ResetObjRec(o);
        o->script = &StageScript;
        o->active = 1;
        o->disposable = 1;
        o->routine = 1;
        LoadRoutine(o, 0);
        state.ResumeTiming();
        RunScriptStep(n);
        benchmark::DoNotOptimize(ObjectTasks.takeIndex);
    }
    // Counts children, not launches: 10 iterations report 50000 items.
    state.SetItemsProcessed(state.iterations() * kChildren);
}

}  // namespace

BENCHMARK(BM_LaunchFillsTheList)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
