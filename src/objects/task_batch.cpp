#include "objects/task_batch.h"

#include "base/radix_sort.h"

namespace {

// Stable by priority. 11-bit digits: the hit list's keys differ in few bits, and a long list
// pays once for the wider counts.
TaskBatch::Pending* SortByPriority(TaskBatch* b) {
    // A few entries (the usual frame outside the busiest scenes) would pay more for clearing and
    // scanning the 2048-count digit tables than for being moved into place one by one.
    constexpr uint32_t kSmallBatch = 48;
    if (b->count <= kSmallBatch) {
        TaskBatch::Pending* p = b->pending;
        for (uint32_t i = 1; i < b->count; ++i) {
            const TaskBatch::Pending v = p[i];
            uint32_t j = i;
            for (; j > 0 && p[j - 1].priority > v.priority; --j) p[j] = p[j - 1];
            p[j] = v;
        }
        return p;
    }
    return RadixSortBy<11>(b->pending, b->scratch, b->count, [](const TaskBatch::Pending& p) { return p.priority; });
}

}  // namespace

TaskNode* AddTaskLater(TaskProc callback, uint32_t priority, TaskList* list, TaskNode* owner, void* data,
                       const char* label) {
    TaskBatch* b = list->batch;
    // The batch links without telling an order index.
    if (b == nullptr || list->order)
        return AddTask(callback, priority, TaskHead(list), list, owner, data, label);
    TaskNode* node = TakeTaskNode(list);
    if (node == nullptr) return nullptr;
    node->callback = callback;
    node->priority = priority;
    node->owner = owner;
    node->data = data;
    // Every pending node came from the free ring, so the batch cannot hold more than the pool.
    b->pending[b->count++] = {priority, static_cast<uint32_t>(node - list->pool)};
    return node;
}

void LinkBatch(TaskList* list) {
    TaskBatch* b = list->batch;
    if (b == nullptr || b->count == 0) return;
    const TaskBatch::Pending* sorted = SortByPriority(b);
    TaskNode* at = TaskHead(list);
    for (uint32_t i = 0; i < b->count; ++i) {
        TaskNode* node = &list->pool[sorted[i].node];
        // Later batch nodes never go before an earlier one, so the walk goes on from where it was.
        while (at->next && at->priority <= sorted[i].priority) at = at->next;
        node->prev = at->prev;
        node->next = at;
        at->prev->next = node;
        at->prev = node;
    }
    b->count = 0;
}
