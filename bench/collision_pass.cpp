// The collision pass at full load: 500 player-side and 1500 enemy-side entries of five boxes each,
// spread over the screen, entered and resolved once per iteration (goal: under 3 ms a frame). The
// entries take their bounds when they are made, as the game's do; the last row has the pass take
// them again from the records (as it does for entries from an earlier frame), after checking that
// both give the same outcome.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/random.h"
#include "game/collision.h"
#include "game/spawn.h"
#include "objects/hit_list.h"
#include "objects/object_record.h"
#include "script/script_file.h"
#include "state/game_status.h"

namespace {

void Enter(bool readAgain = false) {
    StartHitFrame(&HitEntries);
    for (int i = 0; i < 2000; ++i) AddObjectHitEntry(&ObjRecs[2 + i]);
    // As if made in an earlier frame: the pass takes every entry's bounds from its record.
    if (readAgain) HitEntries.freshFrom = HitEntries.count;
}

void Setup() {
    ClearObjRecs();
    ResetHitList(&HitEntries);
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
        Enter();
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
        Enter();
        state.ResumeTiming();
        CollisionPassProc(nullptr);
    }
    benchmark::DoNotOptimize(ObjRecs[2].target);
}
BENCHMARK(BM_CollisionPassOnly)->Unit(benchmark::kMillisecond);

// Every entry's bounds taken from its record by the pass.
void BM_CollisionPassReadingTheRecords(benchmark::State& state) {
    Setup();
    for (auto _ : state) {
        Enter(true);
        CollisionPassProc(nullptr);
    }
    benchmark::DoNotOptimize(ObjRecs[2].target);
}
BENCHMARK(BM_CollisionPassReadingTheRecords)->Unit(benchmark::kMillisecond);

// What three passes leave in the records that take part.
std::vector<uint8_t> Outcome(bool readAgain) {
    Setup();
    for (int k = 0; k < 3; ++k) {
        Enter(readAgain);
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
        std::fprintf(stderr, "bench_collision_pass: the bounds taken at entry and from the records differ\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
