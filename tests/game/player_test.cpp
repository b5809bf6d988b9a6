// The player ship: movement, banking routines, clamping, attack selection and firing with
// cooldowns and one-shot intervals, fired objects, invulnerability and the input task's replay path.
#include <initializer_list>

#include "objects/task_priorities.h"
#include "spawn_fixture.h"

using namespace objtest;

namespace {

// Steps the ship by hand, one PlayerStepProc call per frame, and checks its record, the key and
// attack markers and the task list. SetUp rebuilds the world for each test, writes a player
// script, then adds the ship's task and runs its initialiser, so a test's first Step is a normal
// frame. Step replaces the whole keyboard state and empties the hit and draw lists afterwards,
// while KeyHeld and AttackHeld carry over from step to step; the press, hold and release tests
// depend on that.
constexpr uint8_t kA = 44, kB = 45, kC = 28;

class PlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetWorld();
        GameStatus.gameKeys[0] = kA;
        GameStatus.gameKeys[1] = kB;
        GameStatus.gameKeys[2] = kC;
        SystemData.slotAttackA = 0;
        SystemData.slotAttackB = 1;
        ScriptBuilder b(&PlayerScript);
        for (int r = 0; r <= 5; ++r) {  // 0..4 movement routines, 5 the ship's start routine
            b.Routine(r);
            // A bank skips its routine's first command, so a second one is needed for the ship to
            // wait on. 1000 frames outlasts every test here.
            b.Wait(1000);
            b.Wait(1000);
        }
        b.Routine(10);  // what an attack fires
        b.Wait(1000);
        node_ = AddTask(PlayerInitProc, kPlayerTaskPriority, TaskHead(&ObjectTasks), &ObjectTasks, nullptr,
                        nullptr, "JiKIInitProc");
        // The first call runs the initialiser, which hands the node to PlayerStepProc. The ship's
        // fields are written only after it.
        node_->callback(node_);
        ship_ = node_->obj;
        GameStatus.StageProgress.player = ship_;
        ship_->phase = 1;
        // Slot i holds routine i, so the routine a test reads names the slot chosen: 0 level, 1
        // right, 2 left, 3 back from right, 4 back from left.
        for (int i = 0; i < 5; ++i) ship_->moveRoutine[i] = static_cast<int16_t>(i);
        ship_->drawLayer = 3;
        Drain();
    }
    // Empties the per-frame lists the way the collision and draw passes would.
    void Drain() {
        ResetHitList(&HitEntries);
        ResetDrawList(&DrawRequests);
    }
    void Step(std::initializer_list<uint8_t> keys) {
        std::memset(KeyState, 0, sizeof KeyState);
        // A held key must be named again in each Step, as the memset above releases the rest.
        for (uint8_t k : keys) KeyState[k] = 0x80;
        PlayerStepProc(node_);
        Drain();
    }
    // Counts tasks still in the list. It works as a running total because routine 10 waits far
    // longer than a test lasts.
    int Fired() {
        int n = 0;
        for (TaskNode* t = TaskHead(&ObjectTasks)->next; t != TaskTail(&ObjectTasks); t = t->next)
            if (t->owner == node_) ++n;
        return n;
    }
    void Attack(int n, int16_t routine, int16_t mode, int16_t interval) {
        ship_->attackRoutine[n] = routine;
        ship_->attackMode[n] = mode;
        ship_->attackInterval[n] = interval;
    }
    TaskNode* node_ = nullptr;
    ObjRec* ship_ = nullptr;
};

TEST_F(PlayerTest, InitialiserSetsUpTheShip) {
    EXPECT_EQ(node_->callback, PlayerStepProc);
    EXPECT_EQ(ship_->script, &PlayerScript);
    EXPECT_EQ(ship_->image, &PlayerSheet);
    EXPECT_EQ(ship_->aimMode, -1);
    EXPECT_EQ(ship_->flash, -1);
    EXPECT_EQ(ship_->x, 0);
    EXPECT_EQ(node_->drawable, 1);
}

