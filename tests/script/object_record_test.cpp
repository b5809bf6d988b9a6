// Command lists of object records: loading and inserting routines, link reuse, and what broken
// routine tables do.
#include <vector>

#include "script_fixture.h"

namespace {

const char* kFive = R"(
routine 1
    Vitals life=1
    Vitals life=2
    Vitals life=3
    Vitals life=4
    Vitals life=5
routine 2
    Vitals life=21
    Vitals life=22
    Vitals life=23
)";

// Life operands of the listed commands from head to tail, and their positions.
std::vector<int> Lives(const ObjRec* obj) {
    std::vector<int> out;
    for (const CmdLink* l = obj->cmdPool[0].next; l && l->next; l = l->next)
        out.push_back(CmdI32(l->command, 4));
    return out;
}
std::vector<int> Positions(const ObjRec* obj) {
    std::vector<int> out;
    for (const CmdLink* l = &obj->cmdPool[0]; l; l = l->next) out.push_back(l->position);
    return out;
}

class CmdListTest : public ScriptTest {};

TEST_F(CmdListTest, LoadRoutinePlacesCursor) {
    Load(kFive);
    ObjRec* obj = Spawn(1)->obj;
    EXPECT_EQ(Lives(obj), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Positions(obj), (std::vector<int>{0, 1, 2, 3, 4, 5, 255}));
    EXPECT_EQ(obj->cmdCursor, &obj->cmdPool[0]);
    LoadRoutine(obj, 3);
    EXPECT_EQ(obj->cmdCursor->position, 3);
    EXPECT_EQ(obj->wait, 0);
    // Loading again reuses the same links: the ring restarts at entry 2.
    EXPECT_EQ(obj->cmdPool[0].next, &obj->cmdPool[2]);
    EXPECT_EQ(obj->cmdFree->cmdTake, 7);
}

TEST_F(CmdListTest, InsertRoutineGoesAfterCursorNewestFirst) {
    Load(kFive);
    ObjRec* obj = Spawn(1)->obj;
    LoadRoutine(obj, 1);
    InsertRoutine(obj, 2, 0);  // 0 is taken as 1: from the routine's second command
    EXPECT_EQ(Lives(obj), (std::vector<int>{1, 22, 23, 2, 3, 4, 5}));
    InsertRoutine(obj, 2, 1);
    EXPECT_EQ(Lives(obj), (std::vector<int>{1, 22, 23, 22, 23, 2, 3, 4, 5}));
    EXPECT_EQ(obj->cmdCursor->next->position, 2);
}

