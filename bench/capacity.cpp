// Capacity: one whole stage frame (every object's script step, its hit entry and draw request, the
// collision pass and the draw pass) at 100 to 6000 live objects, in three arrangements: spread over
// the field, clustered (all within a few pixels of one y, as a bullet pattern is born), and churning
// (objects end and are placed anew every frame). Drones circle with body boxes; one object in a
// hundred is a player-side shot with an attack box. The peer is the same frame over an object list
// without its order index, so every insertion walks from the head as documented (the draw requests
// and hit entries go into their per-frame arrays in both); before measuring, both are run side by side and
// must give the same picture and the same lists. Goal: at most 4 ms a frame at 6000 objects in every
// arrangement.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/random.h"
#include "base/trig.h"
#include "bench_images.h"
#include "content/map_format.h"
#include "content/script_asm.h"
#include "game/collision.h"
#include "game/object_draw.h"
#include "game/spawn.h"
#include "game/stage_map.h"
#include "gfx/display.h"
#include "objects/draw_list.h"
#include "objects/hit_list.h"
#include "objects/object_record.h"
#include "objects/task_list.h"
#include "objects/task_order.h"
#include "objects/task_priorities.h"
#include "platform/platform.h"
#include "script/interpreter.h"
#include "script/script_file.h"
#include "state/game_status.h"
#include "state/scene.h"

namespace {

// Routines 1 and 3 to 6 are enemy-side drones (3 to 6 end after a while, for churning), 2 a
// player-side shot;
// the speeds and turns keep every object on a small circle around where it was placed.
const char* kStress = R"(
frame 0 dot 0 0 8 8
routine 1 drone
    Settings side=1 right=3000 left=3000 top=3000 bottom=3000
    Look sprite=0 kinds=1 box0=-4,-4,4,4 layer=5 mode=1
    Move speed=20 turn=3 wait=1000000
routine 2 shot
    Settings side=0 right=3000 left=3000 top=3000 bottom=3000
    Look sprite=0 kinds=3 box0=-2,-2,2,2 damage=0 layer=6 mode=1
    Move speed=20 turn=5 wait=1000000
routine 3 brief24
    Settings side=1 right=3000 left=3000 top=3000 bottom=3000
    Look sprite=0 kinds=1 box0=-4,-4,4,4 layer=5 mode=1
    Move speed=20 turn=3 wait=24
routine 4 brief40
    Settings side=1 right=3000 left=3000 top=3000 bottom=3000
    Look sprite=0 kinds=1 box0=-4,-4,4,4 layer=5 mode=1
    Move speed=20 turn=3 wait=40
routine 5 brief56
    Settings side=1 right=3000 left=3000 top=3000 bottom=3000
    Look sprite=0 kinds=1 box0=-4,-4,4,4 layer=5 mode=1
    Move speed=20 turn=3 wait=56
routine 6 brief72
    Settings side=1 right=3000 left=3000 top=3000 bottom=3000
    Look sprite=0 kinds=1 box0=-4,-4,4,4 layer=5 mode=1
    Move speed=20 turn=3 wait=72
)";

enum Arrangement { kSpread, kClustered, kChurning };

void Prepare() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    PlatformInit(true);
    BuildTrigTables();
    ScriptAsmResult r = AssembleScript(kStress, "capacity");
    if (!r.errors.empty()) {
        for (const std::string& e : r.errors) std::fprintf(stderr, "%s\n", e.c_str());
        std::abort();
    }
    std::memcpy(static_cast<void*>(&StageScript), r.file.data() + 4, sizeof StageScript);
    FrameImage = MakeImage(320, 240);
    StageSheet = MakeImage(8, 8);
    FieldRect = {40, 0, 280, 240};
}

// One map event per object of the arrangement; placing uses the game's own map handler.
std::vector<MapEvent> Placements(Arrangement a, int count) {
    std::vector<MapEvent> events(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        MapEvent& e = events[static_cast<size_t>(i)];
        e = MapEvent{};
        SetEvU8(&e, kEvType, kMapPlace);
        SetEvI32(&e, kEvPlaceRoutine, i % 100 == 0 ? 2 : (a == kChurning ? 3 + i % 4 : 1));
        SetEvI32(&e, kEvPlaceX, 40 + (i * 37) % 240);
        SetEvI32(&e, kEvPlaceY, a == kClustered ? 118 + i % 5 : (i * 53) % 240);
    }
    return events;
}

