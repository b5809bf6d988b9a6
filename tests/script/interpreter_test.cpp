// The per-frame step: motion through the tables, waits, the runaway guard, screen bounds, orbit,
// the end of disposable objects and of the player's phases.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "script/external.h"
#include "script/script_where.h"
#include "script_fixture.h"

namespace {

// Runs single frame steps of scripted objects through RunScriptStep and compares the object
// records with numbers worked out by hand. The usual path is a short script text given to Load,
// Spawn to start an object on one of its routines, fields set by hand where the script does not
// set them, then a step. A step returns 0 while the object goes on and 1 when it has ended. Flags,
// GameStatus, key tables and hooks are globals, so loops over cases call SetUp again and the hook
// test puts the old hooks back itself.
class StepTest : public ScriptTest {};

// Up gives -99 and down gives 100 for the same speed: the sine table holds integers and the result
// loses its fraction, so a change in the table or in the rounding shows up here.
TEST_F(StepTest, SpeedAlongTheFourDirections) {
    struct Case {
        int dir;
        int dx, dy;
    } cases[] = {{360, 100, 0}, {180, -100, 0}, {90, 0, -99}, {270, 0, 100}};
    for (const Case& c : cases) {
        // GoogleTest calls SetUp once per test, not once per loop round, so each case asks for a
        // fresh state itself.
        SetUp();
        // Direction 360 is 36000, which the step wraps to 0 (a plain 0 would mean "unchanged").
        Load("routine 1\n Move wait=1000 speed=100 dir=" + std::to_string(c.dir) + "\n");
        TaskNode* node = Spawn(1);
        ASSERT_EQ(RunScriptStep(node), 0);
        // The first step has already run Move and moved the object, so the position is taken after
        // it and the difference covers exactly one step of motion.
        int x = node->obj->x, y = node->obj->y;
        RunScriptStep(node);
        EXPECT_EQ(node->obj->x - x, c.dx) << c.dir;
        EXPECT_EQ(node->obj->y - y, c.dy) << c.dir;
    }
}

TEST_F(StepTest, WaitThenNextCommandThenRemoval) {
    Load(R"(
routine 1
    Move wait=5 vx=10
    FlagOp flag=3 add=1
)");
    TaskNode* node = Spawn(1);
    // The step that runs Move also moves the object and counts as the first of the five waits: x
    // is 10 after frame 1 and 50 after frame 5.
    for (int frame = 1; frame <= 5; ++frame) {
        EXPECT_EQ(RunScriptStep(node), 0) << frame;
        EXPECT_EQ(node->obj->x, 10 * frame);
        EXPECT_EQ(ScriptFlags[0][3], 0);
    }
    // Frame 6: the next command runs and the routine is used up, which ends the object.
    EXPECT_EQ(RunScriptStep(node), 1);
    EXPECT_EQ(ScriptFlags[0][3], 1);
    EXPECT_EQ(node->obj->active, 0);
    EXPECT_EQ(node->callback, RemoveObjectTask);
    // The frame that ends the object adds no motion, though vx is still 10; otherwise x would be
    // 60.
    EXPECT_EQ(node->obj->x, 50);
}

TEST_F(StepTest, RunawayGuardStopsCommandsForGood) {
    Load(R"(
routine 1 spin
    FlagOp flag=1 add=1
    Jump routine=spin
)");
    TaskNode* node = Spawn(1);
    // Set by hand because this routine has no Move; the motion shows that the step still reaches
    // its later part after the guard has tripped.
    node->obj->vx = 7;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunScriptStep(node), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("なぜ?"), std::string::npos);
    // 301 commands ran: 151 of them the counter.
    EXPECT_EQ(ScriptFlags[0][1], 151);
    // With wait at -1 the next step runs no command, so the counter stays at 151 while x goes from
    // 7 to 14.
    EXPECT_EQ(node->obj->wait, -1);
    RunScriptStep(node);
    EXPECT_EQ(ScriptFlags[0][1], 151);
    EXPECT_EQ(node->obj->x, 14);  // it keeps moving
}

