// The collision pass at full load: 500 player-side and 1500 enemy-side entries of five boxes each,
// spread over the screen, entered and resolved once per iteration (goal: under 3 ms a frame).
#include <benchmark/benchmark.h>

#include <cstring>

#include "base/random.h"
#include "game/collision.h"
#include "game/spawn.h"
#include "objects/object_record.h"
#include "objects/task_list.h"
#include "script/script_file.h"
#include "state/game_status.h"

namespace {

void Setup() {
    ClearObjRecs();
    std::memset(HitTaskPool, 0, sizeof HitTaskPool);
    InitTaskList(HitTaskPool, &HitTasks);
    SeedRandom(1);
    for (int i = 0; i < 2000; ++i) {
        ObjRec* o = &ObjRecs[2 + i];
        o->script = &StageScript;
        o->active = 1;
        o->side = i < 500 ? 0 : 1;
        o->life = 1 << 30;
        o->x = (RandomUpTo(32000) - 16000);
        o->y = (RandomUpTo(24000) - 12000);
        for (int b = 0; b < 5; ++b) {
            o->look.boxKind[b] = static_cast<int8_t>(o->side == 0 ? 3 : (b == 4 ? 3 : 1));
            o->look.box[b] = {-4 - b, -4, 4 + b, 4 + b};
            o->look.damage[b] = 0;
        }
    }
}

void BM_CollisionPass(benchmark::State& state) {
    Setup();
    for (auto _ : state) {
        firstPlayerEntry = firstEnemyEntry = nullptr;
        for (int i = 0; i < 2000; ++i) AddObjectHitEntry(&ObjRecs[2 + i]);
        CollisionPassProc(nullptr);
    }
    benchmark::DoNotOptimize(ObjRecs[2].target);
}
BENCHMARK(BM_CollisionPass)->Unit(benchmark::kMillisecond);

// The pass alone, without entering the 2000 objects into the hit list.
void BM_CollisionPassOnly(benchmark::State& state) {
    Setup();
    for (auto _ : state) {
        state.PauseTiming();
        firstPlayerEntry = firstEnemyEntry = nullptr;
        for (int i = 0; i < 2000; ++i) AddObjectHitEntry(&ObjRecs[2 + i]);
        state.ResumeTiming();
        CollisionPassProc(nullptr);
    }
    benchmark::DoNotOptimize(ObjRecs[2].target);
}
BENCHMARK(BM_CollisionPassOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
