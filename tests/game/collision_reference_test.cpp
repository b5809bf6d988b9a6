// The collision pass against a plain walk over the hit list as a task list kept in priority order
// (entries from the head, each side's first entry remembered, the pass emptying its ranges node by
// node), on random layouts: every player-side entry
// against every enemy-side entry in list order, the nearest-target search over the whole enemy list
// with its tie rule, hit tests until a beam attaches. Both must make the same hits in the same order
// and leave every record and the game status byte for byte the same. The layouts mix clustered and
// tied positions, far positions (and layouts kept near the field, so that the enemy side stays in
// y order), inverted, empty, wide and tall boxes, deaths, beams, reactions and untargetable enemies.
#include <algorithm>
#include <random>
#include <string>
#include <tuple>

#include "objects/hit_list.h"
#include "spawn_fixture.h"

using namespace objtest;

namespace {

using Hit = std::tuple<const ObjRec*, const ObjRec*, int, int>;
std::vector<Hit>* HitLog = nullptr;

void LogHit(const ObjRec* p, const ObjRec* e, int i, int j) {
    HitLog->emplace_back(p, e, i, j);
}

uint64_t Root(uint64_t v) {
    uint64_t lo = 0, hi = uint64_t{1} << 32;
    while (lo + 1 < hi) {
        uint64_t mid = (lo + hi) / 2;
        if (mid * mid <= v)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// Differences beyond 2^30 units are capped, as the pass documents.
int64_t Cap(int64_t d) {
    constexpr int64_t kFar = int64_t{1} << 30;
    return std::clamp(d, -kFar, kFar);
}

// The reference hit list.
TaskNode RefPool[kTaskPoolSize];
TaskList RefHits;
TaskNode* refFirstPlayer = nullptr;
TaskNode* refFirstEnemy = nullptr;

void RefFresh() {
    std::memset(static_cast<void*>(RefPool), 0, sizeof RefPool);
    InitTaskList(RefPool, &RefHits);
    refFirstPlayer = refFirstEnemy = nullptr;
}

void RefEnter(ObjRec* obj) {
    const bool playerSide = obj->side == 0;
    const uint32_t priority = playerSide ? 0x15000000u : 0x25000000u - static_cast<uint32_t>(obj->y);
    TaskNode* n = AddTask(nullptr, priority, TaskHead(&RefHits), &RefHits, nullptr, obj, "hit");
    if (n == nullptr) return;
    n->obj = obj;
    TaskNode*& first = playerSide ? refFirstPlayer : refFirstEnemy;
    if (first == nullptr || first->priority > priority) first = n;
}

uint32_t RefHeld() {
    uint32_t held = 0;
    for (TaskNode* n = TaskHead(&RefHits)->next; n != TaskTail(&RefHits); n = n->next) ++held;
    return held;
}

ObjRec* ReferenceTarget(const ObjRec* p) {
    ObjRec* best = nullptr;
    uint64_t bestDist = 0;
    for (TaskNode* q = refFirstEnemy; q && q->priority < 0x30000000u; q = q->next) {
        const ObjRec* o = q->obj;
        if (o->untargetable != 0) continue;
        int64_t dx = Cap(int64_t{o->x} - p->x), dy = Cap(int64_t{o->y} - p->y);
        uint64_t d = Root(static_cast<uint64_t>(dx * dx + dy * dy));
        if (best == nullptr || bestDist == 0 || d <= bestDist) {
            best = q->obj;
            bestDist = d;
        }
    }
    return best;
}

void ReferencePass() {
    if (refFirstPlayer != nullptr) {
        for (TaskNode* p = refFirstPlayer; p && p->priority < 0x20000000u; p = p->next) {
            ObjRec* P = p->obj;
            P->target = nullptr;
            for (TaskNode* e = refFirstEnemy; e && e->priority < 0x30000000u; e = e->next) {
                ObjRec* E = e->obj;
                if (P->target == nullptr && E->untargetable == 0) P->target = ReferenceTarget(P);
                if (P->attachedTo == nullptr) HitTest(P, E);
            }
        }
    }
    RemoveTasksInRange(TaskHead(&RefHits), &RefHits, 0x10000000u, 0x30000000u);
}

class CollisionReferenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetWorld();
        ScriptBuilder b(&StageScript);
        b.Routine(1);
        b.Wait(100);
        b.Routine(5);
        b.Wait(100);
        b.Routine(7);
        b.Wait(100);
        b.Routine(8);
        b.Wait(100);
        b.Wait(50);
        HitLog = nullptr;
    }
    void TearDown() override { HitPairObserver = nullptr; }
    // Empty object and hit lists for the next layout; the records are reset as they are taken.
    void FreshLists() {
        std::memset(ObjectTaskPool, 0, sizeof ObjectTaskPool);
        InitTaskList(ObjectTaskPool, &ObjectTasks);
        ResetHitList(&HitEntries);
        for (uint32_t i = 0; i < kTaskPoolSize; ++i) ObjectTaskPool[i].obj = &ObjRecs[i];
        GameStatus.score = 0;
        GameStatus.endCount = 0;
        GameStatus.invulnerableTimer = 0;
    }

    // One random layout; returns the objects in the order they enter the hit list.
    // Without `far`, every position lies near the field, so the enemy side stays in y order.
    std::vector<ObjRec*> Layout(std::mt19937& rng, int players, int enemies, bool far = true) {
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        auto chance = [&](int percent) { return pick(0, 99) < percent; };
        std::vector<ObjRec*> objs;
        for (int k = 0; k < players + enemies; ++k) {
            ObjRec* o = NewObject();
            o->script = &StageScript;
            bool player = k < players;
            o->side = static_cast<uint8_t>(player ? 0 : pick(1, 2));
            if (far && chance(6)) {
                o->x = pick(INT32_MIN / 2, INT32_MAX / 2) * 2 + pick(0, 1);  // anywhere at all
                o->y = pick(INT32_MIN / 2, INT32_MAX / 2) * 2 + pick(0, 1);
            } else if (far && chance(8)) {
                o->x = pick(-100000, 100000);  // beyond the screen
                o->y = pick(-100000, 100000);
            } else {
                o->x = pick(-32, 32) * 500;  // a coarse lattice, so that equal distances occur
                o->y = pick(-24, 24) * 500;
            }
            o->life = chance(5) ? -1 : pick(0, 60);
            o->deathRoutine = static_cast<int16_t>(chance(50) ? 5 : 0);
            o->hitMode = static_cast<uint8_t>(chance(15) ? 2 : 1);
            o->intangible = static_cast<uint8_t>(chance(5));
            o->flashOnHit = static_cast<uint8_t>(chance(50));
            o->untargetable = static_cast<uint8_t>(chance(15));
            o->scoreValue = chance(50) ? pick(0, 500) : 0;
            for (int r = 0; r < 3; ++r) {
                o->onHitEnabled[r] = static_cast<int16_t>(chance(20));
                o->onHitMode[r] = static_cast<int16_t>(pick(0, 2));
                o->onHitRoutine[r] = static_cast<int16_t>(pick(7, 8));
                o->onHitStart[r] = static_cast<int16_t>(pick(0, 2));
            }
            static const int8_t kPlayerKinds[] = {0, 1, 3, 3, 4, 2};
            static const int8_t kEnemyKinds[] = {0, 1, 1, 3, 4, 5};
            bool flipX = chance(6), flipY = chance(4);  // whole objects with inverted bounds
            for (int b = 0; b < 5; ++b) {
                int8_t kind = player ? kPlayerKinds[pick(0, 5)] : kEnemyKinds[pick(0, 5)];
                int32_t l = pick(-24, 16), t = pick(-24, 16);
                int32_t r = l + pick(0, 24), bottom = t + pick(0, 24);
                if (flipX || chance(5)) std::swap(l, r);  // inverted boxes still meet others by the rule
                if (flipY || chance(5)) std::swap(t, bottom);
                if (chance(3)) {
                    l = -pick(0, 5000);
                    r = pick(0, 5000);
                }
                if (chance(3)) {  // far taller than any sprite
                    t = -pick(0, 5000);
                    bottom = pick(0, 5000);
                }
                SetBox(o, b, kind, l, t, r, bottom, pick(0, 30));
            }
            objs.push_back(o);
        }
        // Some beams are already attached from an earlier frame.
        for (int k = 0; k < players; ++k)
            if (enemies > 0 && chance(5)) objs[k]->attachedTo = objs[players + pick(0, enemies - 1)];
        std::shuffle(objs.begin(), objs.end(), rng);
        return objs;
    }

    // Runs the reference pass and the game's pass from the same state over `objs`, entered in that
    // order, and expects the same hits, records and status; returns the number of hits.
    size_t ExpectSameAsReference(const std::vector<ObjRec*>& objs, const std::string& label) {
        const size_t bytes = sizeof(ObjRec) * (objs.size() + 2);
        std::vector<uint8_t> before(bytes), afterReference(bytes);
        std::memcpy(before.data(), ObjRecs, bytes);
        const GameStatusRec status = GameStatus;

        std::vector<Hit> reference, fast;
        HitPairObserver = LogHit;
        HitLog = &reference;
        RefFresh();
        for (ObjRec* o : objs) RefEnter(o);
        ReferencePass();
        std::memcpy(afterReference.data(), ObjRecs, bytes);
        const GameStatusRec statusReference = GameStatus;

        std::memcpy(ObjRecs, before.data(), bytes);
        GameStatus = status;
        // Entries of far enemies lie outside the range the pass empties; start from an empty list.
        ResetHitList(&HitEntries);
        HitLog = &fast;
        CollideOnce(objs);

        EXPECT_EQ(fast, reference) << label;
        EXPECT_EQ(std::memcmp(afterReference.data(), ObjRecs, bytes), 0) << label;
        EXPECT_EQ(GameStatus.score, statusReference.score) << label;
        EXPECT_EQ(GameStatus.endCount, statusReference.endCount) << label;
        EXPECT_EQ(GameStatus.invulnerableTimer, statusReference.invulnerableTimer) << label;
        return reference.size();
    }
};

TEST_F(CollisionReferenceTest, SameHitsTargetsAndStateAsAPlainWalk) {
    std::mt19937 rng(20240611);
    size_t hits = 0, targeted = 0;
    for (int trial = 0; trial < 400 && !HasFailure(); ++trial) {
        FreshLists();
        int players = std::uniform_int_distribution<int>(0, 40)(rng);
        int enemies = std::uniform_int_distribution<int>(0, trial % 4 == 0 ? 400 : 120)(rng);
        std::vector<ObjRec*> objs = Layout(rng, players, enemies, trial % 3 != 1);
        hits += ExpectSameAsReference(objs, "trial " + std::to_string(trial));
        for (ObjRec* o : objs) targeted += o->target != nullptr;
    }
    // The layouts must exercise the pass, not just agree on doing nothing.
    EXPECT_GT(hits, 2000u);
    EXPECT_GT(targeted, 2000u);
}

// Frame after frame, with the lists kept between frames: entries left over by a pass (priorities
// outside the ranges it empties, or made after it) are walked by later passes from the records as
// they are then, so the objects move and change their boxes between frames; entries made in a frame
// are walked as made. Ties, priorities in the other side's range, more entries than the list holds
// and frames without entries, or without one side, are all in the table.
enum class Mix { kNear, kTies, kFar, kOtherSideRange, kOverflow, kSparse };

struct FrameCase {
    const char* name;
    uint32_t seed;
    int frames;
    Mix mix;
    int latePerFrame;  // entries made after the pass
};

class HitListFrames : public CollisionReferenceTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(HitListFrames, SameOutcomeAsTheTaskListFrameAfterFrame) {
    const FrameCase& c = GetParam();
    std::mt19937 rng(c.seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    FreshLists();
    RefFresh();
    const bool many = c.mix == Mix::kOverflow;
    std::vector<ObjRec*> objs = Layout(rng, many ? 60 : 25, many ? 400 : 150, false);
    auto place = [&](ObjRec* o) {
        switch (c.mix) {
            case Mix::kTies:
                o->y = pick(-2, 2) * 500;
                break;
            case Mix::kFar:  // beyond both ends of the emptied ranges, now and then
                if (o->side != 0 && pick(0, 5) == 0)
                    o->y = pick(0, 1) ? 0x16000000 + pick(0, 9999) : -0x0C000000;
                break;
            case Mix::kOtherSideRange:  // enemy-side priorities among the player side's and below them
                if (o->side != 0 && pick(0, 4) == 0)
                    o->y = pick(0, 2) != 0 ? 0x10000000 + pick(0, 1) : 0x06000000;
                break;
            default:
                break;
        }
    };
    for (ObjRec* o : objs) place(o);
    const size_t bytes = sizeof(ObjRec) * kObjRecCount;
    std::vector<uint8_t> before(bytes), afterReference(bytes);
    size_t hits = 0;
    for (int f = 0; f < c.frames && !HasFailure(); ++f) {
        // Between frames objects move and change their boxes; leftover entries see it.
        for (ObjRec* o : objs) {
            if (pick(0, 2) == 0) {
                o->x += pick(-800, 800);
                o->y += pick(-800, 800);
                place(o);
            }
            if (pick(0, 9) == 0)
                SetBox(o, pick(0, 4), static_cast<int8_t>(pick(0, 4)), -6, -6, pick(-6, 6), 6, 5);
            if (o->life < 0 && pick(0, 3) == 0) o->life = 50;
        }
        // This frame's entries, in order, and the ones made after the pass.
        std::vector<ObjRec*> entries, late;
        const int kind = pick(0, 9);
        if (kind != 0) {
            const int n = c.mix == Mix::kOverflow ? pick(5000, 7000)
                          : c.mix == Mix::kSparse ? pick(1, 6)
                                                  : pick(1, 300);
            for (int i = 0; i < n; ++i) {
                ObjRec* o = objs[pick(0, static_cast<int>(objs.size()) - 1)];
                if (kind == 1 && o->side == 0) continue;  // a frame without the player side
                entries.push_back(o);
            }
        }
        const int lateCount = c.latePerFrame ? pick(0, c.latePerFrame) : 0;
        for (int i = 0; i < lateCount; ++i) late.push_back(objs[pick(0, static_cast<int>(objs.size()) - 1)]);

        std::memcpy(before.data(), ObjRecs, bytes);
        const GameStatusRec status = GameStatus;
        std::vector<Hit> reference, fast;
        HitPairObserver = LogHit;
        HitLog = &reference;
        refFirstPlayer = refFirstEnemy = nullptr;
        for (ObjRec* o : entries) RefEnter(o);
        const uint32_t heldAtPass = RefHeld();
        ReferencePass();
        for (ObjRec* o : late) RefEnter(o);
        std::memcpy(afterReference.data(), ObjRecs, bytes);
        const GameStatusRec statusReference = GameStatus;

        std::memcpy(ObjRecs, before.data(), bytes);
        GameStatus = status;
        HitLog = &fast;
        StartHitFrame(&HitEntries);
        for (ObjRec* o : entries) AddObjectHitEntry(o);
        const std::string label = std::string(c.name) + " frame " + std::to_string(f);
        ASSERT_EQ(HitEntries.count, heldAtPass) << label << ": the same entries kept, and dropped";
        CollisionPassProc(nullptr);
        for (ObjRec* o : late) AddObjectHitEntry(o);

        ASSERT_EQ(fast, reference) << label;
        ASSERT_EQ(std::memcmp(afterReference.data(), ObjRecs, bytes), 0) << label;
        ASSERT_EQ(GameStatus.score, statusReference.score) << label;
        ASSERT_EQ(GameStatus.endCount, statusReference.endCount) << label;
        ASSERT_EQ(HitEntries.count, RefHeld()) << label << ": the same entries left over";
        hits += reference.size();
    }
    EXPECT_GT(hits, 0u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Sequences, HitListFrames,
                         ::testing::Values(FrameCase{"near", 11, 30, Mix::kNear, 0},
                                           FrameCase{"ties", 12, 30, Mix::kTies, 0},
                                           FrameCase{"far", 13, 40, Mix::kFar, 0},
                                           FrameCase{"far_and_late", 14, 40, Mix::kFar, 60},
                                           FrameCase{"other_side_range", 15, 40, Mix::kOtherSideRange, 20},
                                           FrameCase{"late", 16, 40, Mix::kNear, 200},
                                           FrameCase{"beyond_capacity", 17, 6, Mix::kOverflow, 1500},
                                           FrameCase{"sparse", 18, 80, Mix::kSparse, 3}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                             return std::string(info.param.name);
                         });

// Enemies whose boxes reach just short of, exactly to and just past the rows of a player-side
// entry, one reach at a time, so that the furthest reach of the frame meets the entry's edge; below
// it and above it, up to and past the reach beyond which an enemy counts as wide.
TEST_F(CollisionReferenceTest, BoxesThatJustReachTheRowsOfAnEntry) {
    size_t hits = 0;
    for (int32_t reach : {0, 1, 2, 9, 40, 255, 256, 257, 300, 4000}) {
        for (bool below : {true, false}) {
            FreshLists();
            std::vector<ObjRec*> objs;
            ObjRec* p = NewObject();
            p->script = &StageScript;
            p->life = 1000;
            SetBox(p, 0, 3, -2, -2, 2, 2);
            objs.push_back(p);
            for (int d = -3; d <= 3; ++d) {
                ObjRec* e = NewObject();
                e->script = &StageScript;
                e->side = 1;
                e->life = 1000;
                const int32_t row = below ? -2 - reach + d : 2 + reach - d;
                e->y = row * 100 + (row < 0 ? -99 : 99);  // whole pixels truncate toward zero
                if (below)
                    SetBox(e, 0, 1, -4, 0, 4, reach);
                else
                    SetBox(e, 0, 1, -4, -reach, 4, 0);
                objs.push_back(e);
            }
            hits +=
                ExpectSameAsReference(objs, "reach " + std::to_string(reach) + (below ? " below" : " above"));
        }
    }
    EXPECT_GE(hits, 60u);
}

// Far from the field, where the quick first tests clamp or widen the bounds: pairs that just meet
// and just miss, around the edges of 16 and 32 bits.
TEST_F(CollisionReferenceTest, BoundsFarFromTheFieldMeetAsNearIt) {
    size_t hits = 0;
    for (int64_t px : {int64_t{0}, int64_t{32760}, int64_t{32767}, int64_t{32770}, int64_t{40000},
                       int64_t{-32768}, int64_t{-40000}, int64_t{21000000}, int64_t{-21000000}}) {
        FreshLists();
        std::vector<ObjRec*> objs;
        ObjRec* p = NewObject();
        p->script = &StageScript;
        p->life = 1000;
        p->x = static_cast<int32_t>(px * 100);
        SetBox(p, 0, 3, -3, -3, 3, 3);
        SetBox(p, 1, 3, 0, 0, 40000, 1);  // reaching past 16 bits from near the edge
        objs.push_back(p);
        for (int d = -12; d <= 12; ++d) {
            ObjRec* e = NewObject();
            e->script = &StageScript;
            e->side = 1;
            e->life = 1000;
            e->x = static_cast<int32_t>((px + d) * 100);
            e->y = d * 37;
            SetBox(e, 0, 1, -2, -2, 2, 2);
            if (d % 5 == 0) SetBox(e, 1, 1, -50000, 0, -40000, 1);
            objs.push_back(e);
        }
        hits += ExpectSameAsReference(objs, "x " + std::to_string(px));
    }
    EXPECT_GE(hits, 50u);
}

}  // namespace