// Each fault a script meets at run time also writes one line naming where, with the routine's name
// from the table beside the binary; the same command does not say it twice.
TEST_F(StepTest, RunTimeFaultsSayWhere) {
    // The process id keeps test runs that share the temporary folder apart.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zelvane_where_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The table's name is the script's path with .names added. Only the entry for 12 is usable: a
    // line without a number and a number above 255 must not upset the reading. The stream is a
    // temporary, so the file is closed and complete after this statement.
    std::ofstream(dir / "Stage1Emy.spt.names") << "12 boss_phase2\nbad line\n999 out_of_range\n";
    const struct {
        const char* source;
        int side;
        // Commands are counted from 0 within the routine. In the first case 43 rounds of seven
        // commands make 301, so the guard trips on the seventh one, command 6.
        const char* line;
    } cases[] = {
        // Seven commands a round: the 301st run is the Jump.
        {"routine 12 boss_phase2\n Look x=1\n Look x=2\n Look x=3\n Look x=4\n Look x=5\n Look x=6\n"
         " Jump routine=boss_phase2\n",
         1,
         "Stage1Emy.spt: routine 12 (boss_phase2), command 6 (Jump), node 2: more than 300 commands in one "
         "step\n"},
        {"routine 12\n Look x=1\n op 13\n Move wait=5\n", 1,
         "Stage1Emy.spt: routine 12 (boss_phase2), command 1 (op 13), node 2: not a command"},
        {"routine 12\n PlaySound n=3\n Move wait=5\n", 2,
         "Stage1Emy.spt: routine 12 (boss_phase2), command 0 (PlaySound), node 2: the sound did not play\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        Load(c.source);
        // Only the path is noted: the folder holds the names table but no Stage1Emy.spt, as the
        // script itself came from Load.
        NoteScriptSource(&StageScript, (dir / "Stage1Emy.spt").c_str());
        TaskNode* node = Spawn(12);
        node->obj->side = static_cast<uint8_t>(c.side);
        testing::internal::CaptureStderr();
        RunScriptStep(node);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        // Rewinding the routine and clearing wait makes the same object meet the same command
        // again. Without the cleared wait the runaway case, left at -1, would run nothing and
        // prove nothing.
        LoadRoutine(node->obj, 0);
        node->obj->wait = 0;
        testing::internal::CaptureStderr();
        RunScriptStep(node);
        err = testing::internal::GetCapturedStderr();
        // Looks for the script's name alone, so a where-line with any other wording would fail
        // too.
        EXPECT_EQ(err.find("Stage1Emy.spt:"), std::string::npos) << err;
    }
    // Without a table the line names numbers alone.
    SetUp();
    // Two commands a round: run 301 is odd, so here the guard trips on Look, command 0, and not on
    // the Jump.
    Load("routine 3\n Look x=1\n Jump routine=3\n");
    NoteScriptSource(&StageScript, (dir / "Other.spt").c_str());
    TaskNode* node = Spawn(3);
    testing::internal::CaptureStderr();
    RunScriptStep(node);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Other.spt: routine 3, command 0 (Look), node 2:"),
              std::string::npos);
    std::filesystem::remove_all(dir);
}

// With right=10 the last position inside is 17000. Both objects start exactly there; one stays and
// lives, the other is put on 17001 and ends.
TEST_F(StepTest, ScreenBoundsEndBeforeMotion) {
    Load("routine 1\n Settings right=10 side=1\n Move wait=100\n");
    TaskNode* inside = Spawn(1, 16000 + 1000);
    TaskNode* outside = Spawn(1, 16000 + 1000);
    EXPECT_EQ(RunScriptStep(inside), 0);
    // This step runs Settings, so the bounds are in force before the object is pushed over the
    // edge.
    RunScriptStep(outside);
    // A speed that would show: if motion came before the bounds check, x would be 5 more when the
    // object ends.
    outside->obj->vx = 5;
    outside->obj->x += 1;
    int x = outside->obj->x;
    EXPECT_EQ(RunScriptStep(inside), 0);
    EXPECT_EQ(RunScriptStep(outside), 1);
    EXPECT_EQ(outside->obj->x, x);
    EXPECT_EQ(outside->obj->active, 0);
}

