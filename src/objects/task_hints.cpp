#include "objects/task_hints.h"

namespace {
// Counts the priorities changed in place, which can leave the object list out of order.
uint32_t priorityEdits = 0;
}  // namespace

void NoteObjectPriorityEdit() {
    ++priorityEdits;
}

TaskNode* ObjectWalkHint::Start(uint32_t priority) const {
    if (edits == priorityEdits && HintLinked(last) && last->priority <= priority) return last;
    return TaskHead(&ObjectTasks);
}

void ObjectWalkHint::Placed(TaskNode* node) {
    last = node;
    edits = priorityEdits;
}
