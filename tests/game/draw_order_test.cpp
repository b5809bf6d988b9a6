// The insertion hints of the draw and hit lists must give exactly the order a walk from the head
// gives, through removals, reused nodes and a rebuilt list.
#include <vector>

#include "objects/task_hints.h"
#include "spawn_fixture.h"

using namespace objtest;

namespace {

std::vector<void*> Order(TaskList* list) {
    std::vector<void*> v;
    for (TaskNode* n = TaskHead(list)->next; n != TaskTail(list); n = n->next) v.push_back(n->data);
    return v;
}

TEST(DrawOrder, HintedInsertionMatchesHeadInsertion) {
    static TaskNode poolA[kTaskPoolSize], poolB[kTaskPoolSize];
    static TaskList a, b;
    static int tags[4000];
    TaskHints hints = {0x25000000u - (128u << 10), 10, {}};
    uint32_t seed = 99;
    auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int round = 0; round < 3; ++round) {
        std::memset(poolA, 0, sizeof poolA);
        std::memset(poolB, 0, sizeof poolB);
        InitTaskList(poolA, &a);
        InitTaskList(poolB, &b);
        for (int i = 0; i < 4000; ++i) {
            uint32_t r = rnd();
            // Player-side, enemy-side around the window, far outside it, and repeats.
            uint32_t p = r % 4 == 0 ? 0x15000000u
                                    : 0x25000000u - (r % 300000) + 150000 - (r % 7 == 0 ? 0x01000000u : 0);
            AddTask(nullptr, p, TaskHead(&a), &a, nullptr, &tags[i], "a");
            AddTaskHinted(hints, nullptr, p, &b, &tags[i], "b");
            if (r % 5 == 0) {  // remove a node in the middle of both lists
                TaskNode* x = TaskHead(&a);
                TaskNode* y = TaskHead(&b);
                for (uint32_t k = r % 50; k > 0 && x->next->next; --k) x = x->next, y = y->next;
                if (x != TaskHead(&a) && x != TaskTail(&a)) {
                    RemoveTask(x, &a);
                    RemoveTask(y, &b);
                }
            }
            if (i % 997 == 0) {
                RemoveTasksInRange(TaskHead(&a), &a, 0x10000000u, 0x30000000u);
                RemoveTasksInRange(TaskHead(&b), &b, 0x10000000u, 0x30000000u);
            }
        }
        ASSERT_EQ(Order(&a), Order(&b)) << "round " << round;
    }
}

}  // namespace
