// The collision pass: strict box overlap, the three kind pairs with damage, score and deaths,
// hitMode 2, beams attaching, nearest-target ties and the emptying of the hit list.
#include "spawn_fixture.h"
#include "state/replay.h"

using namespace objtest;

namespace {

class CollisionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetWorld();
        ScriptBuilder b(&StageScript);
        b.Routine(1);
        b.Wait(100);
        b.Routine(5);  // a death routine
        b.Wait(100);
        b.Routine(7);  // a reaction routine
        b.Wait(100);
        b.Routine(8);
        b.Wait(100);
        b.Wait(50);
    }
    // A player-side shot and an enemy at the given positions (1/100 pixel), each with one box.
    ObjRec* Shot(int32_t x, int32_t y, int8_t kind = 3, int32_t damage = 5) {
        ObjRec* o = NewObject();
        o->script = &StageScript;
        o->x = x;
        o->y = y;
        SetBox(o, 0, kind, -2, -2, 2, 2, damage);
        return o;
    }
    ObjRec* Enemy(int32_t x, int32_t y, int32_t life = 100) {
        ObjRec* o = NewObject();
        o->script = &StageScript;
        o->side = 1;
        o->x = x;
        o->y = y;
        o->life = life;
        SetBox(o, 0, 1, -8, -8, 8, 8);
        return o;
    }
};

TEST_F(CollisionTest, BoxesOverlapOnlyStrictly) {
    // Shot box spans x/100 - 2 .. x/100 + 2; enemy body spans -8 .. 8 around 0.
    struct Case {
        int32_t shotX, shotY;
        bool hit;
    } cases[] = {
        {1000, 0, false},   // right edge 8 meets left... shot left edge 8 == enemy right edge 8: touching
        {-1000, 0, false},  // shot right edge -8 == enemy left edge -8
        {0, 1000, false},   // shot top 8 == enemy bottom 8
        {999, 0, true},     // 9.99 px truncates to 9: left edge 7, one pixel inside
        {900, 0, true},    {0, -900, true},
    };
    for (const Case& c : cases) {
        ResetWorld();
        SetUp();
        ObjRec* s = Shot(c.shotX, c.shotY);
        ObjRec* e = Enemy(0, 0);
        CollideOnce({s, e});
        EXPECT_EQ(e->life, c.hit ? 95 : 100) << c.shotX << "," << c.shotY;
    }
}

TEST_F(CollisionTest, ShotOverTwoBodyBoxesHitsTwice) {
    ObjRec* s = Shot(0, 0);
    ObjRec* e = Enemy(0, 0);
    SetBox(e, 1, 1, -1, -1, 1, 1);
    e->scoreValue = 300;
    CollideOnce({s, e});
    EXPECT_EQ(e->life, 90);
    EXPECT_EQ(GameStatus.score, 20);  // 10 per damaging hit on a scored enemy
}

TEST_F(CollisionTest, BodyOnlyContactDoesNotHurtTheShip) {
    // Enemy with a large body and a small attack box far from the ship.
    ObjRec* ship = Shot(0, 0, 1);
    ship->life = 10;
    ObjRec* e = Enemy(0, 0);
    SetBox(e, 1, 3, 50, 50, 52, 52, 99);
    CollideOnce({ship, e});
    EXPECT_EQ(ship->life, 10);
    EXPECT_EQ(e->life, 100);  // body against body does nothing
}

TEST_F(CollisionTest, HitMode2TakesNoDamageButTheBulletReacts) {
    ObjRec* ship = Shot(0, 0, 1);
    ship->life = 10;
    ship->hitMode = 2;
    ObjRec* bullet = Enemy(0, 0);
    SetBox(bullet, 0, 3, -4, -4, 4, 4, 7);
    bullet->onHitEnabled[0] = 1;
    bullet->onHitMode[0] = 0;
    bullet->onHitRoutine[0] = 7;
    CollideOnce({ship, bullet});
    EXPECT_EQ(ship->life, 10);
    EXPECT_EQ(bullet->routine, 7);
}

// --invincible: only the ship of a trial game is spared, and its bullet still reacts as on a hit.
TEST_F(CollisionTest, AnInvincibleShipIsHurtOnlyOutsideATrialGame) {
    const struct {
        bool invincible;
        uint8_t trial;
        bool isShip;
        int32_t life;
    } cases[] = {
        {true, 1, true, 10},
        {true, 0, true, 3},  // a game from the title after the trial is played by the rules
        {true, 1, false, 3},
        {false, 1, true, 3},  // another player-side object; no --invincible
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.invincible << " " << int{c.trial} << " " << c.isShip);
        ResetWorld();
        ObjRec* ship = Shot(0, 0, 1);
        ship->life = 10;
        ObjRec* bullet = Enemy(0, 0);
        SetBox(bullet, 0, 3, -4, -4, 4, 4, 7);
        bullet->onHitEnabled[0] = 1;
        bullet->onHitMode[0] = 0;
        bullet->onHitRoutine[0] = 7;
        GameStatus.StageProgress.player = c.isShip ? ship : nullptr;
        ShipInvincible = c.invincible;
        TrialGame = c.trial;
        CollideOnce({ship, bullet});
        ShipInvincible = false;
        TrialGame = 0;
        GameStatus.StageProgress.player = nullptr;
        EXPECT_EQ(ship->life, c.life);
        EXPECT_EQ(bullet->routine, 7);
    }
}