TEST_F(PlayerTest, MovementAndClamping) {
    Step({kKeyLeft, kKeyRight});
    EXPECT_EQ(ship_->x, -300) << "left is tested first";
    EXPECT_EQ(ship_->bank, 2);
    EXPECT_EQ(ship_->routine, 2);
    Step({kKeyUp, kKeyDown});
    EXPECT_EQ(ship_->y, 0);
    Step({kKeyUp, kKeyRight});
    EXPECT_EQ(ship_->x, 0);
    EXPECT_EQ(ship_->y, -300) << "diagonals move 3 px on both axes";
    // Positions are hundredths of a pixel: 160 and 120 px, the right and bottom limits. Another
    // 300 on either axis would pass them, so both must stay put.
    ship_->x = 16000;
    ship_->y = 12000;
    Step({kKeyRight, kKeyDown});
    EXPECT_EQ(ship_->x, 16000);
    EXPECT_EQ(ship_->y, 12000);
    EXPECT_EQ(ship_->bank, 1);
    EXPECT_EQ(ship_->routine, 1);
}

TEST_F(PlayerTest, BankingRoutinesOnPressAndRelease) {
    Step({kKeyLeft});
    EXPECT_EQ(ship_->routine, 2);
    EXPECT_EQ(ship_->cmdCursor->position, 1) << "the bank routine's first command is skipped";
    Step({kKeyLeft});
    EXPECT_EQ(ship_->cmdCursor->position, 2) << "held: the routine runs on instead of reloading";
    ship_->moveRoutine[4] = 0;  // no back-from-left routine: the level routine
    // A level routine other than 0 shows that the empty slot 4 leads to slot 0's content, not to
    // routine 0 itself.
    ship_->moveRoutine[0] = 5;
    Step({});
    EXPECT_EQ(ship_->bank, 0);
    EXPECT_EQ(ship_->routine, 5);
    EXPECT_EQ(KeyHeld[kKeyLeft], 0);
    Step({kKeyRight});
    Step({});
    EXPECT_EQ(ship_->routine, 3) << "the back-from-right routine";
    Step({});
    EXPECT_EQ(ship_->routine, 3) << "nothing more once released";
}

// The bank markers change only when a bank starts: a right marker left set by the trigger function
// (a pause menu reading the arrows) while the ship banks left survives, and after the left release
// the next frame runs the back-from-right routine.
TEST_F(PlayerTest, HeldBankLeavesTheOtherMarkerAlone) {
    Step({kKeyLeft});
    KeyHeld[kKeyRight] = 1;
    Step({kKeyLeft});
    EXPECT_EQ(KeyHeld[kKeyRight], 1);
    EXPECT_EQ(ship_->x, -600);
    Step({});
    EXPECT_EQ(ship_->routine, 4) << "back from left";
    EXPECT_EQ(KeyHeld[kKeyRight], 1);
    Step({});
    EXPECT_EQ(ship_->routine, 3) << "back from right, for the marker that was left";
    EXPECT_EQ(KeyHeld[kKeyRight], 0);
}

TEST_F(PlayerTest, OneShotIntervalFiresOncePerPress) {
    Attack(0, 10, 0, kOneShotInterval);
    Step({kA});
    Step({kA});
    Step({kA});
    EXPECT_EQ(Fired(), 1);
    EXPECT_EQ(AttackHeld[0], 1);
    Step({});
    EXPECT_EQ(AttackHeld[0], 0);
    Step({kA});
    EXPECT_EQ(Fired(), 2) << "fires again the frame it is pressed again";
}

TEST_F(PlayerTest, AddingBReleasesAttackZeroAndStartsAttackTwo) {
    Attack(0, 10, 0, kOneShotInterval);
    // A with B is attack 2, not attack 0 plus attack 1. The change must clear attack 0's one-shot
    // cooldown and fire attack 2 in the same frame, which makes two objects.
    Attack(2, 10, 0, 10);
    Step({kA});
    EXPECT_EQ(ship_->attackCooldown[0], kOneShotInterval);
    Step({kA, kB});
    EXPECT_EQ(ship_->attackCooldown[0], 0);
    EXPECT_EQ(ship_->attackCooldown[2], 10);
    EXPECT_EQ(Fired(), 2);
    EXPECT_EQ(AttackHeld[2], 1);
    EXPECT_EQ(AttackHeld[0], 0);
}

