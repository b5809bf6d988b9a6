// Task lists: everything that happens during play is a node in a doubly linked list kept in
// ascending order of a 32-bit priority, run once per frame. Each list owns a fixed pool of 6000
// nodes (two of them the head and tail sentinels) and a first-in-first-out ring of free nodes, so
// nothing is allocated while a stage runs. The game keeps its objects in one (the draw requests and hit
// entries, refilled every frame, are arrays of their own: draw_list.h, hit_list.h).
#pragma once
#include <cstdint>

struct ObjRec;
struct TaskNode;
struct TaskOrder;
struct TaskBatch;

using TaskProc = void (*)(TaskNode*);

constexpr uint32_t kTaskPoolSize = 6000;
constexpr uint32_t kTaskUsable = kTaskPoolSize - 2;

struct TaskNode {
    char name[20];  // only the sentinels carry one: "HEAD" and "TAIL"
    TaskProc callback;
    uint32_t priority;
    uint32_t skip;  // while nonzero the run counts it down instead of calling back
    void* data;
    TaskNode* prev;
    TaskNode* next;
    TaskNode* owner;
    int32_t drawable;
    ObjRec* obj;
};

struct TaskList {
    TaskNode* pool;  // kTaskPoolSize nodes; node 0 is the head, node 1 the tail
    TaskNode* freeRing[kTaskPoolSize];
    uint32_t takeIndex;
    uint32_t giveIndex;
    // When set, finds AddTask's place without walking (see task_order.h); dropped, and the walk
    // used, should the links ever stop agreeing with it.
    TaskOrder* order;
    // When set, AddTaskLater's nodes wait here to be linked at once (see task_batch.h).
    TaskBatch* batch;
};

// The object list and its pool, rebuilt by every stage set-up.
extern TaskNode ObjectTaskPool[kTaskPoolSize];
extern TaskList ObjectTasks;

inline TaskNode* TaskHead(TaskList* list) {
    return &list->pool[0];
}
inline TaskNode* TaskTail(TaskList* list) {
    return &list->pool[1];
}

// The pool must already be zero-filled. A list whose priorities may be changed in place (the object
// list) may be given an order index; a sorted list read at one point, a batch.
void InitTaskList(TaskNode* pool, TaskList* list, TaskOrder* order = nullptr, TaskBatch* batch = nullptr);
// Null when no node is free. Among equal priorities the newest runs last. The label only names the
// kind of task at the call site; it is not stored.
TaskNode* AddTask(TaskProc callback, uint32_t priority, TaskNode* start, TaskList* list, TaskNode* owner,
                  void* data, const char* label);
void RunTasks(TaskNode* start);
// The first step of AddTask: the next free node, taken from the ring, or null.
TaskNode* TakeTaskNode(TaskList* list);
int RemoveTask(TaskNode* node, TaskList* list);
// Removes every node after start (start included, the tail excepted) whose priority is in low..high.
int RemoveTasksInRange(TaskNode* start, TaskList* list, uint32_t low, uint32_t high);
TaskNode* SetTaskCallback(TaskNode* node, TaskProc callback);
// Changes a linked node's priority in place without moving it (the list may then be out of order,
// which only moves later insertions).
void SetTaskPriority(TaskNode* node, TaskList* list, uint32_t priority);
