// Task list speed: one run over a full object list of trivial callbacks (reported per task
// visited), and steady-state adding and removing with the list kept nearly full.
#include "objects/task_list.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

TaskNode Pool[kTaskPoolSize];
TaskList List;
uint32_t Counter;

void Count(TaskNode*) {
    ++Counter;
}

void BuildFull() {
    std::memset(Pool, 0, sizeof Pool);
    InitTaskList(Pool, &List);
    // Fill in ascending order so the walk cost of building does not dominate set-up.
    for (uint32_t i = 0; i < kTaskUsable; ++i)
        AddTask(Count, 0x10000000u, &Pool[0], &List, nullptr, nullptr, "");
}

void BM_RunFullList(benchmark::State& state) {
    BuildFull();
    for (auto _ : state) {
        RunTasks(TaskHead(&List));
        benchmark::DoNotOptimize(Counter);
    }
    state.SetItemsProcessed(state.iterations() * kTaskPoolSize);
    state.counters["ns_per_task"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kTaskPoolSize,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunFullList);

// Remove the oldest task, add one at a priority spread over the list: models shots and bullets.
void BM_SteadyAddRemove(benchmark::State& state) {
    std::memset(Pool, 0, sizeof Pool);
    InitTaskList(Pool, &List);
    const uint32_t live = static_cast<uint32_t>(state.range(0));
    TaskNode* ring[kTaskPoolSize];
    uint32_t head = 0, count = 0, seed = 1;
    for (uint32_t i = 0; i < live; ++i) {
        seed = seed * 214013u + 2531011u;
        ring[count++] = AddTask(Count, 0x20000000u + (seed >> 20), &Pool[0], &List, nullptr, nullptr, "");
    }
    for (auto _ : state) {
        RemoveTask(ring[head], &List);
        seed = seed * 214013u + 2531011u;
        ring[head] = AddTask(Count, 0x20000000u + (seed >> 20), &Pool[0], &List, nullptr, nullptr, "");
        head = (head + 1) % live;
        benchmark::DoNotOptimize(ring[head]);
    }
}
BENCHMARK(BM_SteadyAddRemove)->Arg(100)->Arg(1000)->Arg(5000);

}  // namespace

BENCHMARK_MAIN();