TEST_F(CollisionTest, ShipDestroyedWithDeathRoutineAndSurvivorFlashes) {
    ObjRec* ship = Shot(0, 0, 1);
    ship->life = 5;
    ship->deathRoutine = 5;
    ship->scoreValue = 40;
    ship->flashOnHit = 1;
    ObjRec* bullet = Enemy(0, 0);
    SetBox(bullet, 0, 3, -4, -4, 4, 4, 3);
    CollideOnce({ship, bullet});
    EXPECT_EQ(ship->life, 2);
    EXPECT_EQ(ship->flash, 255);
    EXPECT_EQ(ship->phase, 0);
    ship->flash = -1;
    CollideOnce({ship, bullet});
    EXPECT_EQ(ship->life, -1);
    EXPECT_EQ(ship->routine, 5);
    EXPECT_EQ(ship->phase, 2);
    EXPECT_EQ(ship->flash, -1);
    EXPECT_EQ(GameStatus.invulnerableTimer, 100);
    EXPECT_EQ(GameStatus.endCount, 4);
    // Destroyed: no further part in hit tests.
    CollideOnce({ship, bullet});
    EXPECT_EQ(ship->life, -1);
}

TEST_F(CollisionTest, ScoreForHitsAndDestructionByShotAndBeam) {
    struct Case {
        int8_t kind;
        int32_t scoreValue;
        int32_t expectScore;
    } cases[] = {{3, 500, 510}, {4, 500, 510}, {3, 0, 0}, {4, 0, 0}};
    for (const Case& c : cases) {
        ResetWorld();
        SetUp();
        ObjRec* s = Shot(0, 0, c.kind, 200);
        ObjRec* e = Enemy(0, 0, 100);
        e->deathRoutine = 5;
        e->scoreValue = c.scoreValue;
        CollideOnce({s, e});
        EXPECT_EQ(e->life, -100);
        EXPECT_EQ(e->phase, 2);
        EXPECT_EQ(e->routine, 5);
        EXPECT_EQ(GameStatus.score, c.expectScore) << int(c.kind);
        EXPECT_EQ(GameStatus.endCount, c.scoreValue / 10);
    }
}

TEST_F(CollisionTest, BeamAttachesToTheFirstBodyAndStopsTesting) {
    ObjRec* beam = Shot(0, 0, 4, 1);
    beam->onHitEnabled[1] = 1;
    beam->onHitMode[1] = 1;  // insert: the running routine stays
    beam->onHitRoutine[1] = 8;
    beam->routine = 1;
    LoadRoutine(beam, 0);
    ObjRec* e = Enemy(0, 0);
    SetBox(e, 0, 0, 0, 0, 0, 0);
    SetBox(e, 2, 1, -8, -8, 8, 8);
    e->flashOnHit = 1;
    CollideOnce({beam, e});
    EXPECT_EQ(beam->attachedTo, e);
    EXPECT_EQ(beam->attachedBox, 2);
    EXPECT_EQ(e->life, 99);
    EXPECT_EQ(e->flash, 255);
    EXPECT_EQ(beam->routine, 1);
    EXPECT_EQ(beam->cmdCursor->next->command, &StageScript.commands[StageScript.routines[8].firstCommand + 1])
        << "inserted from the routine's second command";
    // Attached: it takes no further part.
    CollideOnce({beam, e});
    EXPECT_EQ(e->life, 99);
}

TEST_F(CollisionTest, NearestTargetTiesGoToTheLaterEntry) {
    ObjRec* s = Shot(0, 0);
    SetBox(s, 0, 0, 0, 0, 0, 0);     // no boxes: targeting only
    ObjRec* low = Enemy(0, 3000);    // 30 px below
    ObjRec* high = Enemy(0, -3000);  // 30 px above: later in the list (entries by descending y)
    ObjRec* far = Enemy(0, 5000);
    CollideOnce({s, low, high, far});
    EXPECT_EQ(s->target, high);
    // Whole-pixel distances: 3000.4 truncates to 3000 and ties with 3000; the later entry wins.
    ResetWorld();
    SetUp();
    s = Shot(0, 0);
    ObjRec* a = Enemy(50, -3000);  // sqrt(3000^2 + 50^2) = 3000.42
    ObjRec* b = Enemy(0, 3000);
    CollideOnce({s, a, b});
    EXPECT_EQ(s->target, a);
    // Untargetable enemies are never chosen; with no enemy at all the target is cleared.
    ResetWorld();
    SetUp();
    s = Shot(0, 0);
    ObjRec* hidden = Enemy(0, 100);
    hidden->untargetable = 1;
    ObjRec* seen = Enemy(0, 9000);
    CollideOnce({s, hidden, seen});
    EXPECT_EQ(s->target, seen);
    CollideOnce({s});
    EXPECT_EQ(s->target, nullptr);
}

TEST_F(CollisionTest, PassEmptiesTheHitList) {
    ObjRec* s = Shot(0, 0);
    ObjRec* e = Enemy(0, 11000);
    ObjRec* e2 = Enemy(0, -11000);
    CollideOnce({s, e, e2});
    EXPECT_EQ(HitEntries.count, 0u);
    EXPECT_EQ(HitEntries.firstPlayer, HitList::kNone);
    EXPECT_EQ(HitEntries.firstEnemy, HitList::kNone);
}

}  // namespace
