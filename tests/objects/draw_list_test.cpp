// The draw list against the list it replaced, kept here as the reference: a task list filled through
// the per-layer insertion hints (sprites and shadows) or from the head (the background), run from
// the head with every task removing itself. Random and adversarial frames of requests (ties, one
// layer, priorities outside the layer buckets, more requests than the list holds, empty frames,
// requests left over after a pass) must come out in the same order with the same ones dropped.
#include "objects/draw_list.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "objects/task_hints.h"
#include "objects/task_priorities.h"

namespace {

TaskNode RefPool[kTaskPoolSize];
TaskList Ref;
TaskHints RefHints;
DrawList List;
std::vector<int> Drawn;
int Tags[8000];

int TagOf(void* data) {
    return static_cast<int>(static_cast<int*>(data) - Tags);
}

void RefProc(TaskNode* node) {
    Drawn.push_back(TagOf(node->data));
    RemoveTask(node, &Ref);
}

void NewProc(void* data) {
    Drawn.push_back(TagOf(data));
}

// The game's two ways in: the background from the head, everything else through the hints.
void RefAdd(uint32_t priority, int tag) {
    if (priority == 0)
        AddTask(RefProc, 0, TaskHead(&Ref), &Ref, nullptr, &Tags[tag], "bg");
    else
        AddTaskHinted(RefHints, RefProc, priority, &Ref, &Tags[tag], "sprite");
}

enum class Shape { kSpread, kTies, kOneLayer, kAnyPriority, kBackgroundAndEdges };

struct Case {
    const char* name;
    uint32_t seed;
    int frames;
    int perFrame;  // most requests a frame; some frames get none
    Shape shape;
    int latePerFrame;  // requests made after the pass, drawn by the next one
};

uint32_t PriorityOf(Shape shape, std::mt19937& rng) {
    auto pick = [&](uint32_t lo, uint32_t hi) {
        return std::uniform_int_distribution<uint32_t>(lo, hi)(rng);
    };
    switch (shape) {
        case Shape::kSpread:
            return kSpriteDrawBase + pick(0, 600);  // some beyond the layer buckets
        case Shape::kTies:
            return kSpriteDrawBase + pick(0, 2);
        case Shape::kOneLayer:
            return kSpriteDrawBase + 7;
        case Shape::kAnyPriority:
            return pick(0, 0xFFFFFFFFu);
        case Shape::kBackgroundAndEdges: {
            static const uint32_t kEdges[] = {0,
                                              1,
                                              kSpriteDrawBase - 1,
                                              kSpriteDrawBase,
                                              kShadowDrawBase,
                                              kSpriteDrawBase + kDrawLayerBuckets - 1,
                                              kSpriteDrawBase + kDrawLayerBuckets,
                                              0x7FFFFFFFu,
                                              0xFFFFFFFEu,
                                              0xFFFFFFFFu};
            return kEdges[pick(0, sizeof kEdges / sizeof kEdges[0] - 1)];
        }
    }
    return 0;
}

class DrawListReference : public ::testing::TestWithParam<Case> {};

TEST_P(DrawListReference, SameOrderAndSameDropsAsTheTaskList) {
    const Case& c = GetParam();
    std::memset(static_cast<void*>(RefPool), 0, sizeof RefPool);
    InitTaskList(RefPool, &Ref);
    RefHints = {kSpriteDrawBase, 0, {}};
    ResetDrawList(&List);
    std::mt19937 rng(c.seed);
    int tag = 0;
    auto request = [&](uint32_t priority) {
        RefAdd(priority, tag);
        AddDrawRequest(&List, NewProc, priority, &Tags[tag]);
        tag = (tag + 1) % 8000;
    };
    for (int f = 0; f < c.frames; ++f) {
        const bool empty = std::uniform_int_distribution<int>(0, 4)(rng) == 0;
        const int n = empty ? 0 : std::uniform_int_distribution<int>(1, c.perFrame)(rng);
        for (int i = 0; i < n; ++i) request(PriorityOf(c.shape, rng));

        Drawn.clear();
        RunTasks(TaskHead(&Ref));
        const std::vector<int> reference = Drawn;
        Drawn.clear();
        RunDrawList(&List);
        ASSERT_EQ(Drawn, reference) << c.name << " frame " << f;

        const int late = c.latePerFrame ? std::uniform_int_distribution<int>(0, c.latePerFrame)(rng) : 0;
        for (int i = 0; i < late; ++i) request(PriorityOf(c.shape, rng));
    }
    uint32_t left = 0;
    for (TaskNode* n = TaskHead(&Ref)->next; n != TaskTail(&Ref); n = n->next) ++left;
    EXPECT_EQ(List.count, left) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, DrawListReference,
    ::testing::Values(Case{"spread", 1, 40, 3000, Shape::kSpread, 0},
                      Case{"ties", 2, 40, 3000, Shape::kTies, 0},
                      Case{"one layer", 3, 30, 2500, Shape::kOneLayer, 0},
                      Case{"any priority", 4, 30, 2500, Shape::kAnyPriority, 0},
                      Case{"background and edges", 5, 40, 300, Shape::kBackgroundAndEdges, 0},
                      Case{"a few a frame", 6, 200, 40, Shape::kSpread, 0},
                      Case{"beyond capacity", 7, 12, 7500, Shape::kSpread, 0},
                      Case{"beyond capacity, any priority", 8, 12, 7500, Shape::kAnyPriority, 0},
                      Case{"left over after the pass", 9, 60, 800, Shape::kTies, 300},
                      Case{"left over, beyond capacity", 10, 20, 6500, Shape::kAnyPriority, 2000}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// A request made while the list is drawn waits for the next pass, behind nothing drawn twice.
DrawList* Drawing = nullptr;
void RequestAgain(void* data) {
    Drawn.push_back(TagOf(data));
    if (TagOf(data) == 0) AddDrawRequest(Drawing, NewProc, kSpriteDrawBase, &Tags[2]);
}

TEST(DrawList, RequestsMadeWhileDrawingWaitForTheNextPass) {
    ResetDrawList(&List);
    Drawing = &List;
    AddDrawRequest(&List, RequestAgain, kSpriteDrawBase + 1, &Tags[1]);
    AddDrawRequest(&List, RequestAgain, kSpriteDrawBase, &Tags[0]);
    Drawn.clear();
    RunDrawList(&List);
    EXPECT_EQ(Drawn, (std::vector<int>{0, 1}));
    EXPECT_EQ(List.count, 1u);
    Drawn.clear();
    RunDrawList(&List);
    EXPECT_EQ(Drawn, (std::vector<int>{2}));
    EXPECT_EQ(List.count, 0u);
}

}  // namespace
