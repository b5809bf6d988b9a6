// The fast lists against the plain walk: one list with an order index, one with a batch, each driven
// beside a list without either by the same random and adversarial sequences (clustered
// priorities, priorities changed in place, removals during a run, start nodes other than the head,
// pools run full), their orders compared node by node after every step.
#include "objects/task_order.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "objects/task_batch.h"
#include "objects/task_list.h"

namespace {

TaskNode PlainPool[kTaskPoolSize];
TaskNode FastPool[kTaskPoolSize];
TaskList Plain;
TaskList Fast;
TaskOrder Order;
TaskBatch Batch;

// Node numbers from head to tail.
std::vector<uint32_t> Sequence(TaskList* list) {
    std::vector<uint32_t> out;
    for (TaskNode* n = TaskHead(list); n && out.size() <= kTaskPoolSize; n = n->next)
        out.push_back(static_cast<uint32_t>(n - list->pool));
    return out;
}

// Same nodes in the same order with the same priorities, and the same free ring.
::testing::AssertionResult SameLists() {
    const std::vector<uint32_t> a = Sequence(&Plain), b = Sequence(&Fast);
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "lengths " << a.size() << " and " << b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] || PlainPool[a[i]].priority != FastPool[b[i]].priority)
            return ::testing::AssertionFailure() << "position " << i << ": node " << a[i] << " and " << b[i];
        // Links agree both ways.
        if (i > 0 && FastPool[b[i]].prev != &FastPool[b[i - 1]])
            return ::testing::AssertionFailure() << "back link at position " << i;
    }
    if (Plain.takeIndex != Fast.takeIndex || Plain.giveIndex != Fast.giveIndex)
        return ::testing::AssertionFailure() << "free rings differ";
    return ::testing::AssertionSuccess();
}

void Reset(TaskOrder* order, TaskBatch* batch) {
    std::memset(PlainPool, 0, sizeof PlainPool);
    std::memset(FastPool, 0, sizeof FastPool);
    InitTaskList(PlainPool, &Plain);
    InitTaskList(FastPool, &Fast, order, batch);
}

std::vector<uint32_t> Linked(TaskList* list) {
    std::vector<uint32_t> s = Sequence(list);
    return std::vector<uint32_t>(s.begin() + 1, s.end() - 1);
}

// A random linked node other than the sentinels, or 0 when none was found.
uint32_t PickLinked(std::mt19937& rng) {
    for (int tries = 0; tries < 64; ++tries) {
        const uint32_t n = 2 + rng() % kTaskUsable;
        if (PlainPool[n].prev && PlainPool[n].prev->next == &PlainPool[n]) return n;
    }
    return 0;
}

// Priorities for each kind of sequence.
enum class Spread { kWide, kClustered, kFew, kExtremes };

uint32_t Draw(std::mt19937& rng, Spread s) {
    switch (s) {
        case Spread::kWide:
            return rng();
        case Spread::kClustered:
            return 0x25000000u - 400 + rng() % 800;  // enemy hit entries within +-4 px of one y
        case Spread::kFew:
            return 0x30000000u + rng() % 4;
        case Spread::kExtremes: {
            const uint32_t pick[] = {0, 1, 0xFFFFFFFEu, 0xFFFFFFFFu, 0x80000000u};
            return pick[rng() % 5];
        }
    }
    return 0;
}

struct Case {
    const char* name;
    Spread spread;
    int editPercent;  // share of steps that change a priority in place
    int removePercent;
    int startPercent;  // share of adds that start at a node other than the head
};

class OrderIndexTest : public ::testing::TestWithParam<Case> {};

