// Spawned objects: the decoding of the spawn codes (direction, speed, x, y with the beam end, timer,
// orbit), the order of their random draws, children of a real spawn command, map placement and the
// object step's requests.
#include <algorithm>
#include <cmath>

#include "objects/task_batch.h"
#include "objects/task_priorities.h"
#include "spawn_fixture.h"

using namespace objtest;

namespace {

class SpawnTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetWorld(); }

    // A spawn command with the given codes (x, y, direction, speed, timer).
    static ScriptCommand Launch(int32_t x, int32_t y, int32_t dir, int32_t speed, int32_t timer) {
        ScriptCommand c{};
        ScriptBuilder::Set32(&c, 0, 3);
        ScriptBuilder::Set32(&c, 4, x);
        ScriptBuilder::Set32(&c, 8, y);
        ScriptBuilder::Set32(&c, 20, dir);
        ScriptBuilder::Set32(&c, 24, speed);
        ScriptBuilder::Set32(&c, 28, timer);
        return c;
    }
    ObjRec parent_{};
    ObjRec child_{};
    void Apply(const ScriptCommand& c, int32_t n = 0) {
        child_ = ObjRec{};
        child_.x = parent_.x;
        child_.y = parent_.y;
        ApplySpawnCodes(&child_, &parent_, &c, n);
    }
};

