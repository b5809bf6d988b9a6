// An order index for a task list whose priorities may be changed in place. AddTask inserts before
// the first node, from its start node on, whose priority is greater than the new one; once a
// priority has been changed in place the list is no longer sorted, so no search by priority can find
// that node. This index keeps the list's nodes in a balanced tree in list order (a treap whose heap
// weights are a fixed mix of the node numbers, so nothing random is drawn), each tree node carrying
// the highest priority below it; the first node after any point with a priority above a number is
// then found in logarithmic time, whatever the order of the priorities. One entry per pool node,
// nothing allocated.
#pragma once
#include <cstdint>

#include "objects/task_list.h"

struct TaskOrder {
    static constexpr uint16_t kNone = 0xFFFF;
    struct Entry {
        uint32_t max;       // highest priority in this subtree
        uint32_t priority;  // the node's own, kept here so that searches stay in this array
        uint16_t left, right, parent;
        uint8_t linked;
        uint8_t spare;
    };
    Entry entry[kTaskPoolSize];
    uint16_t root;
};
static_assert(kTaskPoolSize < TaskOrder::kNone, "node numbers fit the tree's links");

// Head (node 0) first and tail (node 1) last, nothing else linked.
void OrderReset(TaskOrder* t);
inline bool OrderLinked(const TaskOrder* t, uint32_t n) {
    return n < kTaskPoolSize && t->entry[n].linked != 0;
}
// Node n, not linked, goes right before the linked node at.
void OrderInsertBefore(TaskOrder* t, uint16_t n, uint32_t priority, uint16_t at);
void OrderRemove(TaskOrder* t, uint16_t n);
void OrderSetPriority(TaskOrder* t, uint16_t n, uint32_t priority);
// The first linked node from start (itself included) on in list order whose priority is above p,
// or kNone.
uint16_t OrderFirstAbove(const TaskOrder* t, uint16_t start, uint32_t p);

// The object list's index, attached by the stage set-up.
extern TaskOrder ObjectTaskOrder;
