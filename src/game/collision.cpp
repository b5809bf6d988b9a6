// The pass keeps the pair-by-pair rules exact and gets its speed from a snapshot of every entry's
// boxes taken when the pass starts: nothing moves during the pass (only life, routines and flashes
// change), so a pair whose outer bounds do not overlap cannot hold an overlapping box pair and is
// skipped, and the nearest-target search compares squared distances against the square of the best
// whole-pixel distance instead of taking a root per candidate.
#include "game/collision.h"

#include <algorithm>
#include <cmath>

#include "game/object_record.h"
#include "game/task_list.h"
#include "shell/game_status.h"

TaskNode* firstPlayerEntry = nullptr;
TaskNode* firstEnemyEntry = nullptr;

namespace {

constexpr uint32_t kPlayerSideEnd = 0x20000000;
constexpr uint32_t kEnemySideEnd = 0x30000000;

int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int16_t WrapAdd16(int16_t a, int32_t b) {
    return static_cast<int16_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Box i of an object as the overlap test uses it: left, left + width, top, top + height.
struct Span {
    int64_t l, r, t, b;
};

Span BoxSpan(const ObjRec* o, int i) {
    const HitBox& hb = o->look.box[i];
    int64_t l = o->x / 100 + static_cast<int64_t>(hb.left);
    int64_t t = o->y / 100 + static_cast<int64_t>(hb.top);
    return {l, l + (static_cast<int64_t>(hb.right) - hb.left), t,
            t + (static_cast<int64_t>(hb.bottom) - hb.top)};
}

bool Overlap(const Span& p, const Span& e) {
    return p.r > e.l && p.l < e.r && p.b > e.t && p.t < e.b;
}

// Squared distance, saturating: exact for every pair of int32 positions closer than 2^32 units.
uint64_t SquaredDistance(int64_t dx, int64_t dy) {
    uint64_t ax = static_cast<uint64_t>(dx < 0 ? -dx : dx), ay = static_cast<uint64_t>(dy < 0 ? -dy : dy);
    uint64_t s = ax * ax + ay * ay;
    return s < ax * ax ? UINT64_MAX : s;
}

// Integer part of the square root.
uint64_t WholeRoot(uint64_t sq) {
    uint64_t d = static_cast<uint64_t>(std::sqrt(static_cast<double>(sq)));
    while (d > 0 && (d > UINT32_MAX || d * d > sq)) --d;
    while (d < UINT32_MAX && (d + 1) * (d + 1) <= sq) ++d;
    return d;
}

struct EnemyEntry {
    ObjRec* obj;
    int64_t x, y;
    Span bounds;  // spans every box of a nonzero kind
    bool hasBox;
    bool targetable;
};

struct PlayerEntry {
    ObjRec* obj;
    Span bounds;
    bool hasBox;
};

EnemyEntry Enemies[kTaskPoolSize];
PlayerEntry Players[kTaskPoolSize];

Span Bounds(const ObjRec* o, bool* any) {
    Span u{INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN};
    *any = false;
    for (int i = 0; i < 5; ++i) {
        if (o->look.boxKind[i] == 0) continue;
        Span s = BoxSpan(o, i);
        *any = true;
        u.l = std::min(u.l, s.l);
        u.r = std::max(u.r, s.r);
        u.t = std::min(u.t, s.t);
        u.b = std::max(u.b, s.b);
    }
    return u;
}

// The enemy side is hurt by P's box i (an attack or beam box) on E's body box.
void HurtEnemy(ObjRec* p, int i, ObjRec* e) {
    RunHitReactions(p);
    if (e->intangible == 1) return;
    e->life = WrapSub(e->life, p->look.damage[i]);
    if (e->scoreValue != 0) GameStatus.score = WrapAdd(GameStatus.score, 10);
    if (e->life < 0) {
        if (e->deathRoutine != 0) {
            GameStatus.score = WrapAdd(GameStatus.score, e->scoreValue);
            GameStatus.endCount = WrapAdd16(GameStatus.endCount, e->scoreValue / 10);
            e->routine = e->deathRoutine;
            LoadRoutine(e, 0);
            e->phase = 2;
        }
    } else if (p->look.damage[i] > 0 && e->flashOnHit == 1) {
        e->flash = 255;
    }
}

void HurtPlayerSide(ObjRec* p, ObjRec* e, int j) {
    RunHitReactions(e);
    if (p->hitMode == 2 || p->intangible == 1) return;
    p->life = WrapSub(p->life, e->look.damage[j]);
    if (p->life < 0) {
        GameStatus.endCount = WrapAdd16(GameStatus.endCount, p->scoreValue / 10);
        if (p->deathRoutine != 0) {
            p->routine = p->deathRoutine;
            LoadRoutine(p, 0);
            p->phase = 2;
            GameStatus.invulnerableTimer = 100;
        }
    } else if (e->look.damage[j] > 0 && p->flashOnHit == 1) {
        p->flash = 255;
    }
}

// Nearest targetable enemy: a candidate wins when there is no choice yet, when the best whole
// distance is 0, or when its whole distance is at most the best, so the later of equals wins.
ObjRec* NearestTarget(const ObjRec* p, int enemyCount) {
    ObjRec* best = nullptr;
    uint64_t bestDist = 0;
    uint64_t limit = 0;  // (bestDist + 1)^2: a squared distance below it has a whole distance <= bestDist
    const int64_t px = p->x, py = p->y;
    for (int k = 0; k < enemyCount; ++k) {
        const EnemyEntry& q = Enemies[k];
        if (!q.targetable) continue;
        uint64_t sq = SquaredDistance(q.x - px, q.y - py);
        if (best == nullptr || bestDist == 0 || sq < limit) {
            best = q.obj;
            bestDist = WholeRoot(sq);
            limit = bestDist >= UINT32_MAX ? UINT64_MAX : (bestDist + 1) * (bestDist + 1);
        }
    }
    return best;
}

}  // namespace

void AddHitEntry(ObjRec* obj, uint32_t priority, bool playerSide) {
    TaskNode* n = AddTask(nullptr, priority, TaskHead(&HitTasks), &HitTasks, nullptr, obj, "当たり判定");
    if (n == nullptr) return;
    n->obj = obj;
    TaskNode*& first = playerSide ? firstPlayerEntry : firstEnemyEntry;
    if (first == nullptr || first->priority > priority) first = n;
}

void AddObjectHitEntry(ObjRec* obj) {
    if (obj->side == 0)
        AddHitEntry(obj, 0x15000000u, true);
    else
        AddHitEntry(obj, 0x25000000u - static_cast<uint32_t>(obj->y), false);
}

void RunHitReactions(ObjRec* x) {
    for (int k = 0; k < 3; ++k) {
        if (x->onHitEnabled[k] != 1) continue;
        if (x->onHitMode[k] == 0) {
            x->routine = x->onHitRoutine[k];
            LoadRoutine(x, x->onHitStart[k]);
        } else if (x->onHitMode[k] == 1) {
            InsertRoutine(x, x->onHitRoutine[k], x->onHitStart[k]);
        }
    }
}

void HitTest(ObjRec* p, ObjRec* e) {
    for (int i = 0; i < 5; ++i) {
        if (p->life < 0) return;
        int8_t pk = p->look.boxKind[i];
        if (pk == 0) continue;
        Span ps = BoxSpan(p, i);
        for (int j = 0; j < 5; ++j) {
            if (e->life < 0) return;
            int8_t ek = e->look.boxKind[j];
            if (ek == 0) continue;
            if (!Overlap(ps, BoxSpan(e, j))) continue;
            if (pk == 1 && ek == 3) {
                HurtPlayerSide(p, e, j);
            } else if (pk == 3 && ek == 1) {
                HurtEnemy(p, i, e);
            } else if (pk == 4 && ek == 1) {
                p->attachedTo = e;
                p->attachedBox = static_cast<uint8_t>(j);
                HurtEnemy(p, i, e);
            }
        }
    }
}

void CollisionPassProc(TaskNode* /*node*/) {
    if (firstPlayerEntry != nullptr) {
        int enemies = 0;
        for (TaskNode* n = firstEnemyEntry;
             n && n->priority < kEnemySideEnd && enemies < static_cast<int>(kTaskPoolSize); n = n->next) {
            ObjRec* o = n->obj;
            EnemyEntry& q = Enemies[enemies++];
            q.obj = o;
            q.x = o->x;
            q.y = o->y;
            q.bounds = Bounds(o, &q.hasBox);
            q.targetable = o->untargetable == 0;
        }
        int players = 0;
        for (TaskNode* n = firstPlayerEntry;
             n && n->priority < kPlayerSideEnd && players < static_cast<int>(kTaskPoolSize); n = n->next) {
            PlayerEntry& pe = Players[players++];
            pe.obj = n->obj;
            pe.bounds = Bounds(n->obj, &pe.hasBox);
        }
        for (int pi = 0; pi < players; ++pi) {
            ObjRec* p = Players[pi].obj;
            p->target = nullptr;
            if (enemies == 0) continue;
            const Span& pb = Players[pi].bounds;
            for (int ei = 0; ei < enemies; ++ei) {
                const EnemyEntry& q = Enemies[ei];
                if (p->target == nullptr && q.targetable) p->target = NearestTarget(p, enemies);
                // The bounds skip only pairs whose boxes cannot meet; life and attachment are live.
                if (p->attachedTo == nullptr && Players[pi].hasBox && q.hasBox && Overlap(pb, q.bounds))
                    HitTest(p, q.obj);
            }
        }
    }
    RemoveTasksInRange(TaskHead(&HitTasks), &HitTasks, 0x10000000u, 0x30000000u);
}
