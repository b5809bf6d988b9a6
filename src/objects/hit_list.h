// The hit list: the frame's hit entries as one array, in the order of a task list sorted by
// priority with ties in arrival order (the order the collision pass walks), with what the pass reads
// of each object taken when its entry is made, while the record is in cache. Entries are appended
// as they come and put in order once, when the pass reads them; the pass then empties its ranges
// with one reset, keeping (in order, for later passes) only entries outside them. Capacity is the
// task list's: an entry made when it is full is dropped. Nothing is allocated.
#pragma once
#include <cstdint>

#include "objects/task_list.h"

struct ObjRec;

constexpr uint32_t kHitListSize = kTaskUsable;

struct HitEntry {
    uint32_t priority;
    uint8_t playerSide;
    // Taken when the entry is made: the boxes of a kind (bit i for box i), whether the object can
    // be targeted, its position and the bounds of those boxes (left, right, top, bottom).
    uint8_t boxes;
    uint8_t targetable;
    ObjRec* obj;
    int32_t x, y;
    int64_t l, r, t, b;
};

struct HitList {
    struct Place {
        uint32_t priority;
        uint32_t entry;
    };
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    uint32_t count;
    // Entries from this one on were made since the frame began (or since the last pass), so what was
    // taken from their records still holds; earlier ones are taken again.
    uint32_t freshFrom;
    uint32_t outside;  // entries with a priority no pass empties
    // The first entry of each side in list order among those made since the frame began, or kNone.
    uint32_t firstPlayer, firstEnemy;
    HitEntry entry[kHitListSize];
    Place order[kHitListSize];  // after HitListOrder: the list order
    Place scratch[kHitListSize];
    Place others[kHitListSize];
    uint32_t atPlayerPriority[kHitListSize];
    HitEntry kept[kHitListSize];
};

// The game's hit list, emptied by every stage set-up.
extern HitList HitEntries;

void ResetHitList(HitList* list);
// A new frame: both sides' first entries are looked for anew, and entries still held were made in an
// earlier frame.
void StartHitFrame(HitList* list);
// The entry to fill, its priority and side set and the side's first entry kept, or null when full.
HitEntry* AddHitListEntry(HitList* list, uint32_t priority, bool playerSide);
// Puts the entries in list order (list->order) and returns the place in it of the side's first entry,
// or count when it has none.
void HitListOrder(HitList* list, uint32_t* playerAt, uint32_t* enemyAt);
// After HitListOrder: removes every entry whose priority is within kHitListFirst..kEnemyHitEnd, the
// others kept in order; the first entries are forgotten.
void HitListEmpty(HitList* list);
