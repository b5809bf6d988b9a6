// Script step throughput: 5000 objects running a typical mix (moves with waits, aimed fans,
// orbits around a parent, turning and spinning) for 1000 frames, reported per object and frame;
// and one command launching 5000 children into an object list that already holds 500 objects of
// the same priority (the frame that fills the list), reported per child; and the same for one
// frame of a map that places 2000 objects, against placing them event by event from the head.
#include <benchmark/benchmark.h>

#include <cstring>

#include "base/random.h"
#include "base/trig.h"
#include "content/map_format.h"
#include "content/script_asm.h"
#include "game/spawn.h"
#include "game/stage_map.h"
#include "objects/draw_list.h"
#include "objects/hit_list.h"
#include "objects/object_record.h"
#include "objects/task_list.h"
#include "objects/task_order.h"
#include "platform/platform.h"
#include "script/interpreter.h"
#include "script/script_file.h"
#include "state/game_status.h"

namespace {

const char* kMix = R"(
routine 1 mover
    Settings side=1 right=3000 left=3000 top=3000 bottom=3000
    Look sprite=0 kinds=1 box0=-4,-4,4,4 rot=spin(0,3)
    Move wait=20 speed=rnd(100,300) dir=rnd(0,359)
    Move wait=20 turn=2
    Move wait=20 dir=aim(1,5)
    Jump routine=mover pos=2
routine 2 aimer
    Settings side=1 right=3000 left=3000 top=3000 bottom=3000
    Move wait=5 speed=150 dir=aim(1,3) accel=1
    Move wait=5 dir=aim(0,2) speed=reset
    Jump routine=aimer pos=1
routine 3 orbiter
    Settings side=1 right=3000 left=3000 top=3000 bottom=3000
    Look rot=rotmode(1)
    Move wait=30 turn=1 speed=10
    Jump routine=orbiter pos=2
)";

const char* kLaunch = R"(
routine 1 launcher
    Settings side=1 right=3000 left=3000 top=3000 bottom=3000
    Launch routine=child count=5000 dir=fan(0,1) speed=rnd(100,200)
    Move wait=1000
routine 2 child
    Settings side=1 right=3000 left=3000 top=3000 bottom=3000
    Move wait=1000
)";

void Idle(TaskNode*) {}

void UseScript(const char* text) {
    PlatformInit(true);
    BuildTrigTables();
    ScriptAsmResult r = AssembleScript(text, "bench");
    std::memcpy(static_cast<void*>(&StageScript), r.file.data() + 4, sizeof StageScript);
}

// Empty lists over clean records, as a stage set-up leaves them (or without the object list's order
// index: every insertion then walks from its start node).
void FreshObjectList(bool indexed = true) {
    InstallScriptHooks();
    std::memset(static_cast<void*>(ObjectTaskPool), 0, sizeof ObjectTaskPool);
    InitTaskList(ObjectTaskPool, &ObjectTasks, indexed ? &ObjectTaskOrder : nullptr);
    ResetDrawList(&DrawRequests);
    ResetHitList(&HitEntries);
    ClearObjRecs();
    for (uint32_t i = 0; i < kTaskPoolSize; ++i) ObjectTaskPool[i].obj = &ObjRecs[i];
    SeedRandom(1);
}

// A stage-script object on `routine`, added to the list with `proc`.
TaskNode* AddScriptObject(TaskProc proc, int32_t routine) {
    TaskNode* n = AddTask(proc, 0x30000000, TaskHead(&ObjectTasks), &ObjectTasks, nullptr, nullptr, "b");
    ObjRec* o = n->obj;
    ResetObjRec(o);
    o->script = &StageScript;
    o->active = 1;
    o->disposable = 1;
    o->routine = routine;
    return n;
}

