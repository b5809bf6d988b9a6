// Task lists over fixed pools: a sorted doubly linked list between two sentinels and a
// first-in-first-out ring of free nodes. Constant-time add (apart from finding the place: a walk,
// or a logarithmic search where the list has an order index) and remove; nothing is ever allocated.
#include "objects/task_list.h"

#include <cstring>

#include "objects/task_batch.h"
#include "objects/task_order.h"

TaskNode ObjectTaskPool[kTaskPoolSize];
TaskList ObjectTasks;

namespace {

void SentinelProc(TaskNode*) {}

uint32_t NextRingIndex(uint32_t i) {
    return i + 1 == kTaskPoolSize ? 0 : i + 1;
}

// The node's number in the list's pool, or kTaskPoolSize for a node of no pool of this list.
uint32_t NodeNumber(const TaskList* list, const TaskNode* node) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(node);
    const uintptr_t base = reinterpret_cast<uintptr_t>(list->pool);
    if (at < base || at >= base + sizeof(TaskNode) * kTaskPoolSize || (at - base) % sizeof(TaskNode) != 0)
        return kTaskPoolSize;
    return static_cast<uint32_t>((at - base) / sizeof(TaskNode));
}

// The documented walk: before the first node from start on whose priority is greater.
TaskNode* WalkFrom(TaskNode* start, uint32_t priority) {
    // The tail's 0xFFFFFFFF stops the walk for every priority callers use.
    TaskNode* at = start;
    while (at->next && at->priority <= priority) at = at->next;
    return at;
}

}  // namespace

void InitTaskList(TaskNode* pool, TaskList* list, TaskOrder* order, TaskBatch* batch) {
    list->pool = pool;
    list->order = order;
    if (order) OrderReset(order);
    list->batch = batch;
    if (batch) batch->count = 0;
    for (uint32_t i = 0; i < kTaskPoolSize; ++i) list->freeRing[i] = &pool[i];
    list->freeRing[0] = nullptr;
    list->freeRing[1] = nullptr;
    list->takeIndex = 2;
    list->giveIndex = 0;

    TaskNode* head = &pool[0];
    TaskNode* tail = &pool[1];
    head->callback = SentinelProc;
    head->prev = nullptr;
    head->next = tail;
    head->priority = 0;
    std::strcpy(head->name, "HEAD");
    tail->callback = SentinelProc;
    tail->prev = head;
    tail->next = nullptr;
    tail->priority = 0xFFFFFFFFu;
    std::strcpy(tail->name, "TAIL");
}

TaskNode* TakeTaskNode(TaskList* list) {
    if (list->takeIndex == list->giveIndex) return nullptr;
    TaskNode* node = list->freeRing[list->takeIndex];
    list->freeRing[list->takeIndex] = nullptr;
    list->takeIndex = NextRingIndex(list->takeIndex);
    return node;
}

TaskNode* AddTask(TaskProc callback, uint32_t priority, TaskNode* start, TaskList* list, TaskNode* owner,
                  void* data, const char*) {
    TaskNode* node = TakeTaskNode(list);
    if (node == nullptr) return nullptr;
    LinkPendingTasks(list);

    node->callback = callback;
    node->priority = priority;
    node->owner = owner;
    node->data = data;

    TaskNode* at;
    TaskOrder* order = list->order;
    const uint32_t from = order ? NodeNumber(list, start) : kTaskPoolSize;
    if (order && OrderLinked(order, from)) {
        const uint16_t found = OrderFirstAbove(order, static_cast<uint16_t>(from), priority);
        at = found == TaskOrder::kNone ? TaskTail(list) : &list->pool[found];
    } else {
        at = WalkFrom(start, priority);
    }
    if (order) {
        const uint32_t before = NodeNumber(list, at);
        if (OrderLinked(order, before))
            OrderInsertBefore(order, static_cast<uint16_t>(node - list->pool), priority,
                              static_cast<uint16_t>(before));
        else
            list->order = nullptr;  // a start outside the list led the walk off it
    }
    node->prev = at->prev;
    node->next = at;
    at->prev->next = node;
    at->prev = node;
    return node;
}

void RunTasks(TaskNode* start) {
    for (TaskNode* node = start; node;) {
        if (node->skip) {
            --node->skip;
        } else if (node->callback) {
            node->callback(node);
        }
        node = node->next;
    }
}

int RemoveTask(TaskNode* node, TaskList* list) {
    LinkPendingTasks(list);
    if (TaskOrder* order = list->order) {
        const uint32_t n = NodeNumber(list, node);
        if (OrderLinked(order, n) && n > 1)
            OrderRemove(order, static_cast<uint16_t>(n));
        else
            list->order = nullptr;  // a node removed twice, or of another list
    }
    node->prev->next = node->next;
    node->next->prev = node->prev;
    list->freeRing[list->giveIndex] = node;
    list->giveIndex = NextRingIndex(list->giveIndex);
    return 1;
}

int RemoveTasksInRange(TaskNode* start, TaskList* list, uint32_t low, uint32_t high) {
    LinkPendingTasks(list);
    TaskNode* tail = TaskTail(list);
    TaskNode* node = start;
    while (node != tail) {
        TaskNode* next = node->next;
        if (node->priority >= low && node->priority <= high) RemoveTask(node, list);
        node = next;
    }
    return 1;
}

TaskNode* SetTaskCallback(TaskNode* node, TaskProc callback) {
    node->callback = callback;
    return node;
}

void SetTaskPriority(TaskNode* node, TaskList* list, uint32_t priority) {
    node->priority = priority;
    if (TaskOrder* order = list->order) {
        const uint32_t n = NodeNumber(list, node);
        // An unlinked node's number is never compared.
        if (OrderLinked(order, n)) OrderSetPriority(order, static_cast<uint16_t>(n), priority);
    }
}
