// Object records and their command lists. The lists never allocate: each record owns 256 links
// (head, tail and 254 to hand out) and a ring that a reset rewinds. Routine bounds come from the
// script image and are checked here, so a broken script can at worst leave a list short.
#include "objects/object_record.h"

#include <cstring>

ObjRec ObjRecs[kObjRecCount];
CmdList CmdLists[kObjRecCount];
CmdRing CmdRings[kObjRecCount];

namespace {

// Stands in for the list of a record that was never prepared: its ring stays empty, so the list
// holds nothing but its head and tail.
CmdList Unprepared;
CmdRing UnpreparedRing;

bool Prepared(const ObjRec* obj) {
    return obj->cmdPool != nullptr && obj->cmdFree != nullptr;
}

}  // namespace

CmdRing* CmdRingOf(ObjRec* obj) {
    return Prepared(obj) ? obj->cmdFree : &UnpreparedRing;
}

void InitCmdRing(CmdLink* links, CmdRing* ring) {
    ring->pool = links;
    for (int i = 0; i < kCmdLinkCount; ++i) ring->entry[i] = static_cast<uint8_t>(i);
}

CmdLink* ResetCmdList(CmdLink* head, CmdRing* ring) {
    CmdLink* tail = head + 1;
    ring->entry[0] = 0;
    ring->entry[1] = 0;
    ring->cmdTake = 2;
    ring->cmdGive = 0;
    head->position = 0;
    head->command = nullptr;
    head->next = tail;
    head->prev = nullptr;
    tail->position = 255;
    tail->command = nullptr;
    tail->next = nullptr;
    tail->prev = head;
    return head;
}

CmdLink* InsertCmd(CmdLink* after, const ScriptCommand* command, CmdRing* ring) {
    if (ring->cmdTake == ring->cmdGive) return nullptr;
    // A record that was never prepared has an empty ring; treat it as full.
    const uint8_t n = ring->entry[ring->cmdTake & 0xFF];
    if (n == 0 || ring->pool == nullptr) return nullptr;
    CmdLink* link = ring->pool + n;
    ring->cmdTake = (ring->cmdTake + 1) & 0xFF;
    link->position = after->position + 1;
    link->command = command;
    link->prev = after;
    link->next = after->next;
    if (after->next) after->next->prev = link;
    after->next = link;
    return link;
}

// Inserts commands [first, end) after `after`, each after the previous; stops at the first index
// outside the command table or when the list is full. Returns the last link inserted.
static CmdLink* InsertRun(ObjRec* obj, CmdLink* after, int64_t first, int64_t end) {
    const ScriptImage* img = obj->script;
    if (img == nullptr) return after;
    for (int64_t i = first; i < end; ++i) {
        if (i < 0 || i >= kCommandCount) break;
        CmdLink* link = InsertCmd(after, &img->commands[i], CmdRingOf(obj));
        if (link == nullptr) break;
        after = link;
    }
    return after;
}

void LoadRoutine(ObjRec* obj, int32_t n) {
    CmdLink* head = ResetCmdList(Prepared(obj) ? obj->cmdPool : Unprepared.pool, CmdRingOf(obj));
    obj->wait = 0;
    if (obj->script != nullptr && obj->routine >= 0 && obj->routine < kRoutineCount) {
        int32_t a = RoutineStart(obj->script, obj->routine);
        int32_t b = RoutineStart(obj->script, obj->routine + 1);
        InsertRun(obj, head, a, b);
    }
    // Never step onto the tail: a position past the end leaves the cursor on the last command,
    // so the routine reads as used up at the next advance.
    CmdLink* cursor = head;
    for (int32_t i = 0; i < n && cursor->next != nullptr && cursor->next->next != nullptr; ++i)
        cursor = cursor->next;
    obj->cmdCursor = cursor;
}

void InsertRoutine(ObjRec* obj, int32_t r, int32_t s) {
    if (s == 0) s = 1;
    if (obj->script == nullptr || obj->cmdCursor == nullptr || r < 0 || r >= kRoutineCount) return;
    int32_t a = RoutineStart(obj->script, r);
    int32_t b = RoutineStart(obj->script, r + 1);
    if (obj->cmdCursor->next == nullptr) return;  // never insert behind the tail
    InsertRun(obj, obj->cmdCursor, int64_t{a} + s, b);
}

// The command links are left as they are: no link is read before InsertCmd or ResetCmdList has
// written every field of it, and the list is rebuilt by LoadRoutine before any use.
void ResetObjRec(ObjRec* obj) {
    CmdLink* pool = obj->cmdPool;
    CmdRing* ring = obj->cmdFree;
    std::memset(static_cast<void*>(obj), 0, sizeof *obj);
    obj->cmdPool = pool;
    obj->cmdFree = ring;
}

void ClearObjRecs() {
    std::memset(static_cast<void*>(ObjRecs), 0, sizeof ObjRecs);
    // Links are only ever taken from a ring, never given back, and ResetCmdList rewrites only entries 0
    // and 1 (which a reset ring never reads again): entries 2..255 keep what InitCmdRing put there, so
    // the rings are written whole once a run rather than at every stage set-up.
    static bool ringsMade = false;
    for (int i = 0; i < kObjRecCount; ++i) {
        CmdRing& ring = CmdRings[i];
        ObjRecs[i].cmdPool = CmdLists[i].pool;
        ObjRecs[i].cmdFree = &ring;
        if (!ringsMade) InitCmdRing(CmdLists[i].pool, &ring);
        ring.cmdTake = 0;
        ring.cmdGive = 0;
    }
    ringsMade = true;
}