// The rings hold link numbers: each record's list must still hand out its own links 2..255 in pool
// order, as a ring of the links themselves did, after a reset as the first time, and a record never
// prepared none at all.
TEST_F(CmdListTest, RingsHandOutTheirOwnLinksInPoolOrder) {
    Load(kFive);
    const ScriptCommand* c = &StageScript.commands[0];
    struct Case {
        const char* name;
        int record;  // -1: a record never prepared
    };
    const Case cases[] = {
        {"first", 0}, {"middle", kObjRecCount / 2}, {"last", kObjRecCount - 1}, {"unprepared", -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ObjRec loose{};
        ObjRec* obj = k.record < 0 ? &loose : &ObjRecs[k.record];
        for (int pass = 0; pass < 2; ++pass) {
            CmdLink pool[kCmdLinkCount];
            CmdLink* head = ResetCmdList(k.record < 0 ? pool : obj->cmdPool, CmdRingOf(obj));
            std::vector<const CmdLink*> got;
            while (const CmdLink* l = InsertCmd(head, c, CmdRingOf(obj))) got.push_back(l);
            std::vector<const CmdLink*> want;
            if (k.record >= 0)
                for (int e = 2; e < kCmdLinkCount; ++e) want.push_back(&CmdLists[k.record].pool[e]);
            EXPECT_EQ(got, want) << pass;
        }
    }
}

TEST_F(CmdListTest, RingHoldsTwoHundredFiftyFourLinks) {
    Load(kFive);
    ObjRec* obj = Spawn(1)->obj;
    CmdLink* head = ResetCmdList(&obj->cmdPool[0], obj->cmdFree);
    const ScriptCommand* c = &StageScript.commands[0];
    for (int i = 0; i < 254; ++i) ASSERT_NE(InsertCmd(head, c, obj->cmdFree), nullptr) << i;
    EXPECT_EQ(InsertCmd(head, c, obj->cmdFree), nullptr);
}

TEST_F(CmdListTest, BrokenRoutineTablesStayInsideTheList) {
    Load(kFive);
    ObjRec* obj = Spawn(1)->obj;
    // Out-of-range routine numbers give an empty list.
    for (int32_t r : {-1, 256, 100000}) {
        obj->routine = r;
        LoadRoutine(obj, 2);
        EXPECT_TRUE(Lives(obj).empty()) << r;
        EXPECT_EQ(obj->cmdCursor, &obj->cmdPool[0]);
    }
    // A decreasing table gives an empty routine; a position past the end stops on the last command.
    StageScript.routines[3].firstCommand = 2;
    StageScript.routines[4].firstCommand = 1;
    obj->routine = 3;
    LoadRoutine(obj, 0);
    EXPECT_TRUE(Lives(obj).empty());
    obj->routine = 1;
    LoadRoutine(obj, 50);
    EXPECT_EQ(obj->cmdCursor->position, 5);
    // Indexes outside the command table are not read; a routine longer than a list keeps 254.
    StageScript.routines[5].firstCommand = 3990;
    StageScript.routines[6].firstCommand = 5000;
    obj->routine = 5;
    LoadRoutine(obj, 0);
    EXPECT_EQ(Lives(obj).size(), 11u);
    StageScript.routines[5].firstCommand = 0;
    StageScript.routines[6].firstCommand = 4000;
    LoadRoutine(obj, 0);
    EXPECT_EQ(Lives(obj).size(), 254u);
    InsertRoutine(obj, 1, 0);  // the list is full: nothing more goes in
    EXPECT_EQ(Lives(obj).size(), 254u);
}

TEST_F(CmdListTest, ResetObjRecKeepsTheRing) {
    Load(kFive);
    ObjRec* obj = Spawn(1)->obj;
    obj->x = 5;
    ResetObjRec(obj);
    EXPECT_EQ(obj->x, 0);
    EXPECT_EQ(obj->cmdFree->entry[5], 5);
    EXPECT_EQ(obj->cmdFree->pool, obj->cmdPool);
    obj->script = &StageScript;
    obj->routine = 1;
    LoadRoutine(obj, 0);
    EXPECT_EQ(Lives(obj).size(), 5u);
}

// A later stage's set-up leaves every ring as the first one made it, however the lists were used.
TEST_F(CmdListTest, StageSetUpGivesEveryRingBackAsNew) {
    Load(kFive);
    ObjRec* obj = Spawn(1)->obj;
    const int index = static_cast<int>(obj - ObjRecs);
    for (int k = 0; k < 3; ++k) {
        InsertRoutine(obj, 2, 0);
        LoadRoutine(obj, 1);
    }
    ObjRecs[kObjRecCount - 1].script = &StageScript;
    ObjRecs[kObjRecCount - 1].routine = 2;
    LoadRoutine(&ObjRecs[kObjRecCount - 1], 0);
    ClearObjRecs();
    for (int i : {0, index, kObjRecCount - 1}) {
        const CmdRing& ring = CmdRings[i];
        EXPECT_EQ(ObjRecs[i].cmdPool, CmdLists[i].pool) << i;
        EXPECT_EQ(ObjRecs[i].cmdFree, &ring) << i;
        EXPECT_EQ(ring.cmdTake, 0) << i;
        EXPECT_EQ(ring.cmdGive, 0) << i;
        EXPECT_EQ(ring.pool, CmdLists[i].pool) << i;
        for (int e = 2; e < kCmdLinkCount; ++e) ASSERT_EQ(ring.entry[e], e) << i << " " << e;
    }
    // The first links handed out after the set-up are the first of the pool, in order.
    obj = &ObjRecs[index];
    obj->script = &StageScript;
    obj->routine = 1;
    LoadRoutine(obj, 0);
    const CmdLink* l = obj->cmdPool[0].next;
    for (int e = 2; e < 7; ++e, l = l->next) EXPECT_EQ(l, &obj->cmdPool[e]);
}

}  // namespace