struct Stage {
    Arrangement arrangement;
    int count;
    std::vector<MapEvent> events;
    size_t nextEvent = 0;
};

// Objects in the list, the collision and draw passes not counted.
int LiveObjects() {
    const uint32_t free = (ObjectTasks.giveIndex + kTaskPoolSize - ObjectTasks.takeIndex) % kTaskPoolSize;
    return static_cast<int>(kTaskUsable - free) - 2;
}

// The stage set-up's lists, with or without the order index.
void SetUp(Stage* s, bool fast) {
    InstallScriptHooks();
    ClearObjRecs();
    std::memset(static_cast<void*>(ObjectTaskPool), 0, sizeof ObjectTaskPool);
    InitTaskList(ObjectTaskPool, &ObjectTasks, fast ? &ObjectTaskOrder : nullptr);
    ResetDrawList(&DrawRequests);
    ResetHitList(&HitEntries);
    for (uint32_t i = 0; i < kTaskPoolSize; ++i) ObjectTaskPool[i].obj = &ObjRecs[i];
    std::memset(&GameStatus, 0, sizeof GameStatus);
    GameStatus.StageProgress.hideBackground = 1;
    GameStatus.StageProgress.shadowScale = 2000;
    SeedRandom(7);
    TaskNode* head = TaskHead(&ObjectTasks);
    AddTask(CollisionPassProc, kCollisionPriority, head, &ObjectTasks, nullptr, ObjectTaskPool, "c");
    AddTask(DrawPassProc, kDrawPassPriority, head, &ObjectTasks, nullptr, nullptr, "d");
    s->nextEvent = 0;
}

// Places objects until `count` are live (churning places the ones that ended), then runs a frame.
void Frame(Stage* s) {
    while (LiveObjects() < s->count) {
        HandleMapEvent(&s->events[s->nextEvent]);
        s->nextEvent = (s->nextEvent + 1) % s->events.size();
    }
    StartHitFrame(&HitEntries);
    RunTasks(TaskHead(&ObjectTasks));
}

// Node numbers and positions in list order, and the picture.
std::vector<int32_t> Snapshot() {
    std::vector<int32_t> out;
    for (TaskNode* n = TaskHead(&ObjectTasks); n; n = n->next) {
        out.push_back(static_cast<int32_t>(n - ObjectTaskPool));
        out.push_back(n->obj ? n->obj->x : 0);
        out.push_back(n->obj ? n->obj->y : 0);
    }
    out.insert(out.end(), FrameImage.pixels, FrameImage.pixels + 320 * 240);
    return out;
}

bool SameWork(Arrangement a, int count) {
    std::vector<int32_t> seen[2];
    for (int fast = 0; fast < 2; ++fast) {
        Stage s{a, count, Placements(a, count)};
        SetUp(&s, fast != 0);
        for (int f = 0; f < 40; ++f) Frame(&s);
        seen[fast] = Snapshot();
    }
    return seen[0] == seen[1];
}

void BM_StageFrame(benchmark::State& state) {
    Prepare();
    const Arrangement a = static_cast<Arrangement>(state.range(0));
    // 6000 stands for a full list: the pool's 5998 nodes less the two passes, less room for the
    // objects a churning frame places before the ended ones are gone.
    const int count = std::min(static_cast<int>(state.range(1)), static_cast<int>(kTaskUsable) - 10);
    const bool fast = state.range(2) != 0;
    static bool checked[3] = {};
    if (!checked[a]) {
        if (!SameWork(a, 1500)) {
            state.SkipWithError("the fast lists and the plain walk gave different frames");
            return;
        }
        checked[a] = true;
    }
    Stage s{a, count, Placements(a, count)};
    SetUp(&s, fast);
    for (int f = 0; f < 3; ++f) Frame(&s);  // every object past its first step
    for (auto _ : state) Frame(&s);
    state.counters["live"] = LiveObjects();
    benchmark::DoNotOptimize(FrameImage.pixels[0]);
}

void Arguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"arrangement", "objects", "fast"});
    for (int a : {kSpread, kClustered, kChurning})
        for (int n : {100, 500, 1000, 2000, 4000, 6000})
            for (int fast : {1, 0}) b->Args({a, n, fast});
}
BENCHMARK(BM_StageFrame)->Apply(Arguments)->Unit(benchmark::kMillisecond)->MinTime(0.3);

}  // namespace

BENCHMARK_MAIN();