TEST_F(SpawnTest, DirectionCodes) {
    parent_.direction = 1000;
    parent_.rotation = 500;
    struct Case {
        int32_t code, n, direction;
        int aimMode;
    } cases[] = {
        {0, 0, 1000, 0},           // the parent's direction
        {-90, 0, 27000, 0},        // plain degrees, brought into range
        {700300015, 0, 3000, 0},   // fan: 30 + 15 n
        {700300015, 2, 6000, 0},   //
        {710300015, 1, 5500, 0},   // fan turned from the parent's direction
        {720300015, 1, 0, 0},      // other m: stays 0
        {500000003, 0, 9500, 30},  // parent's rotation + 9000, aim mode b * 10
        {400120005, 0, 0, 5},      // aim mode b, limit a * 100
        {900000000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Apply(Launch(0, 0, c.code, 0, 0), c.n);
        EXPECT_EQ(child_.direction, c.direction) << c.code << " n " << c.n;
        EXPECT_EQ(child_.aimMode, c.aimMode) << c.code;
    }
    Apply(Launch(0, 0, 400120005, 0, 0));
    EXPECT_EQ(child_.aimLimit, 1200);
}

TEST_F(SpawnTest, SpeedCodes) {
    parent_.speed = 777;
    struct Case {
        int32_t code, n, speed;
    } cases[] = {
        {0, 0, 0}, {900000000, 0, 777}, {850305030, 0, -30}, {700000004, 2, 9}, {250, 0, 250},
    };
    for (const Case& c : cases) {
        Apply(Launch(0, 0, 0, c.code, 0), c.n);
        EXPECT_EQ(child_.speed, c.speed) << c.code;
    }
    for (int i = 0; i < 50; ++i) {
        Apply(Launch(0, 0, 0, 801000200, 0));
        EXPECT_GE(child_.speed, 100);
        EXPECT_LE(child_.speed, 200);
    }
}

TEST_F(SpawnTest, RandomDrawsComeInStepOrder) {
    // Direction, then speed, then x, then y.
    SeedRandom(7);
    int32_t d = RandomUpTo(359), s = 10 + RandomUpTo(90), x = -5 + RandomUpTo(10), y = RandomUpTo(4);
    SeedRandom(7);
    Apply(Launch(750050005, 700000004, 800000359, 800100100, 0));
    EXPECT_EQ(child_.direction, d * 100);
    EXPECT_EQ(child_.speed, s);
    EXPECT_EQ(child_.x, x * 100);
    EXPECT_EQ(child_.y, y * 100);
}

TEST_F(SpawnTest, PositionCodes) {
    parent_.x = 1000;
    parent_.y = -2000;
    Apply(Launch(800000050, 0, 0, 0, 0));  // 50 px ahead along direction 0
    EXPECT_EQ(child_.x, 6000);
    EXPECT_EQ(child_.y, -2000);
    Apply(Launch(800500000, 0, 0, 0, 0));  // 50 px behind, by the table's -1023 for 180 degrees
    EXPECT_EQ(child_.x, 1000 + ((5000 * CosTable[180]) >> 10));
    Apply(Launch(800000050, 0, 90, 0, 0));  // ahead upward
    EXPECT_EQ(child_.x, 1000 + ((5000 * CosTable[90]) >> 10));
    EXPECT_EQ(child_.y, -2000 - ((5000 * SinTable[90]) >> 10));
    Apply(Launch(900000030, 900000040, 0, 0, 0));  // absolute
    EXPECT_EQ(child_.x, 3000);
    EXPECT_EQ(child_.y, 4000);
    Apply(Launch(-12, 7, 0, 0, 0));  // relative
    EXPECT_EQ(child_.x, -200);
    EXPECT_EQ(child_.y, -1300);
}

TEST_F(SpawnTest, OrbitCodes) {
    parent_.x = 5000;
    Apply(Launch(0, 850100020, 0, 0, 0));
    EXPECT_EQ(child_.orbitMode, 1);
    EXPECT_EQ(child_.x, -1000);
    EXPECT_EQ(child_.y, 2000);
    EXPECT_EQ(child_.orbitRadius, 2236);
    EXPECT_EQ(child_.orbitAngle, DirectionDeg(-1000, 2000, 0, 0));
    Apply(Launch(0, 650305040, 0, 0, 0));
    EXPECT_EQ(child_.orbitMode, 2);
    EXPECT_EQ(child_.x, -3000);
    EXPECT_EQ(child_.y, -4000);
    EXPECT_EQ(child_.orbitRadius, 5000);
}

TEST_F(SpawnTest, BeamEndPlacesTheChildWhereTheBeamStops) {
    ObjRec hit{};
    hit.y = 5000;
    hit.look.box[1].bottom = 10;
    parent_.isBeam = 1;
    parent_.attachedTo = &hit;
    parent_.attachedBox = 1;
    parent_.look.offsetY = 4;
    Apply(Launch(0, 3, 0, 0, 0));
    EXPECT_EQ(child_.y, 5000 + (10 - 4 + 3) * 100);
}

TEST_F(SpawnTest, TimerCodes) {
    struct Case {
        int32_t code;
        int mode, timer, aimNext, aim;
    } cases[] = {
        {800300012, 3, 30, 12, -1},  // 12 >= 10: free turning until then
        {800300004, 3, 30, 4, 0},
        {900012345, 2, 2345, 0, 0},
        {45, 1, 45, 0, 0},
    };
    for (const Case& c : cases) {
        Apply(Launch(0, 0, 0, 0, c.code));
        EXPECT_EQ(child_.timerMode, c.mode) << c.code;
        EXPECT_EQ(child_.timer, c.timer) << c.code;
        EXPECT_EQ(child_.aimModeNext, c.aimNext) << c.code;
        EXPECT_EQ(child_.aimMode, c.aim) << c.code;
    }
}

TEST_F(SpawnTest, SpawnCommandMakesAFanOfChildrenThatRunAtOnce) {
    ScriptBuilder b(&StageScript);
    b.Routine(1);
    ScriptCommand* launch = b.Add(3);
    ScriptBuilder::Set32(launch, 12, 3);
    ScriptBuilder::Set32(launch, 20, 700300015);
    ScriptBuilder::Set16(launch, 34, 2);
    ScriptBuilder::Set8(launch, 36, 1);  // follow
    b.Wait(100);
    b.Routine(2);
    b.Wait(10);
    ObjRec* p = NewObject(ObjectStepProc);
    p->script = &StageScript;
    p->image = &StageSheet;
    p->side = 1;
    p->x = 700;
    p->drawLayer = 4;
    p->routine = 1;
    LoadRoutine(p, 0);
    RunTasks(TaskHead(&ObjectTasks));
    std::vector<ObjRec*> kids;
    for (TaskNode* n = TaskHead(&ObjectTasks)->next; n != TaskTail(&ObjectTasks); n = n->next)
        if (n->obj != p) {
            kids.push_back(n->obj);
            EXPECT_EQ(n->priority, NodeOf(p)->priority + 1);
            EXPECT_EQ(n->skip, 0u) << "skipped once by the same run";
        }
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(p->childCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kids[i]->direction, 3000 + 1500 * i);
        EXPECT_EQ(kids[i]->parent, p);
        EXPECT_EQ(kids[i]->x, 700);
        EXPECT_EQ(kids[i]->drawLayer, 5);
        EXPECT_EQ(kids[i]->followX, 1);
        EXPECT_EQ(kids[i]->side, 0);
        EXPECT_EQ(kids[i]->wait, 9) << "its first command ran once in the creation frame";
    }
}