TEST_F(StepTest, OrbitAndParentlessSteps) {
    Load("routine 1\n Move wait=100\n");
    TaskNode* parentNode = Spawn(1, 1000, 2000);
    TaskNode* node = Spawn(1);
    ObjRec* obj = node->obj;
    obj->parent = parentNode->obj;
    obj->orbitMode = 1;
    obj->orbitRadius = 3000;
    // The orbit angle is in whole degrees while rotation is in hundredths. With the parent's
    // rotation at 0, angle 90 lies straight to the right, so the whole radius goes into x.
    obj->orbitAngle = 90;
    RunScriptStep(node);
    EXPECT_EQ(obj->x, 1000 + 3000);
    EXPECT_EQ(obj->y, 2000);
    // Rotation 9000 puts it straight up: -SinTable[90] * 3000 >> 10 = -2998 (rounded down).
    parentNode->obj->rotation = 9000;
    RunScriptStep(node);
    EXPECT_EQ(obj->x, 1000 + ((3000 * CosTable[90]) >> 10));
    // The minus sign belongs inside the shift. SinTable[90] is 1023, and -1023 * 3000 >> 10 rounds
    // down to -2998, while negating after the shift would give -2997.
    EXPECT_EQ(obj->y, 2000 + ((-SinTable[90] * 3000) >> 10));
    // Without a parent the orbit and the parent-dependent aim modes do nothing.
    obj->parent = nullptr;
    // orbitMode is still 1 here, so each of these steps passes both the orbit and the aim code
    // with a null parent.
    for (int mode : {4, 5, 11}) {
        obj->aimMode = static_cast<int8_t>(mode);
        obj->direction = 1200;
        EXPECT_EQ(RunScriptStep(node), 0);
        EXPECT_EQ(obj->direction, 1200);
    }
}

