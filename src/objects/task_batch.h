// Deferred insertions for a list that stays sorted (no priority in it is ever changed in place) and
// is read only at one point of the frame: the hit list. Each AddTaskLater takes its node from the
// free ring at once, as AddTask would, so nodes are handed out in the same order; the nodes are
// linked together when the list is next read. In a sorted list a walk puts each new node after
// every node of lower or equal priority, so linking the batch sorted by priority, equal priorities
// in arrival order, merged after the nodes already there, gives exactly the list that adding them
// one by one gives; a radix sort makes that linear in the batch.
#pragma once
#include <cstdint>

#include "objects/task_list.h"

struct TaskBatch {
    struct Pending {
        uint32_t priority;
        uint32_t node;  // number in the list's pool
    };
    uint32_t count;
    Pending pending[kTaskPoolSize];
    Pending scratch[kTaskPoolSize];
};

// Takes a node and fills it as AddTask does, linking it later; null when no node is free. A list
// without a batch links it at once (AddTask from the head).
TaskNode* AddTaskLater(TaskProc callback, uint32_t priority, TaskList* list, TaskNode* owner, void* data,
                       const char* label);
// Links the pending nodes of a list that has some.
void LinkBatch(TaskList* list);
// Links the pending nodes; every reader of the list's links calls it first (the list's own
// operations do, thousands of times a frame, hence the quick test here).
inline void LinkPendingTasks(TaskList* list) {
    if (list->batch != nullptr && list->batch->count != 0) LinkBatch(list);
}