// A child whose first command moves it to the other side changes its priority in place, so the
// next child's walk from the head stops at it: the children end up in reverse order. Children
// that keep their priority follow one another in launch order (the fan test above).
TEST_F(SpawnTest, ChildrenThatChangeSidesAtBirthLandWhereAWalkFromTheHeadPutsThem) {
    ScriptBuilder b(&StageScript);
    b.Routine(1);
    ScriptCommand* launch = b.Add(3);
    ScriptBuilder::Set32(launch, 12, 3);
    ScriptBuilder::Set32(launch, 20, 700300015);
    ScriptBuilder::Set16(launch, 34, 2);
    b.Wait(100);
    b.Routine(2);
    ScriptCommand* settings = b.Add(1);
    ScriptBuilder::Set8(settings, 12, 1);  // enemy side
    b.Wait(10);
    ObjRec* p = NewObject(ObjectStepProc, 0x20000000);
    p->script = &StageScript;
    p->image = &StageSheet;
    p->routine = 1;
    LoadRoutine(p, 0);
    ObjRec* later = NewObject(nullptr, 0x20000005);  // a node the first child's walk stops at
    RunTasks(TaskHead(&ObjectTasks));
    std::vector<int32_t> order;
    for (TaskNode* n = TaskHead(&ObjectTasks)->next; n != TaskTail(&ObjectTasks); n = n->next)
        if (n->obj != p && n->obj != later) {
            order.push_back(n->obj->direction);
            EXPECT_EQ(n->priority, 0x21000001u);
        }
    EXPECT_EQ(order, (std::vector<int32_t>{6000, 4500, 3000}));
}

