// The script commands: the decimal operand codings, the order of random draws, loops, branches,
// flags, the gauge, inserts and sounds.
#include <cstdio>
#include <functional>

#include "content/script_format.h"
#include "devices/sound/sound.h"
#include "platform/audio.h"
#include "platform/platform.h"
#include "script_fixture.h"

namespace {

// An independent copy of the game's generator, to predict draws.
struct Lcg {
    // Unsigned, so the multiplication wraps modulo 2 to the 32nd without undefined behaviour. It
    // must start from the seed given to SeedRandom.
    uint32_t s;
    int32_t Next() {
        s = s * 214013u + 2531011u;
        // Only bits 16 to 30 are returned, so a draw lies in 0..32767. From seed 12345 the state
        // becomes 2644521496 and the first draw is 7584.
        return static_cast<int32_t>((s >> 16) & 0x7FFF);
    }
};

// Tests of a single command use RunOne, which calls ExecuteCommand directly. Tests of control flow
// load a whole script, spawn an object on it and let RunScriptStep run until a command yields.
class CommandTest : public ScriptTest {
  protected:
    // Runs the first command of routine 1 on a fresh object in a known state.
    TaskNode* RunOne(const std::string& line, uint32_t priority = 0x30000000) {
        // The long wait gives the routine a command to stand on after the one under test.
        Load("routine 1\n " + line + "\n Move wait=100\n");
        TaskNode* node = Spawn(1, 0, 0, priority);
        ObjRec* obj = node->obj;
        // Values other than the ones the commands write, so a check can tell a field that was set
        // or cleared from one that was left alone. The 5 in vy and spin, for instance, must
        // survive some commands and become 0 after others.
        obj->direction = 4500;
        obj->aimMode = 0;
        obj->rotationMode = 1;
        obj->timerMode = 3;
        obj->vy = 5;
        obj->spin = 5;
        // A spawned object's cursor stands one entry before its first command, so it has to be
        // advanced before a direct call.
        obj->cmdCursor = obj->cmdCursor->next;
        last = ExecuteCommand(node);
        return node;
    }
    // What the last command returned: 1 lets the script go on in the same frame, 0 ends the step.
    int last = 0;
};

// Positions and angles are stored in hundredths, so 45 degrees becomes 4500 and at(-50) becomes
// -5000. The special value 999999999 depends on the operand: it zeroes vy, wait and turn, but as
// dir it keeps the direction of 4500 and sets the aim mode to -1.
TEST_F(CommandTest, DecimalCodings) {
    struct Case {
        const char* line;
        std::function<bool(const ObjRec&)> check;
    } cases[] = {
        {"Move vx=800000050", [](const ObjRec& o) { return o.x == 5000 && o.vx == 0; }},
        {"Move vx=800500000", [](const ObjRec& o) { return o.x == -5000; }},
        {"Move vx=at(-50) vy=at(20)",
         [](const ObjRec& o) { return o.x == -5000 && o.y == 2000 && o.vy == 5; }},
        {"Move vy=999999999", [](const ObjRec& o) { return o.vy == 0; }},
        {"Move wait=999999999", [](const ObjRec& o) { return o.timerMode == 0 && o.wait == 0; }},
        {"Move dir=800020001", [](const ObjRec& o) { return o.aimMode == 1 && o.aimLimit == 200; }},
        {"Move dir=aim(1,2) turn=5", [](const ObjRec& o) { return o.aimMode == -1 && o.turnRate == 500; }},
        {"Move dir=700000000", [](const ObjRec& o) { return o.direction == 4500 && o.aimMode == 0; }},
        {"Move dir=999999999", [](const ObjRec& o) { return o.direction == 4500 && o.aimMode == -1; }},
        {"Move dir=-90", [](const ObjRec& o) { return o.direction == -9000 && o.aimMode == -1; }},
        {"Move turn=800000001", [](const ObjRec& o) { return o.childDirFrom == 1 && o.aimMode == 0; }},
        {"Move turn=999999999", [](const ObjRec& o) { return o.turnRate == 0; }},
        {"Move scalerate=20", [](const ObjRec& o) { return o.scale == 1000 && o.scaleRate == 20; }},
        {"Move scale=850000000 accel=-3", [](const ObjRec& o) { return o.scale == 0 && o.accel == -3; }},
        {"Move intangible=1 speed=850000000",
         [](const ObjRec& o) { return o.intangible == 1 && o.speed == 850000000; }},
        {"Look rot=800900365", [](const ObjRec& o) { return o.rotation == 9000 && o.spin == -500; }},
        {"Look rot=spin(90,5)", [](const ObjRec& o) { return o.rotation == 9000 && o.spin == 500; }},
        {"Look rot=999999999",
         [](const ObjRec& o) { return o.rotation == 0 && o.spin == 0 && o.rotationMode == 0; }},
        {"Look rot=999999998", [](const ObjRec& o) { return o.rotationMode == 0 && o.spin == 5; }},
        {"Look rot=rotmode(3)", [](const ObjRec& o) { return o.rotationMode == 3; }},
        {"Look rot=45", [](const ObjRec& o) { return o.rotation == 4500 && o.rotationMode == 0; }},
        {"Look kinds=1,4 layer=7 mode=3 sprite=2",
         [](const ObjRec& o) {
             return o.isBeam == 1 && o.drawLayer == 7 && o.drawMode == 3 && o.look.sprite == 2;
         }},
        {"Vitals life=30 score=500 death=4 flash=1 revive=6",
         [](const ObjRec& o) {
             return o.life == 30 && o.scoreValue == 500 && o.deathRoutine == 4 && o.flashOnHit == 1 &&
                    o.reviveRoutine == 6;
         }},
        {"HitReactions enabled=1,0,1 routines=3,0,4 starts=2 modes=0,0,1",
         [](const ObjRec& o) {
             return o.onHitEnabled[2] == 1 && o.onHitRoutine[2] == 4 && o.onHitStart[0] == 2 &&
                    o.onHitMode[2] == 1;
         }},
        {"MoveRoutines routines=0,7",
         [](const ObjRec& o) { return o.moveRoutine[0] == 0 && o.moveRoutine[1] == 7; }},
        {"Attacks routines=0,5 intervals=0,65541 modes=0,1",
         [](const ObjRec& o) {
             // The interval 65541 is 65536 + 5, and only the low 16 bits are kept, which leaves 5.
             return o.attackRoutine[1] == 5 && o.attackInterval[1] == 5 && o.attackMode[1] == 1;
         }},
    };
    for (const Case& c : cases) {
        // Run again by hand for each case, so no case sees fields or flags left by the one before.
        SetUp();
        TaskNode* node = RunOne(c.line);
        EXPECT_TRUE(c.check(*node->obj)) << c.line;
        // All of these commands let the script continue, including the Move whose wait operand
        // ends up as 0.
        EXPECT_EQ(last, 1) << c.line;
    }
}

TEST_F(CommandTest, SettingsAdjustsPriorityInPlace) {
    EXPECT_EQ(RunOne("Settings side=0", 0x30000000)->priority, 0x20000000u);
    // Only the top byte follows the side. The low digits stay, so 0x20000001 becomes 0x21000001,
    // while side 2 below leaves the priority as it was.
    EXPECT_EQ(RunOne("Settings side=1", 0x20000001)->priority, 0x21000001u);
    TaskNode* n =
        RunOne("Settings side=2 hitmode=2 ground=1 shadow=1 untargetable=1 screen=1 spare2=9", 0x30000000);
    EXPECT_EQ(n->priority, 0x30000000u);
    EXPECT_EQ(n->obj->hitMode, 2);
    EXPECT_EQ(n->obj->groundScroll, 1);
    EXPECT_EQ(n->obj->screenFixed, 1);
    EXPECT_EQ(n->obj->spare2, 9);
}

TEST_F(CommandTest, MoveWithWaitYields) {
    RunOne("Move wait=0 speed=300");
    EXPECT_EQ(last, 1);
    // The same command on a fresh object, now with a wait that is not zero, has to end the step.
    RunOne("Move wait=10 speed=300");
    EXPECT_EQ(last, 0);
}

TEST_F(CommandTest, RandomDrawsInDecodingOrder) {
    Load(R"(
routine 1
    Move wait=0 vx=rnd(0,9) vy=rnd(-50,-10) speed=901000300 dir=rnd(10,20) scale=rnd0 scalerate=rnd0
    Look rot=spinrnd(-5,5)
    Move vx=900050003
    RandomBranch routines=5,6 percent=50,100
routine 5
    FlagOp flag=5 set=1
    Move wait=9
routine 6
    FlagOp flag=6 set=1
    Move wait=9
)");
    SeedRandom(12345);
    // The predictor starts from the same seed and must make its calls in the order in which the
    // commands decode their operands. One call moved or left out shifts every later value.
    Lcg g{12345};
    TaskNode* node = Spawn(1);
    // One step runs everything up to the Move with wait=9 in the chosen branch, so all the draws
    // happen here.
    RunScriptStep(node);
    const ObjRec& o = *node->obj;
    g.Next();  // vx, replaced by the third command
    // There are 41 values from -50 to -10, and negative ones are coded as 5000 plus their size. A
    // remainder of 7 gives 5017, which the next line turns into -17, so remainder 0 means -10 and
    // not -50.
    int32_t vy = 5010 + g.Next() % 41;
    vy = vy >= 5000 ? 5000 - vy : vy;
    int32_t speed = 100 + g.Next() % 201;
    int32_t dir = (10 + g.Next() % 11) * 100;
    // The draws for scale and scalerate are made even though no check uses their results.
    g.Next();
    g.Next();
    int32_t spin = (-5 + g.Next() % 11) * 100;  // -5 is written 505
    g.Next();                                   // the inverted range 5..3 still draws once
    // The percentages are cumulative limits: a draw of 0 to 49 takes routine 5, and 50 to 99 takes
    // routine 6.
    int32_t d = g.Next() % 100;
    EXPECT_EQ(o.vx, 5);  // and gives its lower bound
    EXPECT_EQ(o.vy, vy);
    EXPECT_GE(speed, 100);
    EXPECT_EQ(o.spin, spin);
    // The object starts at 0, and one step adds vx plus the speed along the direction. The tables
    // are indexed in whole degrees, and the shift by 10 removes their scale of 1024. The speed and
    // direction of the first Move still hold after the third command.
    EXPECT_EQ(o.x, 5 + ((speed * CosTable[dir / 100]) >> 10));
    // The sine part is subtracted because y grows downwards.
    EXPECT_EQ(o.y, vy - ((speed * SinTable[dir / 100]) >> 10));
    EXPECT_EQ(o.direction, dir);
    EXPECT_EQ(ScriptFlags[0][5], d < 50 ? 1 : 0);
    EXPECT_EQ(ScriptFlags[0][6], d < 50 ? 0 : 1);
    EXPECT_EQ(Random(), g.Next());  // no draw more, none less
}

TEST_F(CommandTest, CountedJumpRunsBodyFourTimes) {
    Load(R"(
routine 1 loop
    Vitals life=1
    FlagOp flag=9 add=1
    Jump routine=loop pos=1 count=3
    Move wait=100
)");
    TaskNode* node = Spawn(1);
    RunScriptStep(node);
    // One pass before the first jump and three after it. The counter is back at 0 once the loop is
    // done, so the object can run another.
    EXPECT_EQ(ScriptFlags[0][9], 4);
    EXPECT_EQ(node->obj->loopCount, 0);
    // The step that reads the Move already uses up one frame of its wait, so 100 shows as 99.
    EXPECT_EQ(node->obj->wait, 99);
}

TEST_F(CommandTest, BranchesOnButtonsChildrenAndFlags) {
    // A branch that is not taken falls through to flag 1, and one that is taken reaches flag 2, so
    // exactly one of them is set. A sense of 1 inverts the condition, and a sense of 2 does not
    // jump at all.
    struct Case {
        const char* line;
        std::function<void()> prepare;
        bool jumps;
    } cases[] = {
        {"Branch kind=1 routine=2", [] { AttackHeld[1] = 1; }, true},
        {"Branch kind=1 sense=1 routine=2", [] { AttackHeld[1] = 1; }, false},
        {"Branch kind=3 children=0 routine=2", [] {}, true},
        {"Branch kind=3 children=2 sense=1 routine=2", [] {}, true},
        {"Branch kind=4 bank=1 flag=8 value=3 routine=2", [] { ScriptFlags[1][8] = 3; }, true},
        {"Branch kind=4 bank=2 flag=8 value=0 routine=2", [] {}, false},  // no such bank
        {"Branch kind=3 sense=2 routine=2", [] {}, false},
        {"Branch kind=3 routine=300", [] {}, false},  // no such routine: nothing happens
    };
    for (const Case& c : cases) {
        SetUp();
        // After SetUp, because the reset would wipe the buttons and flags prepared for the case.
        c.prepare();
        Load(
            std::string("routine 1\n ") + c.line +
            "\n FlagOp flag=1 set=1\n Move wait=9\nroutine 2\n Vitals\n FlagOp flag=2 set=1\n Move wait=9\n");
        RunScriptStep(Spawn(1));
        EXPECT_EQ(ScriptFlags[0][2], c.jumps ? 1 : 0) << c.line;
        EXPECT_EQ(ScriptFlags[0][1], c.jumps ? 0 : 1) << c.line;
    }
}

TEST_F(CommandTest, FlagOpWrapsAtItsLimit) {
    Load("routine 1\n FlagOp flag=7 add=1 limitmode=1 limit=3 reset=0\n Move wait=1\n Jump routine=1\n");
    TaskNode* node = Spawn(1);
    int seen[4];
    for (int& s : seen) {
        // A wait of 1 is used up in the step that reads it, so each later step jumps back and adds
        // once. The third addition reaches the limit of 3 and is replaced by the reset value 0.
        RunScriptStep(node);
        s = ScriptFlags[0][7];
    }
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[1], 2);
    EXPECT_EQ(seen[2], 0);
    EXPECT_EQ(seen[3], 1);
}

