// The draw list: the frame's draw requests in painter's order, kept as one array that the draw pass
// sorts, runs and empties with one reset. The order is the one a task list sorted by priority gives,
// ties in request order: requests are counted per layer bucket as they come (sprite and shadow
// layers 0..511 above kSpriteDrawBase each have one, everything below and above one each), laid out
// bucket by bucket in request order at the pass, and the two outer buckets, which can hold mixed
// priorities, sorted stably by priority. Its capacity is the task list's, and a request made when
// it is full is dropped as AddTask dropped it. Nothing is allocated.
#pragma once
#include <cstdint>

#include "objects/task_list.h"
#include "objects/task_priorities.h"

using DrawProc = void (*)(void* data);

struct DrawRequest {
    DrawProc proc;
    void* data;
    uint32_t priority;
};

constexpr uint32_t kDrawListSize = kTaskUsable;
constexpr uint32_t kDrawLayerBuckets = 512;

struct DrawList {
    static constexpr uint32_t kBuckets = kDrawLayerBuckets + 2;  // below, the layers, above
    uint32_t count;
    uint32_t drawing;  // while the pass runs: the requests it is drawing, from the front
    // The buckets in use lie within low..high (none when low > high): a frame's few layers are
    // laid out and cleared without visiting the other hundreds.
    uint32_t low, high;
    uint32_t bucketCount[kBuckets];
    DrawRequest request[kDrawListSize];
    DrawRequest sorted[kDrawListSize];
};

// The game's draw list, emptied by every stage set-up.
extern DrawList DrawRequests;

void ResetDrawList(DrawList* list);
// False, and nothing kept, when the list is full.
bool AddDrawRequest(DrawList* list, DrawProc proc, uint32_t priority, void* data);
// Runs every request in painter's order and empties the list. Requests made while it runs wait for
// the next run (no draw procedure makes any).
void RunDrawList(DrawList* list);

inline uint32_t DrawBucket(uint32_t priority) {
    if (priority < kSpriteDrawBase) return 0;
    const uint32_t layer = priority - kSpriteDrawBase;
    return layer < kDrawLayerBuckets ? layer + 1 : DrawList::kBuckets - 1;
}
