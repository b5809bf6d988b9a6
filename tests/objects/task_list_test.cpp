// Task list: insertion order, the run's handling of skips and self-removal, free-node reuse order,
// pool exhaustion and range removal on a hit list.
#include "objects/task_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives one task list over a fixed node pool and checks its order, its runs and its free ring.
// Add links a node that carries a text tag, RunTasks calls the callbacks, and these append the
// tags to Ran, which the tests compare with the expected order. Pool, List and Ran are shared by
// the tests, so each one calls Reset before anything else.
TaskNode Pool[kTaskPoolSize];
TaskList List;
std::vector<std::string> Ran;

// The pool must be zeroed as well as initialised: AddTask keeps a node's old skip count, so one
// left by an earlier test would silently hold back a task here.
void Reset() {
    std::memset(Pool, 0, sizeof Pool);
    InitTaskList(Pool, &List);
    Ran.clear();
}

void Record(TaskNode* node) {
    Ran.push_back(static_cast<const char*>(node->data));
}

// Records first, while the node is still linked, then removes it in the middle of the run that is
// visiting it.
void RemoveSelf(TaskNode* node) {
    Record(node);
    RemoveTask(node, &List);
}

// The search for a place starts at the head, so priority and add order alone decide the position.
// The tag travels as the node's data and is only read, which is why the const can be cast away.
// Returns null when the pool is used up.
TaskNode* Add(TaskProc proc, uint32_t priority, const char* tag) {
    return AddTask(proc, priority, TaskHead(&List), &List, nullptr, const_cast<char*>(tag), "test");
}

// Both sentinels are included, so an empty list gives two entries, 0 and 0xFFFFFFFF.
std::vector<uint32_t> Priorities() {
    std::vector<uint32_t> out;
    for (TaskNode* n = TaskHead(&List); n; n = n->next) out.push_back(n->priority);
    return out;
}

TEST(TaskList, EmptyListRunsOnlySentinels) {
    Reset();
    EXPECT_STREQ(TaskHead(&List)->name, "HEAD");
    EXPECT_STREQ(TaskTail(&List)->name, "TAIL");
    EXPECT_EQ(TaskHead(&List)->next, TaskTail(&List));
    RunTasks(TaskHead(&List));  // sentinel callbacks must be callable
    EXPECT_EQ(Priorities(), (std::vector<uint32_t>{0, 0xFFFFFFFFu}));
}

TEST(TaskList, OrdersByUnsignedPriorityAndEqualPrioritiesInAddOrder) {
    Reset();
    Add(Record, 0x80000000u, "draw");  // would sort first if compared signed
    Add(Record, 0x20000000u, "a");
    Add(Record, 0x20000000u, "b");
    Add(Record, 0, "zero");
    Add(Record, 0x20000000u, "c");
    Add(Record, 0x10000000u, "input");
    RunTasks(TaskHead(&List));
    EXPECT_EQ(Ran, (std::vector<std::string>{"zero", "input", "a", "b", "c", "draw"}));
}

TEST(TaskList, SelfRemovalContinuesWithFollowerAndNodeIsFreed) {
    Reset();
    Add(Record, 1, "first");
    TaskNode* gone = Add(RemoveSelf, 2, "self");
    Add(Record, 3, "after");
    RunTasks(TaskHead(&List));
    EXPECT_EQ(Ran, (std::vector<std::string>{"first", "self", "after"}));
    Ran.clear();
    RunTasks(TaskHead(&List));
    EXPECT_EQ(Ran, (std::vector<std::string>{"first", "after"}));
    // giveIndex is the slot for the next returned node, so the last one returned sits just before
    // it. Adding the pool size first keeps the result in range when giveIndex is 0.
    EXPECT_EQ(List.freeRing[(List.giveIndex + kTaskPoolSize - 1) % kTaskPoolSize], gone);
}

TEST(TaskList, SkipIsCountedDownInsteadOfRunning) {
    Reset();
    Add(Record, 5, "t")->skip = 2;
    // The first two runs lower skip from 2 to 1 to 0 without a call; only the third calls the
    // task.
    for (int i = 0; i < 3; ++i) RunTasks(TaskHead(&List));
    EXPECT_EQ(Ran, (std::vector<std::string>{"t"}));
}

// Doubles as the guard that lets a parent add one child only, so it must be cleared before each
// case.
TaskNode* Spawned;
void SpawnHigher(TaskNode* node) {
    Record(node);
    if (!Spawned) Spawned = Add(Record, node->priority + 1, "child");
}
// With the parent at 100 the child goes in at 99, behind the point the run has reached, and waits
// for the next run.
void SpawnLower(TaskNode* node) {
    Record(node);
    if (!Spawned) Spawned = Add(Record, node->priority - 1, "child");
}
void SpawnSkipped(TaskNode* node) {
    Record(node);
    if (!Spawned) {
        Spawned = Add(Record, node->priority + 1, "child");
        // The child sits at 101, ahead of the run. The direct call records it once, and its list
        // visit then only uses up the skip; without that, child would appear twice in the first
        // run.
        Spawned->callback(Spawned);  // creators that run the child at once skip its list visit
        Spawned->skip = 1;
    }
}

