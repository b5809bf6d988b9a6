#include "objects/task_batch.h"

#include <cstring>

TaskBatch HitTaskBatch;

namespace {

// Stable by priority: four byte-wide counting passes, each skipped when every key has the same byte
// there (the hit list's priorities share their top bytes).
TaskBatch::Pending* SortByPriority(TaskBatch* b) {
    const uint32_t n = b->count;
    uint32_t counts[4][256];
    std::memset(counts, 0, sizeof counts);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t k = b->pending[i].priority;
        ++counts[0][k & 0xFF];
        ++counts[1][(k >> 8) & 0xFF];
        ++counts[2][(k >> 16) & 0xFF];
        ++counts[3][k >> 24];
    }
    TaskBatch::Pending* from = b->pending;
    TaskBatch::Pending* to = b->scratch;
    for (int pass = 0; pass < 4; ++pass) {
        uint32_t* c = counts[pass];
        const int shift = pass * 8;
        if (c[(from[0].priority >> shift) & 0xFF] == n) continue;
        uint32_t at = 0;
        for (int v = 0; v < 256; ++v) {
            const uint32_t k = c[v];
            c[v] = at;
            at += k;
        }
        for (uint32_t i = 0; i < n; ++i) to[c[(from[i].priority >> shift) & 0xFF]++] = from[i];
        TaskBatch::Pending* t = from;
        from = to;
        to = t;
    }
    return from;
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

void LinkPendingTasks(TaskList* list) {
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
