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

// Called whenever an object's priority is changed in place, which can leave the object list out of
// order for a walk that starts at an earlier insertion.
void NoteObjectPriorityEdit();

// A run of insertions into the object list, each where a walk from the head puts it (before the
// first node of higher priority), may start each walk at the previous insertion: every node before
// a node so placed has a priority no higher than it, as long as that node is still linked and no
// object priority was changed in place since (the Settings command does that when an object changes
// sides, and counts it with NoteObjectPriorityEdit).
// Without this, filling the list in one frame walked the whole list once per new node.
struct ObjectWalkHint {
    TaskNode* last = nullptr;
    uint32_t edits = 0;
    // The previous insertion when starting there gives the same place, else the head.
    TaskNode* Start(uint32_t priority) const;
    // Right after the insertion, before anything runs on the new node.
    void Placed(TaskNode* node);
};