TEST(TaskList, TasksAddedDuringRunFollowPriority) {
    struct Case {
        TaskProc parent;
        std::vector<std::string> firstRun;
    } cases[] = {
        {SpawnHigher, {"parent", "child"}},
        {SpawnLower, {"parent"}},
        {SpawnSkipped, {"parent", "child"}},
    };
    for (const Case& c : cases) {
        Reset();
        Spawned = nullptr;
        Add(c.parent, 100, "parent");
        RunTasks(TaskHead(&List));
        EXPECT_EQ(Ran, c.firstRun);
        Ran.clear();
        RunTasks(TaskHead(&List));
        EXPECT_EQ(Ran.size(), 2u);  // both run in the next frame
    }
}

TEST(TaskList, FreeNodesAreReusedFirstInFirstOut) {
    Reset();
    TaskNode* a = Add(Record, 1, "a");
    TaskNode* b = Add(Record, 1, "b");
    RemoveTask(a, &List);
    RemoveTask(b, &List);
    // Every never-used node comes out before the two returned ones, in the order returned.
    for (uint32_t i = 0; i < kTaskUsable - 2; ++i) {
        TaskNode* n = Add(Record, 1, "x");
        ASSERT_NE(n, nullptr);
        EXPECT_NE(n, a);
        EXPECT_NE(n, b);
    }
    EXPECT_EQ(Add(Record, 1, "x"), a);
    EXPECT_EQ(Add(Record, 1, "x"), b);
    EXPECT_EQ(Add(Record, 1, "x"), nullptr);
}

TEST(TaskList, PoolHolds5998TasksThenRefusesWithoutChange) {
    Reset();
    TaskNode* last = nullptr;
    for (uint32_t i = 0; i < kTaskUsable; ++i) {
        last = Add(Record, i + 1, "x");
        ASSERT_NE(last, nullptr) << i;
    }
    // A refused add must leave the ring where it was, or later adds would take nodes out of step
    // with those returned.
    uint32_t take = List.takeIndex;
    EXPECT_EQ(Add(Record, 7, "x"), nullptr);
    EXPECT_EQ(List.takeIndex, take);
    // The usable nodes plus the two sentinels make up the whole pool.
    EXPECT_EQ(Priorities().size(), kTaskPoolSize);
    RemoveTask(last, &List);
    // The node just returned is the only free one, so it must come back whatever priority it had
    // before.
    EXPECT_EQ(Add(Record, 7, "x"), last);
    EXPECT_EQ(Add(Record, 7, "x"), nullptr);
}

TEST(TaskList, RangeRemovalEmptiesHitListAndKeepsSentinelsAndOthers) {
    Reset();
    Add(nullptr, 0x15000000u, "p");
    Add(nullptr, 0x25000000u - 12000, "e");
    Add(nullptr, 0x25000000u + 3000, "e");  // an object below the centre line
    Add(nullptr, 0x15000000u, "p");
    Add(nullptr, 0x30000001u, "keep");
    Add(nullptr, 0x0FFFFFFFu, "keep");
    // The nearest kept entries lie one below the lower bound and one above the upper bound. The
    // callbacks are null because this list is never run.
    RemoveTasksInRange(TaskHead(&List), &List, 0x10000000u, 0x30000000u);
    EXPECT_EQ(Priorities(), (std::vector<uint32_t>{0, 0x0FFFFFFFu, 0x30000001u, 0xFFFFFFFFu}));
    // The removed four are free again.
    for (int i = 0; i < 4; ++i) EXPECT_NE(Add(nullptr, 9, "x"), nullptr);
}

TEST(TaskList, AddLeavesSkipDrawableAndObjAlone) {
    Reset();
    TaskNode* n = Add(Record, 1, "x");
    n->skip = 3;
    n->drawable = 1;
    // Any recognisable pointer will do, since obj is only compared and never followed.
    n->obj = reinterpret_cast<ObjRec*>(n);
    RemoveTask(n, &List);
    // Nodes never used before are handed out ahead of the returned one, so this many adds are
    // needed before n comes round again.
    for (uint32_t i = 0; i < kTaskUsable - 1; ++i) Add(Record, 1, "x");
    TaskNode* again = Add(Record, 2, "x");
    ASSERT_EQ(again, n);
    EXPECT_EQ(again->skip, 3u);
    EXPECT_EQ(again->drawable, 1);
    EXPECT_EQ(again->obj, reinterpret_cast<ObjRec*>(n));
}

}  // namespace