// One step of an idle object from a prepared state, values worked out by hand.
TEST_F(StepTest, PerFrameFieldsInStepOrder) {
    // A case sets only the fields it is about; the rest stay as the fixture and Spawn left them.
    struct Case {
        const char* what;
        std::function<void(ObjRec&, ObjRec&, ObjRec&)> prepare;  // object, parent, player
        // Angles are hundredths of a degree, wrapped at 36000. Rotation is direction - 9000 +
        // spin: 4500 - 9000 + 100 = -4400, wrapped to 31600, and facing a player straight to the
        // right gives 0 - 9000 + 100, so 27100. The other way adds 9000: rotation 4500 gives
        // direction 13500, and 1000 gives 10000.
        std::function<bool(const ObjRec&)> check;
    } cases[] = {
        {"timer mode 2 stops turning before the turn",
         [](ObjRec& o, ObjRec&, ObjRec&) {
             // The timer is already 0, so the mode takes effect in this step. Had the turn come
             // first, direction would be 1500.
             o.timerMode = 2, o.aimMode = -1, o.turnRate = 500, o.direction = 1000;
         },
         [](const ObjRec& o) { return o.turnRate == 0 && o.direction == 1000; }},
        {"timer mode 3 takes the next aim mode: 3 follows the rotation",
         [](ObjRec& o, ObjRec&, ObjRec&) { o.timerMode = 3, o.aimModeNext = 3, o.rotation = 4500; },
         [](const ObjRec& o) { return o.aimMode == 3 && o.direction == 13500; }},
        {"a running timer counts down", [](ObjRec& o, ObjRec&, ObjRec&) { o.timerMode = 1, o.timer = 5; },
         [](const ObjRec& o) { return o.timer == 4 && o.active == 1; }},
        {"rotation follows the direction, wrapped once",
         [](ObjRec& o, ObjRec&, ObjRec&) { o.rotationMode = 1, o.direction = 4500, o.spin = 100; },
         [](const ObjRec& o) { return o.rotation == 31600; }},
        {"free turning across 0",
         [](ObjRec& o, ObjRec&, ObjRec&) { o.aimMode = -1, o.turnRate = 500, o.direction = 35800; },
         [](const ObjRec& o) { return o.direction == 300; }},
        {"a shrinking scale stops at 10", [](ObjRec& o, ObjRec&, ObjRec&) { o.scaleRate = -5; },
         [](const ObjRec& o) { return o.scale == 10; }},
        {"speed moves before the acceleration, then stops at 0",
         [](ObjRec& o, ObjRec&, ObjRec&) { o.speed = 30, o.accel = -50, o.vx = 7, o.vy = -3; },
         [](const ObjRec& o) { return o.x == 37 && o.y == -3 && o.speed == 0; }},
        {"ground scroll", [](ObjRec& o, ObjRec&, ObjRec&) { o.groundScroll = 1; },
         [](const ObjRec& o) { return o.y == 150; }},
        {"aim at the player turns by the limit",
         [](ObjRec& o, ObjRec&, ObjRec& pl) { o.aimMode = 1, o.aimLimit = 500, pl.y = -5000; },
         [](const ObjRec& o) { return o.direction == 500; }},
        {"face the player",
         [](ObjRec& o, ObjRec&, ObjRec& pl) { o.rotationMode = 3, o.spin = 100, pl.x = 5000; },
         [](const ObjRec& o) { return o.rotation == 27100; }},
        {"take the parent's direction",
         [](ObjRec& o, ObjRec& pa, ObjRec&) { o.aimMode = 4, pa.direction = 12300; },
         [](const ObjRec& o) { return o.direction == 12300; }},
        {"take the parent's rotation",
         [](ObjRec& o, ObjRec& pa, ObjRec&) { o.aimMode = 11, pa.rotation = 1000; },
         [](const ObjRec& o) { return o.direction == 10000; }},
        {"follow the creating task in x only",
         [](ObjRec& o, ObjRec& pa, ObjRec&) { o.followX = 1, o.parentLastX = 200, pa.x = 500, pa.y = 900; },
         [](const ObjRec& o) { return o.x == 300 && o.parentLastX == 500 && o.y == 0; }},
    };
    for (const Case& c : cases) {
        SetUp();
        // Move has no operands but wait, so it leaves the prepared speeds and angles alone
        // although it runs in the measured step.
        Load("routine 1\n Move wait=100\n");
        TaskNode* parentNode = Spawn(1);
        TaskNode* playerNode = Spawn(1);
        TaskNode* node = Spawn(1);
        // owner, the creating task, and parent are separate links. Both lead to the same object
        // here, so cases that use either share one set-up.
        node->owner = parentNode;
        ObjRec& o = *node->obj;
        o.parent = parentNode->obj;
        GameStatus.StageProgress.player = playerNode->obj;
        GameStatus.StageProgress.scrollSpeed = 150;
        c.prepare(o, *parentNode->obj, *playerNode->obj);
        // Only this node is stepped; parent and player stay exactly as the case placed them.
        EXPECT_EQ(RunScriptStep(node), 0) << c.what;
        EXPECT_TRUE(c.check(o)) << c.what;
        // Move sets 100 and the same step takes one off, which shows that the command ran before
        // the fields were checked.
        EXPECT_EQ(o.wait, 99) << c.what;
    }
}

// The stage's reaction to an ending object is the game layer's; here only its calls are seen.
std::vector<std::pair<int32_t, int32_t>> DeathEvents;
void RecordDeathEvent(int32_t event, int32_t value) {
    DeathEvents.emplace_back(event, value);
}

TEST_F(StepTest, SettingsEndingAChildCountsOnce) {
    Load(R"(
routine 1
    Move wait=100
routine 2
    Settings side=1 right=-200
)");
    const ScriptHooksRec saved = ScriptHooks;
    // The hook is global, so the old set is kept above and put back at the end. Only EXPECT checks
    // lie between, and these do not leave the test early.
    ScriptHooks.deathEvent = RecordDeathEvent;
    DeathEvents.clear();
    TaskNode* parentNode = Spawn(1);
    TaskNode* node = Spawn(2);
    // Spawn makes two unrelated objects; the link and the parent's count are set by hand and must
    // agree, or the count after the end would mean nothing.
    node->obj->parent = parentNode->obj;
    node->obj->deathEvent = 1;
    node->obj->deathEventValue = 200;
    parentNode->obj->childCount = 1;
    EXPECT_EQ(RunScriptStep(node), 1);
    EXPECT_EQ(parentNode->obj->childCount, 0);
    EXPECT_EQ(DeathEvents, (std::vector<std::pair<int32_t, int32_t>>{{1, 200}}));
    // A second end of the same object returns 0 and has no effect. If it ran again, childCount
    // would fall to -1 and the event would be recorded twice.
    EXPECT_EQ(EndScript(node), 0);
    EXPECT_EQ(parentNode->obj->childCount, 0);
    EXPECT_EQ(DeathEvents.size(), 1u);
    ScriptHooks = saved;
}