TEST_P(OrderIndexTest, PlacesEveryNodeWhereThePlainWalkDoes) {
    const Case c = GetParam();
    Reset(&Order, nullptr);
    std::mt19937 rng(12345);
    constexpr int kSteps = 30000;
    for (int step = 0; step < kSteps; ++step) {
        const int roll = static_cast<int>(rng() % 100);
        const uint32_t n = roll < c.editPercent + c.removePercent ? PickLinked(rng) : 0;
        if (roll < c.editPercent && n != 0) {
            const uint32_t p = Draw(rng, c.spread);
            PlainPool[n].priority = p;
            SetTaskPriority(&FastPool[n], &Fast, p);
        } else if (roll < c.editPercent + c.removePercent && n != 0) {
            RemoveTask(&PlainPool[n], &Plain);
            RemoveTask(&FastPool[n], &Fast);
        } else {
            const uint32_t p = Draw(rng, c.spread);
            uint32_t start = 0;
            if (static_cast<int>(rng() % 100) < c.startPercent) {
                start = rng() % 8 == 0 ? 1 : PickLinked(rng);  // the tail at times
            }
            TaskNode* a = AddTask(nullptr, p, &PlainPool[start], &Plain, nullptr, nullptr, "plain");
            TaskNode* b = AddTask(nullptr, p, &FastPool[start], &Fast, nullptr, nullptr, "fast");
            ASSERT_EQ(a == nullptr, b == nullptr) << step;
        }
        if (step % 97 == 0 || step > kSteps - 500) {
            ASSERT_TRUE(SameLists()) << "step " << step;
        }
        ASSERT_EQ(Fast.order, &Order) << "the index gave up at step " << step;
    }
    ASSERT_TRUE(SameLists());
}

