/*
 * Mirrors a task list as a binary tree: reading the tree in order gives the list order, and each
 * parent outweighs its children by Weight, which keeps the depth small. Each entry also carries
 * the highest priority in its subtree, so OrderFirstAbove can pass over whole subtrees that hold
 * nothing above the wanted number. Inserting and removing reshape the tree by rotations and then
 * repair those maxima upward. AddTask, RemoveTask and SetTaskPriority must report each change
 * here, or the tree and the links part ways.
 */
#include "objects/task_order.h"

#include <cstring>

TaskOrder ObjectTaskOrder;

namespace {

constexpr uint16_t kNone = TaskOrder::kNone;

// Heap weights: a fixed, well-mixed function of the node number (distinct for distinct numbers),
// so the tree's shape does not follow the order in which nodes are handed out.
inline uint32_t Weight(uint32_t n) {
    // Every step can be undone modulo 2^32 (an addition, xors with a right shift, odd
    // multipliers), so two nodes never tie in weight.
    uint32_t h = n + 0x9E3779B9u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// Trusts the children's max, so callers work from the bottom up.
inline void Recompute(TaskOrder* t, uint16_t n) {
    TaskOrder::Entry& e = t->entry[n];
    uint32_t m = e.priority;
    if (e.left != kNone && t->entry[e.left].max > m) m = t->entry[e.left].max;
    if (e.right != kNone && t->entry[e.right].max > m) m = t->entry[e.right].max;
    e.max = m;
}

// x takes its parent's place; the in-order sequence is unchanged.
void RotateUp(TaskOrder* t, uint16_t x) {
    TaskOrder::Entry* e = t->entry;
    const uint16_t p = e[x].parent;
    const uint16_t g = e[p].parent;
    if (e[p].left == x) {
        e[p].left = e[x].right;
        if (e[x].right != kNone) e[e[x].right].parent = p;
        e[x].right = p;
    } else {
        e[p].right = e[x].left;
        if (e[x].left != kNone) e[e[x].left].parent = p;
        e[x].left = p;
    }
    e[p].parent = x;
    e[x].parent = g;
    if (g == kNone)
        t->root = x;
    else if (e[g].left == p)
        e[g].left = x;
    else
        e[g].right = x;
    // p now hangs below x, so its max has to be settled before x's is taken from it.
    Recompute(t, p);
    Recompute(t, x);
}

// From n up, until a subtree's highest priority comes out as it was.
void RecomputeUp(TaskOrder* t, uint16_t n) {
    // Ancestors see this subtree only through its max; once that is unchanged, nothing higher can
    // change.
    for (uint16_t a = n; a != kNone; a = t->entry[a].parent) {
        const uint32_t before = t->entry[a].max;
        Recompute(t, a);
        if (t->entry[a].max == before) break;
    }
}

// Needs a subtree whose max is above p; the left side is tried first because it comes earlier in
// the list.
uint16_t LeftmostAbove(const TaskOrder* t, uint16_t n, uint32_t p) {
    const TaskOrder::Entry* e = t->entry;
    for (;;) {
        const uint16_t l = e[n].left;
        if (l != kNone && e[l].max > p)
            n = l;
        else if (e[n].priority > p)
            return n;
        else
            n = e[n].right;  // its max is above p, or this subtree's would not be
    }
}

}  // namespace

void OrderReset(TaskOrder* t) {
    std::memset(static_cast<void*>(t->entry), 0, sizeof t->entry);
    TaskOrder::Entry& head = t->entry[0];
    TaskOrder::Entry& tail = t->entry[1];
    head = {0, 0, kNone, kNone, kNone, 1, 0};
    tail = {0xFFFFFFFFu, 0xFFFFFFFFu, kNone, kNone, kNone, 1, 0};
    // The head precedes the tail, so it is either the tail's left child or the tail is its right
    // child.
    if (Weight(1) > Weight(0)) {
        t->root = 1;
        tail.left = 0;
        head.parent = 1;
    } else {
        t->root = 0;
        head.right = 1;
        tail.parent = 0;
        head.max = 0xFFFFFFFFu;
    }
}

void OrderInsertBefore(TaskOrder* t, uint16_t n, uint32_t priority, uint16_t at) {
    TaskOrder::Entry* e = t->entry;
    e[n] = {priority, priority, kNone, kNone, kNone, 1, 0};
    uint16_t parent = at;
    // The place just before at is its empty left link, or else the right end of its left subtree.
    if (e[at].left == kNone) {
        e[at].left = n;
    } else {
        parent = e[at].left;
        while (e[parent].right != kNone) parent = e[parent].right;
        e[parent].right = n;
    }
    e[n].parent = parent;
    for (uint16_t a = parent; a != kNone && e[a].max < priority; a = e[a].parent) e[a].max = priority;
    const uint32_t w = Weight(n);
    while (e[n].parent != kNone && w > Weight(e[n].parent)) RotateUp(t, n);
}

void OrderRemove(TaskOrder* t, uint16_t n) {
    TaskOrder::Entry* e = t->entry;
    // Lifting the heavier child keeps it above its sibling while n sinks until one child at most
    // remains.
    while (e[n].left != kNone && e[n].right != kNone)
        RotateUp(t, Weight(e[n].left) > Weight(e[n].right) ? e[n].left : e[n].right);
    const uint16_t child = e[n].left != kNone ? e[n].left : e[n].right;
    const uint16_t parent = e[n].parent;
    if (child != kNone) e[child].parent = parent;
    if (parent == kNone)
        t->root = child;
    else if (e[parent].left == n)
        e[parent].left = child;
    else
        e[parent].right = child;
    e[n].linked = 0;
    e[n].left = e[n].right = e[n].parent = kNone;
    // Rotations on the way down still counted n in the maxima, so they are refreshed from its old
    // parent.
    if (parent != kNone) RecomputeUp(t, parent);
}

void OrderSetPriority(TaskOrder* t, uint16_t n, uint32_t priority) {
    t->entry[n].priority = priority;
    RecomputeUp(t, n);
}

uint16_t OrderFirstAbove(const TaskOrder* t, uint16_t start, uint32_t p) {
    const TaskOrder::Entry* e = t->entry;
    if (e[start].priority > p) return start;
    uint16_t x = start;
    for (;;) {
        // What follows x is its right subtree, then the first ancestor reached from a left link.
        // With priorities 10, 50, 20 in list order, starting at the 10 with p = 15 gives the 50.
        const uint16_t r = e[x].right;
        if (r != kNone && e[r].max > p) return LeftmostAbove(t, r, p);
        // Up to the first ancestor that follows x in list order.
        for (;;) {
            const uint16_t up = e[x].parent;
            if (up == kNone) return kNone;
            const bool fromLeft = e[up].left == x;
            x = up;
            if (fromLeft) break;
        }
        if (e[x].priority > p) return x;
    }
}