TEST_F(StepTest, PlayerPhasesAtTheEndOfARoutine) {
    Load(R"(
routine 1 revive
    Vitals life=11
    Vitals life=12
routine 2 level
    Vitals life=21
    Move wait=100
routine 3 right
    Vitals life=31
    Move wait=100
)");
    TaskNode* node = Spawn(1);
    ObjRec* obj = node->obj;
    // An object that is not disposable goes on to another phase when its routine is used up,
    // instead of being removed.
    obj->disposable = 0;
    obj->moveRoutine[0] = 2;
    obj->moveRoutine[1] = 3;
    // The bank selects the entry of moveRoutine: entry 1 holds routine 3, so life becomes 31 and
    // not the 21 of routine 2.
    obj->bank = 1;
    obj->routine = 9;  // empty: used up at once
    LoadRoutine(obj, 0);
    EXPECT_EQ(RunScriptStep(node), 0);
    EXPECT_EQ(obj->phase, 1);
    EXPECT_EQ(obj->routine, 3);
    EXPECT_EQ(obj->life, 31);
    // The new routine starts within the same step: Vitals and Move have both run and one frame of
    // the wait is already gone.
    EXPECT_EQ(obj->wait, 99);

    // The death routine runs out with no lives left: the continue screen opens and the revive
    // routine (0 means routine 1) still loads.
    obj->phase = 2;
    obj->attackCooldown[3] = 9;
    GameStatus.lives = 0;
    // KeyHeld is indexed by key code and AttackHeld by action, so action 2 is tied to code 44 here
    // to see both cleared.
    GameStatus.gameKeys[2] = 44;
    KeyHeld[44] = 1;
    AttackHeld[2] = 1;
    EXPECT_EQ(EndScript(node), 1);
    EXPECT_EQ(GameStatus.lives, -1);
    EXPECT_EQ(GameStatus.paused, 1);
    EXPECT_EQ(GameStatus.playState, 2);
    EXPECT_EQ(obj->phase, 0);
    EXPECT_EQ(obj->routine, 1);
    EXPECT_EQ(obj->attackCooldown[3], 0);
    EXPECT_EQ(KeyHeld[44], 0);
    EXPECT_EQ(AttackHeld[2], 0);
    // A plain load leaves the cursor on the list head, position 0. Here it stands on command 1, so
    // the next command to run is the second one.
    EXPECT_EQ(obj->cmdCursor->position, 1);  // on the routine's first command
}

TEST_F(StepTest, LinkedChildTakesDeathRoutineSkippingItsFirstCommand) {
    Load(R"(
routine 1
    Move wait=100
routine 2 death
    Vitals life=1
    Vitals life=2
    Move wait=100
)");
    TaskNode* parentNode = Spawn(1);
    TaskNode* node = Spawn(1);
    ObjRec* obj = node->obj;
    obj->parent = parentNode->obj;
    // A linked child takes over its parent's death phase and then runs its own deathRoutine.
    obj->linked = 1;
    obj->deathRoutine = 2;
    RunScriptStep(node);
    parentNode->obj->phase = 2;
    EXPECT_EQ(RunScriptStep(node), 0);
    EXPECT_EQ(obj->phase, 2);
    // Whatever wait is left is cleared, so the next step runs commands of the death routine at
    // once.
    obj->wait = 0;
    RunScriptStep(node);
    EXPECT_EQ(obj->life, 2);
    // The parent's end ends the child.
    parentNode->obj->active = 0;
    EXPECT_EQ(RunScriptStep(node), 1);
    EXPECT_EQ(obj->active, 0);
}

}  // namespace
