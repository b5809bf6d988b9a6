// The draw list's counting sort by layer bucket and its pass. Priorities inside a layer bucket are
// all equal, so only the two outer buckets need sorting within.
#include "objects/draw_list.h"

#include <algorithm>
#include <cstring>

#include "base/radix_sort.h"
#include "objects/object_record.h"

DrawList DrawRequests;

namespace {

// Stable by priority; `spare` holds n requests.
void SortRun(DrawRequest* at, DrawRequest* spare, uint32_t n) {
    constexpr uint32_t kFew = 48;
    if (n <= kFew) {
        for (uint32_t i = 1; i < n; ++i) {
            const DrawRequest v = at[i];
            uint32_t j = i;
            for (; j > 0 && at[j - 1].priority > v.priority; --j) at[j] = at[j - 1];
            at[j] = v;
        }
        return;
    }
    const DrawRequest* out = RadixSortBy<11>(at, spare, n, [](const DrawRequest& r) { return r.priority; });
    if (out != at) std::memcpy(static_cast<void*>(at), out, sizeof(DrawRequest) * n);
}

void Count(DrawList* list, uint32_t priority) {
    const uint32_t b = DrawBucket(priority);
    ++list->bucketCount[b];
    list->low = std::min(list->low, b);
    list->high = std::max(list->high, b);
}

}  // namespace

void ResetDrawList(DrawList* list) {
    list->count = 0;
    list->drawing = 0;
    list->low = DrawList::kBuckets;
    list->high = 0;
    std::memset(list->bucketCount, 0, sizeof list->bucketCount);
}

bool AddDrawRequest(DrawList* list, DrawProc proc, uint32_t priority, void* data) {
    if (list->count >= kDrawListSize) return false;
    list->request[list->count++] = {proc, data, priority};
    // Requests made while drawing are counted once the pass has laid its own out.
    if (list->drawing == 0) Count(list, priority);
    return true;
}

void RunDrawList(DrawList* list) {
    const uint32_t n = list->count;
    if (n == 0 || list->drawing != 0) return;
    uint32_t start[DrawList::kBuckets];
    uint32_t at = 0;
    const uint32_t low = list->low, high = list->high;
    for (uint32_t b = low; b <= high; ++b) {
        start[b] = at;
        at += list->bucketCount[b];
    }
    DrawRequest* out = list->sorted;
    for (uint32_t i = 0; i < n; ++i) {
        const DrawRequest& r = list->request[i];
        out[start[DrawBucket(r.priority)]++] = r;
    }
    const uint32_t below = list->bucketCount[0];
    const uint32_t above = list->bucketCount[DrawList::kBuckets - 1];
    SortRun(out, list->request, below);
    SortRun(out + n - above, list->request, above);
    std::memset(list->bucketCount + low, 0, sizeof(uint32_t) * (high - low + 1));
    list->low = DrawList::kBuckets;
    list->high = 0;

    list->drawing = n;
    // Painter's order is not the records' order in memory, and a sprite's draw reads fields across
    // its whole record: the records of the requests a few places on are fetched while one draws.
    constexpr uint32_t kAhead = 6;
    for (uint32_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            const char* d = static_cast<const char*>(out[i + kAhead].data);
            for (size_t line = 0; line < sizeof(ObjRec); line += 64) __builtin_prefetch(d + line);
        }
        out[i].proc(out[i].data);
    }
    // What was requested while drawing moves to the front, counted, for the next run.
    const uint32_t later = list->count - n;
    list->drawing = 0;
    list->count = later;
    for (uint32_t i = 0; i < later; ++i) {
        list->request[i] = list->request[n + i];
        Count(list, list->request[i].priority);
    }
}