// The controller's placements of one frame may start their walks at the previous placement; the
// list must end up exactly as placing the same events one by one from the head leaves it, with
// placed objects and their children changing sides (and priorities in place) at birth.
TEST_F(SpawnTest, PlacementsOfOneFrameLandWhereWalksFromTheHeadPutThem) {
    auto setUp = [] {
        ResetWorld();
        ScriptBuilder b(&StageScript);
        auto settings = [&b](uint8_t side) { ScriptBuilder::Set8(b.Add(1), 12, side); };
        auto launch = [&b](int32_t count, int16_t routine) {
            ScriptCommand* c = b.Add(3);
            ScriptBuilder::Set32(c, 12, count);
            ScriptBuilder::Set32(c, 20, 700300015);
            ScriptBuilder::Set16(c, 34, routine);
        };
        b.Routine(1);  // stays on the enemy side, launches two that go over
        settings(1);
        launch(2, 2);
        b.Wait(100);
        b.Routine(2);  // player side: its priority drops in place
        settings(0);
        b.Wait(100);
        b.Routine(3);  // over to the player side, then three children that come back
        settings(0);
        launch(3, 4);
        b.Wait(100);
        b.Routine(4);
        settings(1);
        b.Wait(100);
        // Over to the player side, then a line of sixteen generations that each come back, each
        // child one priority step above its parent: the last one passes the placements' priority
        // in place, in front of the objects already placed, so later walks from the head stop there.
        b.Routine(5);
        settings(0);
        launch(1, 6);
        b.Wait(100);
        for (int16_t r = 6; r <= 21; ++r) {
            b.Routine(r);
            settings(1);
            if (r < 21) launch(1, static_cast<int16_t>(r + 1));
            b.Wait(100);
        }
        NewObject(nullptr, 0x2FFFFFFF);
        NewObject(nullptr, 0x30000000);
        NewObject(nullptr, 0x30000001);
        NewObject(nullptr, 0x20000001);
        const int32_t routines[] = {1, 4, 2, 1, 3, 4, 4, 5, 4, 1, 2, 3, 1, 4, 2, 1, 1};
        StageMap.eventCount = 0;
        for (int32_t r : routines) {
            MapEvent& e = StageMap.events[StageMap.eventCount];
            e = MapEvent{};
            SetEvU8(&e, kEvType, kMapPlace);
            SetEvI32(&e, kEvPlaceX, 10 * StageMap.eventCount);
            SetEvI32(&e, kEvPlaceY, StageMap.eventCount);
            SetEvI32(&e, kEvPlaceRoutine, r);
            ++StageMap.eventCount;
        }
    };
    auto order = [] {
        std::vector<std::pair<uint32_t, int32_t>> v;
        for (TaskNode* n = TaskHead(&ObjectTasks)->next; n != TaskTail(&ObjectTasks); n = n->next)
            v.emplace_back(n->priority, n->obj->x * 7 + n->obj->direction);
        return v;
    };
    setUp();
    for (int32_t i = 0; i < StageMap.eventCount; ++i) HandleMapEvent(&StageMap.events[i]);
    const auto fromHead = order();
    setUp();
    MapControlProc(nullptr);
    EXPECT_EQ(mapIndex, StageMap.eventCount);
    EXPECT_EQ(order(), fromHead);
    EXPECT_GT(fromHead.size(), 50u);
    EXPECT_TRUE(
        std::any_of(fromHead.begin(), fromHead.end(), [](auto& p) { return p.first == 0x30000010u; }));
}

TEST_F(SpawnTest, MapPlacementAndStepRequests) {
    ScriptBuilder b(&StageScript);
    b.Routine(3);
    b.Wait(5);
    b.Routine(4);  // empty: the object ends in its first step
    MapEvent e{};
    SetEvU8(&e, kEvType, kMapPlace);
    SetEvI32(&e, kEvPlaceX, 160);
    SetEvI32(&e, kEvPlaceY, 0);
    SetEvI32(&e, kEvPlaceRoutine, 3);
    SetEvU8(&e, kEvPlaceDeathEvent, 2);
    SetEvI32(&e, kEvPlaceDeathValue, 9);
    StageMap.eventCount = 1;
    StageMap.events[0] = e;
    HandleMapEvent(&StageMap.events[0]);
    TaskNode* n = TaskHead(&ObjectTasks)->next;
    ASSERT_NE(n, TaskTail(&ObjectTasks));
    ObjRec* o = n->obj;
    EXPECT_EQ(n->priority, kMapObjectPriority);
    EXPECT_EQ(o->x, 0);
    EXPECT_EQ(o->y, -12000);
    EXPECT_EQ(o->side, 1);
    EXPECT_EQ(o->deathEvent, 2);
    EXPECT_EQ(o->deathEventValue, 9);
    EXPECT_EQ(n->callback, ObjectStepProc);
    ASSERT_EQ(HitEntries.count, 1u) << "a hit entry in its first step";
    EXPECT_EQ(HitEntries.entry[0].obj, o);
    ASSERT_EQ(DrawRequests.count, 1u) << "and a sprite request";
    EXPECT_EQ(DrawRequests.request[0].data, o);

    // An object whose script ends in this step makes neither.
    ResetWorld();
    b = ScriptBuilder(&StageScript);
    b.Routine(4);
    SetEvI32(&StageMap.events[0], kEvPlaceRoutine, 4);
    StageMap.eventCount = 1;
    HandleMapEvent(&StageMap.events[0]);
    EXPECT_EQ(HitEntries.count, 0u);
    EXPECT_EQ(DrawRequests.count, 0u);
}

}  // namespace
