// The collision pass at full load: 500 player-side and 1500 enemy-side entries of five boxes each,
// spread over the screen, entered and resolved once per iteration (goal: under 3 ms a frame). The
// first rows enter them into a hit list without a batch (each walk from the head); the last enters
// them as the game does, through the hit list's batch, after checking both give the same outcome.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/random.h"
#include "game/collision.h"
#include "game/spawn.h"
#include "objects/object_record.h"
#include "objects/task_batch.h"
#include "objects/task_list.h"
#include "script/script_file.h"
#include "state/game_status.h"

namespace {

void Setup(bool asGame = false) {
    ClearObjRecs();
    std::memset(HitTaskPool, 0, sizeof HitTaskPool);
    InitTaskList(HitTaskPool, &HitTasks, nullptr, asGame ? &HitTaskBatch : nullptr);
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

// As the stage runs it: the entries go through the hit list's batch, linked when the pass reads them.
void BM_CollisionPassAsTheGameRunsIt(benchmark::State& state) {
    Setup(true);
    for (auto _ : state) {
        firstPlayerEntry = firstEnemyEntry = nullptr;
        for (int i = 0; i < 2000; ++i) AddObjectHitEntry(&ObjRecs[2 + i]);
        CollisionPassProc(nullptr);
    }
    benchmark::DoNotOptimize(ObjRecs[2].target);
}
BENCHMARK(BM_CollisionPassAsTheGameRunsIt)->Unit(benchmark::kMillisecond);

// What three passes leave in the records that take part.
std::vector<uint8_t> Outcome(bool asGame) {
    Setup(asGame);
    for (int k = 0; k < 3; ++k) {
        firstPlayerEntry = firstEnemyEntry = nullptr;
        for (int i = 0; i < 2000; ++i) AddObjectHitEntry(&ObjRecs[2 + i]);
        CollisionPassProc(nullptr);
    }
    std::vector<uint8_t> out;
    for (int i = 0; i < 2000; ++i) {
        const ObjRec& o = ObjRecs[2 + i];
        const int32_t fields[] = {o.life, o.active, o.target ? static_cast<int32_t>(o.target - ObjRecs) : -1};
        const uint8_t* b = reinterpret_cast<const uint8_t*>(fields);
        out.insert(out.end(), b, b + sizeof fields);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (Outcome(false) != Outcome(true)) {
        std::fprintf(stderr, "bench_collision_pass: the pass through the batch differs from the plain list\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
