// The hit list's ordering (a stable sort by priority: moving each entry into place for a few, else a
// radix sort) and its emptying, which keeps the rare entries outside the emptied range in order.
#include "objects/hit_list.h"

#include <algorithm>
#include <cstring>

#include "base/radix_sort.h"
#include "objects/task_priorities.h"

HitList HitEntries;

namespace {

bool InEmptiedRange(uint32_t priority) {
    return priority >= kHitListFirst && priority <= kEnemyHitEnd;
}

// The place of entry i, found by its priority and its number: equal priorities are in the order the
// entries were made, which is the order of their numbers.
uint32_t PlaceOf(const HitList* list, uint32_t i) {
    if (i == HitList::kNone) return list->count;
    const HitList::Place key{list->entry[i].priority, i};
    const HitList::Place* at = std::lower_bound(
        list->order, list->order + list->count, key, [](const HitList::Place& a, const HitList::Place& b) {
            return a.priority < b.priority || (a.priority == b.priority && a.entry < b.entry);
        });
    return static_cast<uint32_t>(at - list->order);
}

}  // namespace

void ResetHitList(HitList* list) {
    list->count = 0;
    list->freshFrom = 0;
    list->outside = 0;
    list->firstPlayer = list->firstEnemy = HitList::kNone;
}

void StartHitFrame(HitList* list) {
    list->freshFrom = list->count;
    list->firstPlayer = list->firstEnemy = HitList::kNone;
}

HitEntry* AddHitListEntry(HitList* list, uint32_t priority, bool playerSide) {
    if (list->count >= kHitListSize) return nullptr;
    const uint32_t i = list->count++;
    HitEntry* e = &list->entry[i];
    e->priority = priority;
    e->playerSide = playerSide ? 1 : 0;
    if (!InEmptiedRange(priority)) ++list->outside;
    uint32_t& first = playerSide ? list->firstPlayer : list->firstEnemy;
    if (first == HitList::kNone || list->entry[first].priority > priority) first = i;
    return e;
}

namespace {

// Stable by priority.
const HitList::Place* SortPlaces(HitList::Place* p, HitList::Place* scratch, uint32_t n) {
    // A few entries would pay more for clearing and scanning the digit tables than for being moved
    // into place one by one.
    constexpr uint32_t kFew = 48;
    if (n <= kFew) {
        for (uint32_t i = 1; i < n; ++i) {
            const HitList::Place v = p[i];
            uint32_t j = i;
            for (; j > 0 && p[j - 1].priority > v.priority; --j) p[j] = p[j - 1];
            p[j] = v;
        }
        return p;
    }
    // The enemy side's keys span a few thousand rows: two passes of 256 counts.
    return NarrowSortBy(p, scratch, n, [](const HitList::Place& x) { return x.priority; });
}

}  // namespace

void HitListOrder(HitList* list, uint32_t* playerAt, uint32_t* enemyAt) {
    const uint32_t n = list->count;
    // Every player-side entry shares one priority: the entries at it are in order already, and left
    // out of the sort they leave it only the enemy side's narrow range of keys. The rest has none
    // equal to it, so a merge by priority puts the two together.
    HitList::Place* others = list->others;
    uint32_t* same = list->atPlayerPriority;
    uint32_t otherCount = 0, sameCount = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t priority = list->entry[i].priority;
        if (priority == kPlayerHitPriority)
            same[sameCount++] = i;
        else
            others[otherCount++] = {priority, i};
    }
    const HitList::Place* sorted = SortPlaces(others, list->scratch, otherCount);
    HitList::Place* out = list->order;
    uint32_t a = 0, b = 0, k = 0;
    while (a < otherCount && b < sameCount) {
        if (sorted[a].priority < kPlayerHitPriority)
            out[k++] = sorted[a++];
        else
            out[k++] = {kPlayerHitPriority, same[b++]};
    }
    while (a < otherCount) out[k++] = sorted[a++];
    while (b < sameCount) out[k++] = {kPlayerHitPriority, same[b++]};
    *playerAt = PlaceOf(list, list->firstPlayer);
    *enemyAt = PlaceOf(list, list->firstEnemy);
}

void HitListEmpty(HitList* list) {
    uint32_t kept = 0;
    if (list->outside != 0) {
        for (uint32_t k = 0; k < list->count; ++k) {
            const HitEntry& e = list->entry[list->order[k].entry];
            if (!InEmptiedRange(e.priority)) list->kept[kept++] = e;
        }
        std::memcpy(static_cast<void*>(list->entry), list->kept, sizeof(HitEntry) * kept);
    }
    list->count = kept;
    list->outside = kept;
    list->freshFrom = kept;
    list->firstPlayer = list->firstEnemy = HitList::kNone;
}
