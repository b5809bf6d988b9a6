#include "objects/task_batch.h"

#include <algorithm>
#include <cstring>

TaskBatch HitTaskBatch;

namespace {

// Stable by priority: counting passes over 11-bit digits of the priority less the least one, each
// skipped when every key has the same digit there (the hit list's keys differ in few bits).
TaskBatch::Pending* SortByPriority(TaskBatch* b) {
    constexpr int kDigitBits = 11, kDigits = 1 << kDigitBits, kPasses = 3;
    const uint32_t n = b->count;
    uint32_t least = b->pending[0].priority;
    for (uint32_t i = 1; i < n; ++i) least = std::min(least, b->pending[i].priority);
    auto digit = [least](const TaskBatch::Pending& p, int pass) {
        return ((p.priority - least) >> (pass * kDigitBits)) & (kDigits - 1);
    };
    static uint32_t counts[kPasses][kDigits];
    std::memset(counts, 0, sizeof counts);
    for (uint32_t i = 0; i < n; ++i)
        for (int pass = 0; pass < kPasses; ++pass) ++counts[pass][digit(b->pending[i], pass)];
    TaskBatch::Pending* from = b->pending;
    TaskBatch::Pending* to = b->scratch;
    for (int pass = 0; pass < kPasses; ++pass) {
        uint32_t* c = counts[pass];
        if (c[digit(from[0], pass)] == n) continue;
        uint32_t at = 0;
        for (int v = 0; v < kDigits; ++v) {
            const uint32_t k = c[v];
            c[v] = at;
            at += k;
        }
        for (uint32_t i = 0; i < n; ++i) to[c[digit(from[i], pass)]++] = from[i];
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
