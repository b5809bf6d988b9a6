// Insertion hints for the draw and hit lists. AddTask walks from its start node past every node of
// lower or equal priority; with thousands of draw requests or hit entries a frame, walking from the
// head each time costs a quadratic number of steps. These lists are only ever changed by AddTask
// and removals, so they stay sorted, and starting the walk at any linked node whose priority is at
// most the new one gives exactly the list a walk from the head gives. The hints remember such nodes
// per priority band and check that a remembered node is still linked before using it.
#pragma once
#include <cstdint>

#include "objects/task_list.h"

struct TaskHints {
    static constexpr int kSlots = 258;  // below the window, 256 bands, above the window
    uint32_t base;                      // first priority of band 0
    uint32_t shift;                     // band width 1 << shift
    TaskNode* hint[kSlots];             // per slot, the linked node of highest priority seen last
};

inline int HintSlot(const TaskHints& h, uint32_t priority) {
    if (priority < h.base) return 0;
    uint32_t band = (priority - h.base) >> h.shift;
    return band < 256 ? static_cast<int>(band) + 1 : TaskHints::kSlots - 1;
}

// Still in its list: a removed node keeps its links, but its neighbour no longer points back.
inline bool HintLinked(const TaskNode* n) {
    return n != nullptr && n->prev != nullptr && n->prev->next == n;
}

// A start node for AddTask: the best remembered linked node at or below `priority`, else the head.
inline TaskNode* HintedStart(const TaskHints& h, TaskList* list, uint32_t priority) {
    for (int k = HintSlot(h, priority); k >= 0; --k) {
        TaskNode* n = h.hint[k];
        if (HintLinked(n) && n->priority <= priority) return n;
    }
    return TaskHead(list);
}

inline void RememberHint(TaskHints& h, TaskNode* node) {
    TaskNode*& slot = h.hint[HintSlot(h, node->priority)];
    if (!HintLinked(slot) || slot->priority <= node->priority) slot = node;
}

// AddTask through the hints; same result as starting at the head.
inline TaskNode* AddTaskHinted(TaskHints& h, TaskProc callback, uint32_t priority, TaskList* list, void* data,
                               const char* label) {
    TaskNode* n = AddTask(callback, priority, HintedStart(h, list, priority), list, nullptr, data, label);
    if (n) RememberHint(h, n);
    return n;
}