void BM_ScriptStep(benchmark::State& state) {
    UseScript(kMix);
    constexpr int kObjects = 5000;
    constexpr int kFrames = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        FreshObjectList();
        TaskNode* nodes[kObjects];
        ObjRec player{};
        GameStatus.StageProgress.player = &player;
        for (int i = 0; i < kObjects; ++i) {
            TaskNode* n = AddScriptObject(Idle, 1 + i % 3);
            ObjRec* o = n->obj;
            o->x = (i % 200) * 100 - 10000;
            o->y = (i / 200) * 100 - 10000;
            if (o->routine == 3 && i > 0) {
                o->parent = nodes[i - 1]->obj;
                o->orbitMode = 1;
                o->orbitRadius = 2000;
                o->orbitAngle = i % 360;
            }
            o->target = &player;
            LoadRoutine(o, 0);
            nodes[i] = n;
        }
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f) {
            player.x = (f % 100) * 100;
            for (TaskNode* n : nodes) benchmark::DoNotOptimize(RunScriptStep(n));
        }
    }
    state.counters["ns_per_object_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kObjects * kFrames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScriptStep)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LaunchFillsTheList(benchmark::State& state) {
    UseScript(kLaunch);
    constexpr int kChildren = 5000;
    for (auto _ : state) {
        state.PauseTiming();
        FreshObjectList();
        ObjRec player{};
        GameStatus.StageProgress.player = &player;
        for (int i = 0; i < 500; ++i)
            AddTask(Idle, 0x30000001, TaskHead(&ObjectTasks), &ObjectTasks, nullptr, nullptr, "b");
        TaskNode* n = AddScriptObject(ObjectStepProc, 1);
        LoadRoutine(n->obj, 0);
        state.ResumeTiming();
        RunScriptStep(n);
        benchmark::DoNotOptimize(ObjectTasks.takeIndex);
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
}
BENCHMARK(BM_LaunchFillsTheList)->Unit(benchmark::kMillisecond);

// 2000 placements at the top of the map into a list of 500 objects of their priority, with empty
// draw and hit lists; the placed objects run their first step as they are placed. The peer places
// them into a list without the order index: each walks from the head.
void PlacementFrame(benchmark::State& state, bool controller) {
    UseScript(kLaunch);
    constexpr int kPlaced = 2000;
    static_assert(kPlaced <= kMapEventMax);
    for (int i = 0; i < kPlaced; ++i) {
        MapEvent& e = StageMap.events[i];
        e = MapEvent{};
        SetEvU8(&e, kEvType, kMapPlace);
        SetEvI32(&e, kEvPlaceRoutine, 2);
        SetEvI32(&e, kEvPlaceX, i % 240);
    }
    StageMap.eventCount = kPlaced;
    for (auto _ : state) {
        state.PauseTiming();
        FreshObjectList(controller);
        std::memset(&GameStatus, 0, sizeof GameStatus);
        GameStatus.StageProgress.hideBackground = 1;
        for (int i = 0; i < 500; ++i)
            AddTask(Idle, 0x30000000, TaskHead(&ObjectTasks), &ObjectTasks, nullptr, nullptr, "b");
        mapIndex = 0;
        state.ResumeTiming();
        if (controller) {
            MapControlProc(nullptr);
        } else {
            for (int i = 0; i < kPlaced; ++i) HandleMapEvent(&StageMap.events[i]);
        }
        benchmark::DoNotOptimize(ObjectTasks.takeIndex);
    }
    state.SetItemsProcessed(state.iterations() * kPlaced);
}

void BM_MapPlacementsFillTheList(benchmark::State& state) {
    PlacementFrame(state, true);
}
BENCHMARK(BM_MapPlacementsFillTheList)->Unit(benchmark::kMillisecond);

void BM_MapPlacementsEachFromTheHead(benchmark::State& state) {
    PlacementFrame(state, false);
}
BENCHMARK(BM_MapPlacementsEachFromTheHead)->Unit(benchmark::kMillisecond);

// The records' share of a stage set-up: all 6000 records cleared and their command lists prepared.
void BM_ClearObjRecs(benchmark::State& state) {
    for (auto _ : state) {
        ClearObjRecs();
        benchmark::DoNotOptimize(CmdRings[kObjRecCount - 1].entry[0]);
    }
}
BENCHMARK(BM_ClearObjRecs)->Unit(benchmark::kMillisecond);

// The whole-record clear the set-up did before, as the peer in the same run.
void BM_ClearObjRecsWhole(benchmark::State& state) {
    for (auto _ : state) {
        std::memset(static_cast<void*>(ObjRecs), 0, sizeof ObjRecs);
        std::memset(static_cast<void*>(CmdLists), 0, sizeof CmdLists);
        std::memset(static_cast<void*>(CmdRings), 0, sizeof CmdRings);
        for (int i = 0; i < kObjRecCount; ++i) {
            ObjRecs[i].cmdPool = CmdLists[i].pool;
            ObjRecs[i].cmdFree = &CmdRings[i];
            InitCmdRing(CmdLists[i].pool, &CmdRings[i]);
        }
        benchmark::DoNotOptimize(CmdRings[kObjRecCount - 1].entry[0]);
    }
}
BENCHMARK(BM_ClearObjRecsWhole)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