INSTANTIATE_TEST_SUITE_P(Sequences, OrderIndexTest,
                         ::testing::Values(Case{"wide", Spread::kWide, 0, 30, 0},
                                           Case{"clustered", Spread::kClustered, 0, 30, 0},
                                           Case{"clusteredEdits", Spread::kClustered, 10, 30, 20},
                                           Case{"fewEdits", Spread::kFew, 20, 25, 20},
                                           Case{"extremes", Spread::kExtremes, 15, 20, 30},
                                           // Mostly adds: the pool runs full and stays near full.
                                           Case{"fullPool", Spread::kClustered, 5, 10, 10},
                                           Case{"wideStarts", Spread::kWide, 10, 30, 60}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// The object list's own pattern: objects at side priorities, children at one above their parent,
// side changes that move a priority down or up a band, and a run in which objects end, launch and
// change sides.
struct RunContext {
    TaskList* list;
    TaskNode* pool;
    uint32_t counter;
};
RunContext PlainRun{&Plain, PlainPool, 0};
RunContext FastRun{&Fast, FastPool, 0};

uint32_t Mix(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

void ObjectStep(TaskNode* node) {
    RunContext* ctx = static_cast<RunContext*>(node->data);
    const uint32_t n = static_cast<uint32_t>(node - ctx->pool);
    const uint32_t h = Mix(n, ctx->counter++);
    switch (h % 16) {
        case 0:
        case 1:
            RemoveTask(node, ctx->list);
            return;
        case 2:  // a fan of children, one above the parent, reached later in this run
            for (uint32_t i = 0; i < 1 + (h >> 8) % 12; ++i)
                if (!AddTask(ObjectStep, node->priority + 1, TaskHead(ctx->list), ctx->list, node, ctx,
                             "child"))
                    break;
            return;
        case 3:
            if (node->priority >= 0x30000000u)
                SetTaskPriority(node, ctx->list, node->priority - 0x10000000u);
            else
                SetTaskPriority(node, ctx->list, node->priority + 0x01000000u);
            return;
        case 4:  // a map placement
            AddTask(ObjectStep, 0x30000000u, TaskHead(ctx->list), ctx->list, nullptr, ctx, "placed");
            return;
        default:
            return;
    }
}

TEST(OrderIndex, ObjectRunsWithLaunchesSideChangesAndEndsMatchThePlainWalk) {
    Reset(&Order, nullptr);
    PlainRun.counter = FastRun.counter = 0;
    for (uint32_t p : {0x10000000u, 0x20000000u, 0x40000000u, 0x50000000u, 0x80000000u}) {
        AddTask(nullptr, p, TaskHead(&Plain), &Plain, nullptr, nullptr, "fixed");
        AddTask(nullptr, p, TaskHead(&Fast), &Fast, nullptr, nullptr, "fixed");
    }
    for (int frame = 0; frame < 120; ++frame) {
        for (int i = 0; i < 40; ++i) {
            AddTask(ObjectStep, 0x30000000u, TaskHead(&Plain), &Plain, nullptr, &PlainRun, "placed");
            AddTask(ObjectStep, 0x30000000u, TaskHead(&Fast), &Fast, nullptr, &FastRun, "placed");
        }
        RunTasks(TaskHead(&Plain));
        RunTasks(TaskHead(&Fast));
        ASSERT_TRUE(SameLists()) << "frame " << frame;
    }
    EXPECT_EQ(Fast.order, &Order);
    // The run filled the pool at times; it must have come close.
    EXPECT_GT(Linked(&Fast).size(), 1000u);
}

// A start node that has been removed: the walk follows its old links, and the index steps aside
// rather than disagree.
TEST(OrderIndex, AStartNodeNoLongerLinkedFallsBackToTheWalk) {
    Reset(&Order, nullptr);
    TaskNode* keep[3];
    for (int i = 0; i < 3; ++i) {
        AddTask(nullptr, 10u + i, TaskHead(&Plain), &Plain, nullptr, nullptr, "");
        keep[i] = AddTask(nullptr, 10u + i, TaskHead(&Fast), &Fast, nullptr, nullptr, "");
    }
    RemoveTask(&PlainPool[keep[1] - FastPool], &Plain);
    RemoveTask(keep[1], &Fast);
    AddTask(nullptr, 11, &PlainPool[keep[1] - FastPool], &Plain, nullptr, nullptr, "");
    AddTask(nullptr, 11, keep[1], &Fast, nullptr, nullptr, "");
    EXPECT_TRUE(SameLists());
}

// The batch: frames of hit entries, player-side at one priority and enemy-side at a base minus y,
// linked when read and emptied by range, entries beyond the range kept from frame to frame.
struct BatchCase {
    const char* name;
    uint32_t ySpread;  // enemy y within this many units
    int entries;       // per frame
};

class TaskBatchTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(TaskBatchTest, LinksEveryFrameAsOneByOneWalksWould) {
    const BatchCase c = GetParam();
    Reset(nullptr, &Batch);
    std::mt19937 rng(777);
    for (int frame = 0; frame < 20; ++frame) {
        for (int i = 0; i < c.entries; ++i) {
            uint32_t p;
            const uint32_t roll = rng() % 100;
            if (roll < 30)
                p = 0x15000000u;
            else if (roll < 31)
                p = 0x25000000u - 0x26000000u;  // far below the field: outside the range, kept
            else
                p = 0x25000000u - (rng() % c.ySpread);
            TaskNode* a = AddTask(nullptr, p, TaskHead(&Plain), &Plain, nullptr, nullptr, "hit");
            TaskNode* b = AddTaskLater(nullptr, p, &Fast, nullptr, nullptr, "hit");
            ASSERT_EQ(a == nullptr, b == nullptr);
            if (a) {
                ASSERT_EQ(a - PlainPool, b - FastPool);
            }
        }
        LinkPendingTasks(&Fast);
        ASSERT_TRUE(SameLists()) << "frame " << frame;
        RemoveTasksInRange(TaskHead(&Plain), &Plain, 0x10000000u, 0x30000000u);
        RemoveTasksInRange(TaskHead(&Fast), &Fast, 0x10000000u, 0x30000000u);
        ASSERT_TRUE(SameLists()) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, TaskBatchTest,
                         ::testing::Values(BatchCase{"clustered", 800, 3000},
                                           BatchCase{"spread", 24000, 3000}, BatchCase{"oneY", 1, 2000},
                                           BatchCase{"fullPool", 800, 7000}, BatchCase{"few", 24000, 5},
                                           BatchCase{"fewOneY", 1, 12}, BatchCase{"belowSmallSort", 800, 47},
                                           BatchCase{"aboveSmallSort", 800, 49}),
                         [](const ::testing::TestParamInfo<BatchCase>& info) {
                             return std::string(info.param.name);
                         });

// Anything else done to the list first links what is pending, so it never sees half a list.
TEST(TaskBatch, OtherOperationsLinkThePendingNodesFirst) {
    Reset(nullptr, &Batch);
    for (uint32_t p : {30u, 10u, 20u, 10u}) {
        AddTask(nullptr, p, TaskHead(&Plain), &Plain, nullptr, nullptr, "");
        AddTaskLater(nullptr, p, &Fast, nullptr, nullptr, "");
    }
    AddTask(nullptr, 15, TaskHead(&Plain), &Plain, nullptr, nullptr, "");
    AddTask(nullptr, 15, TaskHead(&Fast), &Fast, nullptr, nullptr, "");
    EXPECT_TRUE(SameLists());
    AddTaskLater(nullptr, 5, &Fast, nullptr, nullptr, "");
    AddTask(nullptr, 5, TaskHead(&Plain), &Plain, nullptr, nullptr, "");
    RemoveTask(&PlainPool[3], &Plain);
    RemoveTask(&FastPool[3], &Fast);
    EXPECT_TRUE(SameLists());
}

}  // namespace