// The change is applied only when the branch does not jump. With sense 1 a gauge of 2999 is below
// 3000 and jumps unspent, while exactly 3000 pays and drops to 0. With sense 0, 9000 stays under
// the threshold, and adding 3000 stops at the maximum of 10000.
TEST_F(CommandTest, GaugeBranchSpendsOrJumps) {
    struct Case {
        int16_t gauge;
        const char* line;
        int16_t after;
        bool jumps;
    } cases[] = {
        {2999, "GaugeBranch sense=1 threshold=3000 change=-3000 routine=2", 2999, true},
        {3000, "GaugeBranch sense=1 threshold=3000 change=-3000 routine=2", 0, false},
        {9000, "GaugeBranch sense=0 threshold=9500 change=3000 routine=2", 10000, false},
        {9600, "GaugeBranch sense=0 threshold=9500 change=3000 routine=2", 9600, true},
    };
    for (const Case& c : cases) {
        SetUp();
        GameStatus.gauge = c.gauge;
        Load(std::string("routine 1\n ") + c.line +
             "\n Move wait=9\nroutine 2\n Vitals\n FlagOp flag=2 set=1\n Move wait=9\n");
        RunScriptStep(Spawn(1));
        EXPECT_EQ(GameStatus.gauge, c.after) << c.line;
        EXPECT_EQ(ScriptFlags[0][2], c.jumps ? 1 : 0) << c.line;
    }
}

