// The hit list's order against a stable sort by priority of the entries as made, and each side's
// first entry against the rule the pass walks from (the earliest made of the side's lowest
// priority), over random entries whose priorities tie with the player side's, spread over the enemy
// side's band, or lie anywhere; and what one pass keeps for the next.
#include "objects/hit_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "objects/task_priorities.h"

namespace {

HitList List;

struct Made {
    uint32_t priority;
    bool playerSide;
    uint32_t number;
};

enum class Keys { kPlayerTies, kEnemyBand, kAnywhere };

struct OrderCase {
    const char* name;
    uint32_t seed;
    int rounds;
    int most;
    Keys keys;
};

class HitListOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(HitListOrderTest, StableByPriorityWithEachSidesFirstEntry) {
    const OrderCase& c = GetParam();
    std::mt19937 rng(c.seed);
    auto pick = [&](uint32_t lo, uint32_t hi) {
        return std::uniform_int_distribution<uint32_t>(lo, hi)(rng);
    };
    ResetHitList(&List);
    std::vector<Made> held;  // what the list holds, in list order, from earlier rounds
    for (int round = 0; round < c.rounds; ++round) {
        StartHitFrame(&List);
        std::vector<Made> made = held;
        const uint32_t n = pick(0, static_cast<uint32_t>(c.most));
        const uint32_t before = List.count;
        for (uint32_t i = 0; i < n; ++i) {
            const bool player = pick(0, 2) == 0;
            uint32_t p = kPlayerHitPriority;
            if (!player || c.keys != Keys::kPlayerTies) {
                switch (c.keys) {
                    case Keys::kPlayerTies:
                        p = pick(0, 1) ? kPlayerHitPriority : kEnemyHitBase - pick(0, 40000) + 20000;
                        break;
                    case Keys::kEnemyBand:
                        p = player ? kPlayerHitPriority : kEnemyHitBase - pick(0, 40000) + 20000;
                        break;
                    case Keys::kAnywhere:
                        p = pick(0, 0xFFFFFFFFu);
                        break;
                }
            }
            if (HitEntry* e = AddHitListEntry(&List, p, player)) {
                e->obj = nullptr;
                made.push_back({p, player, List.count - 1});
            }
        }
        ASSERT_EQ(List.count, std::min<uint32_t>(before + n, kHitListSize)) << c.name;
        std::vector<Made> expect = made;
        std::stable_sort(expect.begin(), expect.end(),
                         [](const Made& a, const Made& b) { return a.priority < b.priority; });
        uint32_t playerAt = 0, enemyAt = 0;
        HitListOrder(&List, &playerAt, &enemyAt);
        for (uint32_t k = 0; k < List.count; ++k) {
            ASSERT_EQ(List.order[k].entry, expect[k].number)
                << c.name << " round " << round << " place " << k;
            ASSERT_EQ(List.order[k].priority, expect[k].priority);
        }
        // The first entry of a side: the lowest priority among those made this round, the earliest.
        for (bool player : {true, false}) {
            uint32_t at = List.count;
            for (uint32_t k = 0; k < List.count; ++k) {
                const Made& m = expect[k];
                if (m.number < before || m.playerSide != player) continue;
                if (at == List.count || m.priority < expect[at].priority) at = k;
            }
            EXPECT_EQ(player ? playerAt : enemyAt, at)
                << c.name << " round " << round << (player ? " player" : " enemy");
        }
        HitListEmpty(&List);
        held.clear();
        for (const Made& m : expect)
            if (m.priority < kHitListFirst || m.priority > kEnemyHitEnd)
                held.push_back({m.priority, m.playerSide, static_cast<uint32_t>(held.size())});
        ASSERT_EQ(List.count, held.size()) << c.name << ": only entries outside the emptied ranges kept";
        for (uint32_t k = 0; k < List.count; ++k) ASSERT_EQ(List.entry[k].priority, held[k].priority);
    }
}

INSTANTIATE_TEST_SUITE_P(Rounds, HitListOrderTest,
                         ::testing::Values(OrderCase{"player_ties_few", 1, 300, 40, Keys::kPlayerTies},
                                           OrderCase{"player_ties_many", 2, 30, 3000, Keys::kPlayerTies},
                                           OrderCase{"enemy_band", 3, 30, 3000, Keys::kEnemyBand},
                                           OrderCase{"anywhere", 4, 30, 3000, Keys::kAnywhere},
                                           OrderCase{"beyond_capacity", 5, 6, 7000, Keys::kAnywhere}),
                         [](const ::testing::TestParamInfo<OrderCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