TEST_F(PlayerTest, AttackNumbersFromButtons) {
    // C turns B into attack 3 but changes nothing once A is down: A with C stays 0, and all three
    // stay 2.
    struct Case {
        std::initializer_list<uint8_t> keys;
        int32_t n;
    } cases[] = {
        {{}, -1},      {{kA}, 0}, {{kB}, 1},     {{kA, kB}, 2},
        {{kB, kC}, 3}, {{kC}, 4}, {{kA, kC}, 0}, {{kA, kB, kC}, 2},
    };
    for (const Case& c : cases) {
        uint8_t keys[256] = {};
        for (uint8_t k : c.keys) keys[k] = 0x80;
        EXPECT_EQ(AttackNumber(keys), c.n);
    }
}

TEST_F(PlayerTest, CooldownRepeatsAndModeOneSwitchesTheShip) {
    Attack(1, 10, 0, 5);
    int firedAt[3] = {}, count = 0;
    // An interval of 5 fires on frames 0, 5 and 10, so twelve frames are enough. The count limit
    // keeps firedAt in bounds.
    for (int f = 0; f < 12 && count < 3; ++f) {
        int before = Fired();
        Step({kB});
        if (Fired() > before) firedAt[count++] = f;
    }
    EXPECT_EQ(firedAt[0], 0);
    EXPECT_EQ(firedAt[1], 5);
    EXPECT_EQ(firedAt[2], 10);

    // Mode 1 loads routine 5 into the ship itself instead of launching an object.
    Attack(4, 5, 1, 0);
    Step({kC});
    EXPECT_EQ(ship_->routine, 5);
    EXPECT_EQ(ship_->cmdCursor->position, 1);
}

TEST_F(PlayerTest, FiredObjectStartsAtTheShip) {
    Attack(0, 10, 0, 0);
    ship_->x = 1200;
    ship_->y = -300;
    ship_->direction = 4500;
    ship_->side = 0;
    Step({kA});
    // The child's priority is one above the ship's, which places it directly behind the ship in
    // the list.
    TaskNode* t = node_->next;
    ASSERT_EQ(t->owner, node_);
    ObjRec* c = t->obj;
    EXPECT_EQ(t->priority, kPlayerTaskPriority + 1);
    // The child has already run in its creation frame, so the mark makes a task run pass it over
    // once. It is still set because Step calls the ship directly, without RunTasks.
    EXPECT_EQ(t->skip, 1u);
    EXPECT_EQ(t->callback, ObjectStepProc);
    EXPECT_EQ(c->x, 1200);
    EXPECT_EQ(c->y, -300);
    EXPECT_EQ(c->drawLayer, 4);
    EXPECT_EQ(c->direction, 4500);
    EXPECT_EQ(c->routine, 10);
    EXPECT_EQ(c->wait, 999) << "its first command ran in the creation frame";
    EXPECT_EQ(c->followX, 1);
    EXPECT_EQ(c->parentLastX, 1200);
    EXPECT_EQ(ship_->childCount, 1);
}

TEST_F(PlayerTest, InvulnerableShipMakesNoHitEntry) {
    GameStatus.invulnerableTimer = 2;
    for (int f = 0; f < 3; ++f) {
        // Step would drain the hit list before it could be checked, so the frame is run by hand. A
        // timer of 2 covers frames 0 and 1; the entry appears on frame 2.
        std::memset(KeyState, 0, sizeof KeyState);
        PlayerStepProc(node_);
        EXPECT_EQ(HitEntries.firstPlayer != HitList::kNone, f == 2) << f;
        Drain();
    }
    EXPECT_EQ(GameStatus.invulnerableTimer, 0);
    GameStatus.paused = 1;
    ship_->x = 0;
    Step({kKeyRight});
    EXPECT_EQ(ship_->x, 0) << "paused: nothing acts";
}

TEST_F(PlayerTest, InputTaskPlaysReplaysBack) {
    ReplayRecords[0].frame = 0;
    std::memset(ReplayRecords[0].keys, 0, 256);
    ReplayRecords[0].keys[kKeyUp] = 0x80;
    replayLoaded = 1;
    replayPosition = 0;
    replayActive = 1;
    InputTaskProc(nullptr);
    EXPECT_EQ(KeyState[kKeyUp], 0x80);
    // Replayed keys last for one frame: without a matching record, Up must be released, not
    // carried over.
    frameCounter = 1;
    InputTaskProc(nullptr);
    EXPECT_EQ(KeyState[kKeyUp], 0) << "no record for this frame";
    replayActive = 0;
}

}  // namespace