TEST_F(CommandTest, InsertAndInsertRepeat) {
    const char* subs = "routine 2\n Vitals\n FlagOp flag=4 add=1\n FlagOp flag=5 add=1\n";
    Load(std::string("routine 1\n Insert routine=2\n Insert routine=2 start=2\n Move wait=9\n") + subs);
    RunScriptStep(Spawn(1));
    // Each copy runs right after the command that inserted it.
    EXPECT_EQ(ScriptFlags[0][4], 1);
    // start counts from 0, so start=2 skips Vitals and the first FlagOp. The second Insert
    // therefore adds to flag 5 only.
    EXPECT_EQ(ScriptFlags[0][5], 2);

    // Clears the flags counted by the first script. In the second one, a repeat count of 0 and a
    // start beyond the routine's end must both insert nothing and let the script reach its Move.
    SetUp();
    Load(std::string("routine 1\n InsertRepeat routine=2 count=3\n InsertRepeat routine=2 count=0\n Insert "
                     "routine=2 start=9\n Move wait=9\n") +
         subs);
    TaskNode* node = Spawn(1);
    RunScriptStep(node);
    EXPECT_EQ(ScriptFlags[0][4], 3);
    EXPECT_EQ(ScriptFlags[0][5], 3);
    EXPECT_EQ(node->obj->wait, 8);
}

