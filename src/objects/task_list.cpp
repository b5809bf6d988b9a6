// Task lists over fixed pools: a sorted doubly linked list between two sentinels and a
// first-in-first-out ring of free nodes. Constant-time add (apart from the priority walk) and
// remove; nothing is ever allocated.
#include "objects/task_list.h"

#include <cstring>

TaskNode ObjectTaskPool[kTaskPoolSize];
TaskNode DrawTaskPool[kTaskPoolSize];
TaskNode HitTaskPool[kTaskPoolSize];
TaskList ObjectTasks;
TaskList DrawTasks;
TaskList HitTasks;

namespace {

void SentinelProc(TaskNode*) {}

uint32_t NextRingIndex(uint32_t i) {
    return i + 1 == kTaskPoolSize ? 0 : i + 1;
}

}  // namespace

void InitTaskList(TaskNode* pool, TaskList* list) {
    list->pool = pool;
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

TaskNode* AddTask(TaskProc callback, uint32_t priority, TaskNode* start, TaskList* list, TaskNode* owner,
                  void* data, const char*) {
    if (list->takeIndex == list->giveIndex) return nullptr;
    TaskNode* node = list->freeRing[list->takeIndex];
    list->freeRing[list->takeIndex] = nullptr;
    list->takeIndex = NextRingIndex(list->takeIndex);

    node->callback = callback;
    node->priority = priority;
    node->owner = owner;
    node->data = data;

    // The tail's 0xFFFFFFFF stops the walk for every priority callers use.
    TaskNode* at = start;
    while (at->next && at->priority <= priority) at = at->next;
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
    node->prev->next = node->next;
    node->next->prev = node->prev;
    list->freeRing[list->giveIndex] = node;
    list->giveIndex = NextRingIndex(list->giveIndex);
    return 1;
}

int RemoveTasksInRange(TaskNode* start, TaskList* list, uint32_t low, uint32_t high) {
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
