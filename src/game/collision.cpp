// The pass keeps the pair-by-pair rules exact and gets its speed from a snapshot of every entry's
// boxes, taken when the entry is made (nothing moves an object between the end of its step and the
// pass) or, for an entry from an earlier frame, when the pass starts: nothing moves during the pass
// (only life, routines and flashes change), so a pair whose outer bounds do not overlap cannot hold
// an overlapping box pair and is skipped, and the nearest-target search compares squared distances
// against the square of the best whole-pixel distance instead of taking a root per candidate.
#include "game/collision.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/radix_sort.h"
#include "base/wrapping.h"
#include "objects/hit_list.h"
#include "objects/object_record.h"
#include "objects/task_priorities.h"
#include "state/game_status.h"
#include "state/replay.h"

bool ShipInvincible = false;
void (*HitPairObserver)(const ObjRec* p, const ObjRec* e, int i, int j) = nullptr;

namespace {

int16_t WrapAdd16(int16_t a, int32_t b) {
    return static_cast<int16_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Box i of an object as the overlap test uses it: left, left + width, top, top + height.
struct Span {
    int64_t l, r, t, b;
};

Span BoxSpan(const ObjRec* o, int i) {
    const HitBox& hb = o->look.box[i];
    int64_t l = static_cast<int64_t>(o->x / 100) + hb.left;
    int64_t t = static_cast<int64_t>(o->y / 100) + hb.top;
    return {l, l + (static_cast<int64_t>(hb.right) - hb.left), t,
            t + (static_cast<int64_t>(hb.bottom) - hb.top)};
}

bool Overlap(const Span& p, const Span& e) {
    return p.r > e.l && p.l < e.r && p.b > e.t && p.t < e.b;
}

// Coordinates are snapped to +-2^30 for the distance, so that two squares always add without
// overflow; distances are exact for every pair of objects closer than 2^30 units (ten million pixels).
constexpr int64_t kFar = int64_t{1} << 30;
inline int64_t Near(int64_t d) {
    return d > kFar ? kFar : (d < -kFar ? -kFar : d);
}

// Integer part of the square root.
uint64_t WholeRoot(uint64_t sq) {
    uint64_t d = static_cast<uint64_t>(std::sqrt(static_cast<double>(sq)));
    while (d > 0 && d * d > sq) --d;
    while ((d + 1) * (d + 1) <= sq) ++d;
    return d;
}

// This frame's enemy-side entries as parallel arrays: the target search and the bounds test run
// over them without touching the records.
struct EnemyTable {
    ObjRec* obj[kTaskPoolSize];
    int64_t x[kTaskPoolSize], y[kTaskPoolSize];
    int64_t l[kTaskPoolSize], r[kTaskPoolSize], t[kTaskPoolSize], b[kTaskPoolSize];  // bounds of all boxes
    // The bounds again in 32 bits for a quick first test; bounds beyond 32 bits are widened to
    // the whole range so that the exact test above decides for them.
    int32_t l32[kTaskPoolSize], r32[kTaskPoolSize], t32[kTaskPoolSize], b32[kTaskPoolSize];
    // Left and right once more, clamped to 16 bits, for a first test eight at a time that can only
    // let too many through.
    int16_t l16[kTaskPoolSize], r16[kTaskPoolSize];
    uint8_t targetable[kTaskPoolSize];
    // Bit i set for a box of a kind. Any box makes a candidate: inverted boxes can still overlap,
    // so bounds cannot tell. With exactly one, the bounds are that box's span.
    uint8_t boxes[kTaskPoolSize];
};
EnemyTable Enemies;

struct PlayerEntry {
    ObjRec* obj;
    Span bounds;
    uint8_t boxes;
};
PlayerEntry Players[kTaskPoolSize];

// The union of the boxes' spans. A span's right edge, left + (right - left) in 64 bits, is the
// position plus right, and so on, so the union is the position plus the extreme box edges.
Span Bounds(const ObjRec* o, uint8_t* boxes) {
    int32_t l = INT32_MAX, r = INT32_MIN, t = INT32_MAX, b = INT32_MIN;
    unsigned m = 0;
    for (int i = 0; i < 5; ++i) {
        if (o->look.boxKind[i] == 0) continue;
        const HitBox& hb = o->look.box[i];
        m |= 1u << i;
        l = std::min(l, hb.left);
        r = std::max(r, hb.right);
        t = std::min(t, hb.top);
        b = std::max(b, hb.bottom);
    }
    *boxes = static_cast<uint8_t>(m);
    if (m == 0) return {INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN};
    const int64_t x = o->x / 100, y = o->y / 100;
    return {x + l, x + r, y + t, y + b};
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
    if (ShipInvincible && TrialGame && p == GameStatus.StageProgress.player) return;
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

// What the pass reads of an entry's object.
void Capture(HitEntry* e, const ObjRec* o) {
    const Span u = Bounds(o, &e->boxes);
    e->targetable = o->untargetable == 0;
    e->x = o->x;
    e->y = o->y;
    e->l = u.l;
    e->r = u.r;
    e->t = u.t;
    e->b = u.b;
}

// Nearest targetable enemy: a candidate wins when there is no choice yet, when the best whole
// distance is 0, or when its whole distance is at most the best, so the later of equals wins. When
// the nearest whole distance m is above 0 that is simply the last candidate at distance m; only a
// candidate at distance 0 needs the step-by-step rule.
ObjRec* NearestTarget(const ObjRec* p, int count) {
    const int64_t px = p->x, py = p->y;
    const EnemyTable& q = Enemies;
    auto sqAt = [&](int k) {
        int64_t dx = Near(q.x[k] - px), dy = Near(q.y[k] - py);
        return static_cast<uint64_t>(dx * dx + dy * dy);
    };
    uint64_t minSq = UINT64_MAX;
    for (int k = 0; k < count; ++k) {
        uint64_t sq = q.targetable[k] ? sqAt(k) : UINT64_MAX;
        minSq = sq < minSq ? sq : minSq;
    }
    if (minSq == UINT64_MAX) {
        for (int k = 0; k < count; ++k)
            if (q.targetable[k]) goto stepwise;  // every candidate at the far cap
        return nullptr;
    }
    if (WholeRoot(minSq) > 0) {
        uint64_t m = WholeRoot(minSq);
        uint64_t limit = (m + 1) * (m + 1);
        for (int k = count - 1; k >= 0; --k)
            if (q.targetable[k] && sqAt(k) < limit) return q.obj[k];
    }
stepwise:
    ObjRec* best = nullptr;
    uint64_t bestDist = 0;
    for (int k = 0; k < count; ++k) {
        if (!q.targetable[k]) continue;
        uint64_t d = WholeRoot(sqAt(k));
        if (best == nullptr || bestDist == 0 || d <= bestDist) {
            best = q.obj[k];
            bestDist = d;
        }
    }
    return best;
}

// The hit list holds enemy-side entries in ascending priority, the base minus y, so the enemy table
// normally runs from the largest y down. Then the enemies whose boxes can reach a player-side
// entry's rows form one run of the table, found by two binary searches on y in whole pixels: every
// enemy's boxes lie within kReach pixels above and below it, and an enemy whose boxes reach further
// is kept in a short wide list that is offered, merged in list order, to every player-side entry.
// The run is in list order already, so the hit tests keep exactly the order of a walk over the
// whole list. A table out of that order (entries of the other side inside the band, positions that
// wrap the priority) takes the plain scan.
constexpr int64_t kReach = 256;

struct EnemyBand {
    bool usable;
    int64_t above, below;        // the furthest any box lies above (below) its enemy's row, at most kReach
    int64_t row[kTaskPoolSize];  // y in whole pixels, as the boxes are placed
    int32_t wide[kTaskPoolSize];
    int32_t wideCount;
};
EnemyBand Band;

int16_t Clamp16(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

// Call after the table is filled; wide enemies lose their 32-bit bounds, which the band scan reads.
void BuildBand(int enemies) {
    EnemyBand& g = Band;
    EnemyTable& q = Enemies;
    g.usable = true;
    g.wideCount = 0;
    g.above = g.below = 0;
    for (int k = 0; k < enemies; ++k) {
        if (k > 0 && q.y[k] > q.y[k - 1]) {
            g.usable = false;
            return;
        }
        const int64_t row = q.y[k] / 100;
        g.row[k] = row;
        if (q.boxes[k] == 0) continue;
        const int64_t above = row - q.t[k], below = q.b[k] - row;
        if (above > kReach || below > kReach) {
            g.wide[g.wideCount++] = k;
            continue;
        }
        g.above = std::max(g.above, above);
        g.below = std::max(g.below, below);
    }
    for (int w = 0; w < g.wideCount; ++w) {
        const int k = g.wide[w];
        q.l32[k] = q.t32[k] = INT32_MAX;
        q.r32[k] = q.b32[k] = INT32_MIN;
    }
}

// After the band: the 16-bit bounds follow the 32-bit ones, padding included.
void Fill16(int enemies) {
    EnemyTable& q = Enemies;
    for (int k = 0; k < (enemies + 7) / 8 * 8; ++k) {
        q.l16[k] = Clamp16(q.l32[k]);
        q.r16[k] = Clamp16(q.r32[k]);
    }
}

// The nearest-target search over the enemies sorted by x, for positions where no distance needs the
// far cap (every coordinate within +-2^29): the nearest squared distance first, sweeping out from
// P's x until the x distance alone exceeds it, then the last candidate in list order within the same
// whole distance. A distance of 0 takes the step-by-step rule.
constexpr int64_t kSweepRange = int64_t{1} << 29;
struct SortedEnemy {
    int64_t x, y;
    int32_t index;
};
SortedEnemy ByX[kTaskPoolSize];
SortedEnemy ByXScratch[kTaskPoolSize];
int ByXCount = 0;
bool ByXValid = false;

// By x (all within 2^30 of each other). The order among equal x does not matter: the search takes
// a minimum and then the highest index.
void SortByX() {
    const SortedEnemy* sorted = NarrowSortBy(ByX, ByXScratch, static_cast<uint32_t>(ByXCount),
                                             [](const SortedEnemy& e) { return e.x; });
    if (sorted != ByX) std::memcpy(ByX, sorted, sizeof(SortedEnemy) * static_cast<size_t>(ByXCount));
}

bool InSweepRange(int64_t v) {
    return v > -kSweepRange && v < kSweepRange;
}

void BuildByX(int enemies) {
    const EnemyTable& q = Enemies;
    ByXCount = 0;
    ByXValid = true;
    for (int k = 0; k < enemies; ++k) {
        if (!q.targetable[k]) continue;
        if (!InSweepRange(q.x[k]) || !InSweepRange(q.y[k])) {
            ByXValid = false;
            return;
        }
        ByX[ByXCount++] = {q.x[k], q.y[k], k};
    }
    SortByX();
}

ObjRec* FindTarget(const ObjRec* p, int enemies) {
    const int64_t px = p->x, py = p->y;
    if (!ByXValid || !InSweepRange(px) || !InSweepRange(py)) return NearestTarget(p, enemies);
    const int n = ByXCount;
    if (n == 0) return nullptr;
    const SortedEnemy* a = ByX;
    int split = static_cast<int>(
        std::lower_bound(a, a + n, px, [](const SortedEnemy& s, int64_t v) { return s.x < v; }) - a);
    auto sq = [&](int k) {
        int64_t dx = a[k].x - px, dy = a[k].y - py;
        return static_cast<uint64_t>(dx * dx + dy * dy);
    };
    auto xsq = [&](int k) {
        int64_t dx = a[k].x - px;
        return static_cast<uint64_t>(dx * dx);
    };
    uint64_t best = UINT64_MAX;
    for (int k = split; k < n && xsq(k) <= best; ++k) best = std::min(best, sq(k));
    for (int k = split - 1; k >= 0 && xsq(k) <= best; --k) best = std::min(best, sq(k));
    if (best == 0) return NearestTarget(p, enemies);
    uint64_t m = WholeRoot(best);
    uint64_t limit = (m + 1) * (m + 1);
    int32_t last = -1;
    for (int k = split; k < n && xsq(k) < limit; ++k)
        if (sq(k) < limit) last = std::max(last, a[k].index);
    for (int k = split - 1; k >= 0 && xsq(k) < limit; --k)
        if (sq(k) < limit) last = std::max(last, a[k].index);
    return Enemies.obj[last];
}

// Nothing a hit does moves either object or changes its boxes, so P's boxes are placed once per
// entry and E's once per pair, only those of a kind (the bits of `boxes`).
void PlaceBoxes(const ObjRec* o, unsigned boxes, Span* s) {
    for (; boxes != 0; boxes &= boxes - 1) {
        const int k = __builtin_ctz(boxes);
        s[k] = BoxSpan(o, k);
    }
}

unsigned BoxesOf(const ObjRec* o) {
    unsigned boxes = 0;
    for (int k = 0; k < 5; ++k)
        if (o->look.boxKind[k] != 0) boxes |= 1u << k;
    return boxes;
}

// Box by box as the rules go: every P box against every E box, each side's life checked before
// each of its boxes. Boxes of no kind do nothing but that check, which the next box repeats, so
// only the boxes of a kind are visited.
void ResolvePair(ObjRec* p, const Span* ps, unsigned pBoxes, ObjRec* e, const Span* es, unsigned eBoxes) {
    for (unsigned pm = pBoxes; pm != 0; pm &= pm - 1) {
        const int i = __builtin_ctz(pm);
        if (p->life < 0) return;
        const int8_t pk = p->look.boxKind[i];
        for (unsigned em = eBoxes; em != 0; em &= em - 1) {
            const int j = __builtin_ctz(em);
            if (e->life < 0) return;
            const int8_t ek = e->look.boxKind[j];
            if (!Overlap(ps[i], es[j])) continue;
            if (pk == 1 && ek == 3) {
                if (HitPairObserver) HitPairObserver(p, e, i, j);
                HurtPlayerSide(p, e, j);
            } else if (pk == 3 && ek == 1) {
                if (HitPairObserver) HitPairObserver(p, e, i, j);
                HurtEnemy(p, i, e);
            } else if (pk == 4 && ek == 1) {
                if (HitPairObserver) HitPairObserver(p, e, i, j);
                p->attachedTo = e;
                p->attachedBox = static_cast<uint8_t>(j);
                HurtEnemy(p, i, e);
            }
        }
    }
}

// Enemy ei of the table against P.
void ResolveWithEnemy(ObjRec* p, const Span* ps, unsigned pBoxes, int ei) {
    const EnemyTable& q = Enemies;
    ObjRec* e = q.obj[ei];
    const unsigned eBoxes = q.boxes[ei];
    Span es[5];
    if ((eBoxes & (eBoxes - 1)) == 0)
        es[__builtin_ctz(eBoxes)] = {q.l[ei], q.r[ei], q.t[ei], q.b[ei]};
    else
        PlaceBoxes(e, eBoxes, es);
    ResolvePair(p, ps, pBoxes, e, es, eBoxes);
}

// Hit tests of one player-side entry against the enemies lo..hi-1 of the table whose bounds overlap
// its own, merged in list order with the wide enemies, until its beam attaches. Two first tests can
// only let too many through: left and right clamped to 16 bits (a clamp keeps every overlap when
// compared with equality allowed), eight at a time, then all four bounds in 32 bits (a bound beyond
// them is widened the same way on both sides); the exact test decides.
void ScanRange(ObjRec* p, const Span& pb, const Span* ps, unsigned pBoxes, int lo, int hi,
               const int32_t* wide, int wideCount) {
    const EnemyTable& q = Enemies;
    const int32_t pl = pb.l < INT32_MIN || pb.l > INT32_MAX ? INT32_MIN : static_cast<int32_t>(pb.l);
    const int32_t pt = pb.t < INT32_MIN || pb.t > INT32_MAX ? INT32_MIN : static_cast<int32_t>(pb.t);
    const int32_t pr = pb.r > INT32_MAX || pb.r < INT32_MIN ? INT32_MAX : static_cast<int32_t>(pb.r);
    const int32_t pbm = pb.b > INT32_MAX || pb.b < INT32_MIN ? INT32_MAX : static_cast<int32_t>(pb.b);
    auto test = [&](int ei) {
        if (pb.r > q.l[ei] && pb.l < q.r[ei] && pb.b > q.t[ei] && pb.t < q.b[ei])
            ResolveWithEnemy(p, ps, pBoxes, ei);
    };
    int w = 0;
    using Lanes = int16_t __attribute__((vector_size(16)));
    const int16_t pl16 = Clamp16(pl), pr16 = Clamp16(pr);
    const Lanes vpl = {pl16, pl16, pl16, pl16, pl16, pl16, pl16, pl16};
    const Lanes vpr = {pr16, pr16, pr16, pr16, pr16, pr16, pr16, pr16};
    for (int base = lo & ~7; base < hi && p->attachedTo == nullptr; base += 8) {
        Lanes l, r;
        std::memcpy(&l, q.l16 + base, sizeof l);
        std::memcpy(&r, q.r16 + base, sizeof r);
        const Lanes hit = ~((l > vpr) | (vpl > r));  // lanes of -1 that may overlap
        uint64_t m[2];
        std::memcpy(m, &hit, sizeof m);
        if ((m[0] | m[1]) == 0) continue;
        // The lanes in order: four 16-bit lanes in each half.
        for (int half = 0; half < 2; ++half) {
            for (uint64_t bits = m[half]; bits != 0 && p->attachedTo == nullptr;) {
                const int lane = __builtin_ctzll(bits) / 16;
                bits &= ~(uint64_t{0xFFFF} << (16 * lane));
                const int ei = base + half * 4 + lane;
                if (ei < lo || ei >= hi) continue;
                if (!(pr > q.l32[ei] && pl < q.r32[ei] && pbm > q.t32[ei] && pt < q.b32[ei])) continue;
                for (; w < wideCount && wide[w] < ei && p->attachedTo == nullptr; ++w) test(wide[w]);
                if (p->attachedTo == nullptr) test(ei);
            }
        }
    }
    for (; w < wideCount && p->attachedTo == nullptr; ++w) test(wide[w]);
}

// The band scan: the run of the table whose rows lie strictly between pb.t - below and pb.b + above.
void ScanBand(ObjRec* p, const Span& pb, const Span* ps, unsigned pBoxes, int enemies) {
    const EnemyBand& g = Band;
    const int64_t* row = g.row;
    const int64_t top = pb.t - g.below, bottom = pb.b + g.above;
    const int lo = static_cast<int>(
        std::partition_point(row, row + enemies, [&](int64_t v) { return v >= bottom; }) - row);
    const int hi = static_cast<int>(
        std::partition_point(row + lo, row + enemies, [&](int64_t v) { return v > top; }) - row);
    ScanRange(p, pb, ps, pBoxes, lo, hi, g.wide, g.wideCount);
}

}  // namespace

void AddHitEntry(ObjRec* obj, uint32_t priority, bool playerSide) {
    HitEntry* e = AddHitListEntry(&HitEntries, priority, playerSide);
    if (e == nullptr) return;
    e->obj = obj;
    // An entry is made at the end of its object's own step, and until the pass nothing else moves
    // that object, changes its boxes or its record: what the pass reads is already known here.
    Capture(e, obj);
}

void AddObjectHitEntry(ObjRec* obj) {
    if (obj->side == 0)
        AddHitEntry(obj, kPlayerHitPriority, true);
    else
        AddHitEntry(obj, kEnemyHitBase - static_cast<uint32_t>(obj->y), false);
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
    const unsigned pBoxes = BoxesOf(p), eBoxes = BoxesOf(e);
    Span ps[5], es[5];
    PlaceBoxes(p, pBoxes, ps);
    PlaceBoxes(e, eBoxes, es);
    ResolvePair(p, ps, pBoxes, e, es, eBoxes);
}

void CollisionPassProc(TaskNode* /*node*/) {
    HitList& h = HitEntries;
    const bool anyPlayer = h.firstPlayer != HitList::kNone;
    uint32_t playerAt = h.count, enemyAt = h.count;
    if (anyPlayer || h.outside != 0) HitListOrder(&h, &playerAt, &enemyAt);
    if (anyPlayer) {
        const HitList::Place* order = h.order;
        // Entries made before this frame are read from their records again, as they are now.
        auto entryAt = [&](uint32_t k, HitEntry* again) -> const HitEntry& {
            const uint32_t i = order[k].entry;
            if (i >= h.freshFrom) return h.entry[i];
            *again = h.entry[i];
            Capture(again, again->obj);
            return *again;
        };
        EnemyTable& q = Enemies;
        int enemies = 0;
        for (uint32_t k = enemyAt; k < h.count && order[k].priority < kEnemyHitEnd; ++k) {
            HitEntry again;
            const HitEntry& e = entryAt(k, &again);
            q.obj[enemies] = e.obj;
            q.x[enemies] = e.x;
            q.y[enemies] = e.y;
            q.l[enemies] = e.l;
            q.r[enemies] = e.r;
            q.t[enemies] = e.t;
            q.b[enemies] = e.b;
            bool fits = e.l >= INT32_MIN && e.r <= INT32_MAX && e.t >= INT32_MIN && e.b <= INT32_MAX &&
                        e.l <= INT32_MAX && e.r >= INT32_MIN && e.t <= INT32_MAX && e.b >= INT32_MIN;
            if (e.boxes == 0) {
                q.l32[enemies] = q.t32[enemies] = INT32_MAX;  // no box: never a candidate
                q.r32[enemies] = q.b32[enemies] = INT32_MIN;
            } else if (fits) {
                q.l32[enemies] = static_cast<int32_t>(e.l);
                q.r32[enemies] = static_cast<int32_t>(e.r);
                q.t32[enemies] = static_cast<int32_t>(e.t);
                q.b32[enemies] = static_cast<int32_t>(e.b);
            } else {
                q.l32[enemies] = q.t32[enemies] = INT32_MIN;
                q.r32[enemies] = q.b32[enemies] = INT32_MAX;
            }
            q.targetable[enemies] = e.targetable;
            q.boxes[enemies] = e.boxes;
            ++enemies;
        }
        // Pad to a multiple of eight with entries no bounds can meet.
        for (int k = enemies; k % 8 != 0; ++k) {
            q.l32[k] = q.t32[k] = INT32_MAX;
            q.r32[k] = q.b32[k] = INT32_MIN;
        }
        int players = 0;
        for (uint32_t k = playerAt; k < h.count && order[k].priority < kPlayerHitEnd; ++k) {
            HitEntry again;
            const HitEntry& e = entryAt(k, &again);
            Players[players].obj = e.obj;
            Players[players].bounds = {e.l, e.r, e.t, e.b};
            Players[players].boxes = e.boxes;
            ++players;
        }
        BuildBand(enemies);
        Fill16(enemies);
        BuildByX(enemies);
        for (int pi = 0; pi < players; ++pi) {
            ObjRec* p = Players[pi].obj;
            // The search reads only positions, which no hit changes, so it may come first.
            p->target = enemies > 0 ? FindTarget(p, enemies) : nullptr;
            const unsigned pBoxes = Players[pi].boxes;
            if (pBoxes == 0) continue;
            const Span pb = Players[pi].bounds;
            Span ps[5];
            PlaceBoxes(p, pBoxes, ps);
            if (Band.usable)
                ScanBand(p, pb, ps, pBoxes, enemies);
            else
                ScanRange(p, pb, ps, pBoxes, 0, enemies, nullptr, 0);
        }
    }
    HitListEmpty(&h);
}