TEST_F(CommandTest, PlaySoundSlotBySide) {
    CreateSound(nullptr);
    const char* path = "script_test_tone.wav";
    {
        // 8-bit mono PCM, two samples.
        const uint8_t wav[] = {'R',  'I',  'F', 'F', 38,   0,    0, 0, 'W', 'A', 'V', 'E',
                               'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,   1,   0,
                               0x11, 0x2B, 0,   0,   0x11, 0x2B, 0, 0, 1,   0,   8,   0,
                               'd',  'a',  't', 'a', 2,    0,    0, 0, 128, 128};
        FILE* f = std::fopen(path, "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(wav, 1, sizeof wav, f);
        std::fclose(f);
    }
    // The same tone goes into both slots that n=4 can mean: slot 4 for side 0 and slot 33, which
    // is 4 + 29, for side 1. Side 2 plays neither.
    ASSERT_EQ(LoadSound(path, 4, 0), 1);
    ASSERT_EQ(LoadSound(path, 33, 0), 1);
    for (int side : {0, 1, 2}) {
        SetUp();
        Load("routine 1\n PlaySound n=4\n Move wait=9\n");
        TaskNode* node = Spawn(1);
        node->obj->side = static_cast<uint8_t>(side);
        // Compared as differences, since a tone started for an earlier side may still be playing.
        int before4 = AudioPlayingCount(4), before33 = AudioPlayingCount(33);
        RunScriptStep(node);
        EXPECT_EQ(AudioPlayingCount(4) - before4, side == 0 ? 1 : 0) << side;
        EXPECT_EQ(AudioPlayingCount(33) - before33, side == 1 ? 1 : 0) << side;
    }
    std::remove(path);
}

}  // namespace

namespace {

// The dispatch table and the operand table name every opcode alike (traces and disassembly).
TEST(CommandTableTest, NamesAgreeWithOperandTable) {
    // Unused opcodes have to be null in both tables, and such an entry must have no procedure
    // either. The names are compared only when present.
    for (int32_t op = 0; op < 18; ++op) {
        const char* a = CommandTable[op].name;
        const char* b = OpcodeName(op);
        ASSERT_EQ(a == nullptr, b == nullptr) << op;
        if (a) {
            EXPECT_STREQ(a, b);
        }
        EXPECT_EQ(CommandTable[op].proc == nullptr, a == nullptr) << op;
    }
}

}  // namespace
