// Display pacing against simulated displays: a present waits for the first refresh after it was made
// (or returns at once on a display that does not sync), the driver wakes a little late and each frame
// takes a little work. Ten thousand frames a display; the frame rate, the longest gap between shown
// frames and the drift from the 16 ms grid are printed and held to the bounds of each display's rule.
#include "state/pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

enum class Rule {
    kEveryKth,   // one game frame every k-th refresh, never more than k refreshes apart
    kDeadlines,  // 62.5 game frames a second on the 16 ms grid, each shown at the next refresh
    kFallsBack,  // presents stop waiting: the timer paces within a second
};

struct SimDisplay {
    const char* name;
    double hz;          // the real refresh
    double reportedHz;  // what the display says
    int32_t stopsAt;    // from this frame on presents return at once; -1 never
    int32_t settle;     // frames before the bounds apply (the first second's measure)
    Rule rule;
    int32_t k;
};

struct SimFrame {
    uint64_t startUs;
    uint64_t shownUs;
    int64_t refresh;  // the refresh it showed at; -1 when the present did not wait
    bool timer;       // the gate paced this frame
};

constexpr int32_t kFrames = 10000;

// A small fixed generator, so every run sees the same jitter.
struct Jitter {
    uint32_t state = 12345;
    uint64_t Next(uint64_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    }
};

std::vector<SimFrame> Simulate(const SimDisplay& d, FramePacer* pacer) {
    const double period = 1e6 / d.hz;
    const double phase = 0.37 * period;
    Jitter jitter;
    std::vector<SimFrame> frames;
    uint64_t now = 3000000;
    uint32_t lastGateMs = 0;
    for (int32_t i = 0; i < kFrames; ++i) {
        const bool timer = pacer->UsesTimer();
        // The timer is today's gate: a whole 16 ms of the millisecond clock since the last frame.
        uint64_t due = timer ? (i == 0 ? now : (uint64_t{lastGateMs} + 16) * 1000) : pacer->NextFrameUs();
        const uint64_t start = std::max(now, due) + jitter.Next(500);
        lastGateMs = static_cast<uint32_t>(start / 1000);
        pacer->FrameStarted(start);
        const uint64_t submitted = start + 500 + jitter.Next(1500);
        SimFrame f{start, submitted + 200, -1, timer};
        if (d.stopsAt < 0 || i < d.stopsAt) {
            f.refresh =
                static_cast<int64_t>(std::floor((static_cast<double>(submitted) - phase) / period)) + 1;
            f.shownUs = static_cast<uint64_t>(phase + static_cast<double>(f.refresh) * period) + 30;
        }
        pacer->Presented(f.shownUs);
        frames.push_back(f);
        now = f.shownUs;
    }
    return frames;
}

class PacingOnDisplays : public testing::TestWithParam<SimDisplay> {};

TEST_P(PacingOnDisplays, KeepsItsRule) {
    const SimDisplay& d = GetParam();
    FramePacer pacer(PacingMode::kDisplay, d.reportedHz);
    const std::vector<SimFrame> frames = Simulate(d, &pacer);
    const double period = 1e6 / d.hz;
    // Drift is measured against the rule's own grid: k refreshes, or 16 ms.
    const double frameUs = d.rule == Rule::kEveryKth ? d.k * period : 16000.0;

    // Where the rule applies: after the measure, or after the timer took over.
    // The first few frames find the refresh (the first starts before any was seen), so none is held to
    // a grid.
    size_t first = static_cast<size_t>(std::max(d.settle, 5));
    if (d.rule == Rule::kFallsBack) {
        const size_t stop = static_cast<size_t>(std::max(d.stopsAt, 1));
        first = stop;
        while (first < frames.size() && !frames[first].timer) ++first;
        ASSERT_LT(first, frames.size()) << "never fell back to the timer";
        EXPECT_LE(frames[first].startUs - frames[stop - 1].shownUs, 1000000u)
            << "fell back later than a second";
        for (size_t i = first; i < frames.size(); ++i) ASSERT_TRUE(frames[i].timer) << "frame " << i;
    }
    const size_t count = frames.size() - first;
    const double seconds = static_cast<double>(frames.back().startUs - frames[first].startUs) / 1e6;
    const double fps = static_cast<double>(count - 1) / seconds;
    uint64_t longestGap = 0, shortestStart = UINT64_MAX;
    int64_t drift = 0;
    int32_t offRule = 0;
    for (size_t i = first + 1; i < frames.size(); ++i) {
        longestGap = std::max(longestGap, frames[i].shownUs - frames[i - 1].shownUs);
        shortestStart = std::min(shortestStart, frames[i].startUs - frames[i - 1].startUs);
        const double grid =
            static_cast<double>(frames[first].startUs) + frameUs * static_cast<double>(i - first);
        drift =
            std::max(drift, static_cast<int64_t>(std::fabs(static_cast<double>(frames[i].startUs) - grid)));
        if (d.rule == Rule::kEveryKth && frames[i].refresh - frames[i - 1].refresh != d.k) ++offRule;
    }
    std::printf("%-28s %8.3f frames/s  longest gap %6.2f ms (%.2f refreshes)  drift %6.2f ms\n", d.name, fps,
                static_cast<double>(longestGap) / 1000, static_cast<double>(longestGap) / period,
                static_cast<double>(drift) / 1000);

    // Frames never come much closer than a game frame, whatever the display does.
    EXPECT_GE(shortestStart, 12000u);
    switch (d.rule) {
        case Rule::kEveryKth:
            EXPECT_EQ(pacer.RefreshesPerFrame(), d.k);
            EXPECT_EQ(offRule, 0) << "frames not exactly " << d.k << " refreshes apart";
            EXPECT_LE(static_cast<double>(longestGap), d.k * period + 100);
            EXPECT_NEAR(fps, d.hz / d.k, 0.01);
            EXPECT_LE(drift, 1000);
            break;
        case Rule::kDeadlines:
            EXPECT_EQ(pacer.RefreshesPerFrame(), 0);
            EXPECT_NEAR(fps, 62.5, 0.1);
            // Late wake-ups only, never adding up.
            EXPECT_LE(drift, 1000);
            EXPECT_LE(static_cast<double>(longestGap), 16000 + period + 1000);
            break;
        case Rule::kFallsBack:
            EXPECT_TRUE(pacer.UsesTimer());
            EXPECT_NEAR(fps, 62.5, 0.1);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Simulated, PacingOnDisplays,
    testing::Values(
        SimDisplay{"59.94 Hz reported as 60", 59.94, 60, -1, 0, Rule::kEveryKth, 1},
        SimDisplay{"59.94 Hz reported as 59", 59.94, 59, -1, 100, Rule::kEveryKth, 1},
        SimDisplay{"60 Hz", 60, 60, -1, 0, Rule::kEveryKth, 1},
        SimDisplay{"75 Hz", 75, 75, -1, 0, Rule::kDeadlines, 0},
        SimDisplay{"120 Hz", 120, 120, -1, 0, Rule::kEveryKth, 2},
        SimDisplay{"144 Hz", 144, 144, -1, 0, Rule::kDeadlines, 0},
        SimDisplay{"165 Hz", 165, 165, -1, 0, Rule::kDeadlines, 0},
        SimDisplay{"240 Hz", 240, 240, -1, 0, Rule::kEveryKth, 4},
        // A rate reported far wrong puts presents off the grid it expects: the timer is the safe answer.
        SimDisplay{"144 Hz reported as 60", 144, 60, -1, 0, Rule::kFallsBack, 0},
        SimDisplay{"60 Hz never syncing", 60, 60, 0, 0, Rule::kFallsBack, 0},
        SimDisplay{"60 Hz stops syncing", 60, 60, 3000, 0, Rule::kFallsBack, 0},
        SimDisplay{"120 Hz stops syncing", 120, 120, 3000, 0, Rule::kFallsBack, 0},
        SimDisplay{"144 Hz stops syncing", 144, 144, 3000, 0, Rule::kFallsBack, 0}),
    [](const testing::TestParamInfo<SimDisplay>& info) {
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(Pacing, TimerModeAndNoDisplayLeaveTheGateInCharge) {
    EXPECT_TRUE(FramePacer(PacingMode::kTimer, 60).UsesTimer());
    EXPECT_TRUE(FramePacer(PacingMode::kDisplay, 0).UsesTimer());
    EXPECT_FALSE(FramePacer(PacingMode::kDisplay, 60).UsesTimer());
}

TEST(Pacing, DeadlinesStartAnewAfterAStallWithoutABurst) {
    FramePacer pacer(PacingMode::kDisplay, 75);
    pacer.FrameStarted(1000000);
    EXPECT_EQ(pacer.NextFrameUs(), 1016000u);
    pacer.FrameStarted(1016300);
    EXPECT_EQ(pacer.NextFrameUs(), 1032000u);
    // 200 ms late: one frame now, the next a whole frame later.
    pacer.FrameStarted(1232000);
    EXPECT_EQ(pacer.NextFrameUs(), 1248000u);
}

TEST(Pacing, AFrameThatShowedNothingCountsItsRefreshesFromItsStart) {
    FramePacer pacer(PacingMode::kDisplay, 60);
    pacer.FrameStarted(1000000);
    pacer.Presented(1016000);
    EXPECT_EQ(pacer.NextFrameUs(), 1016000u);
    pacer.FrameStarted(1016100);
    EXPECT_EQ(pacer.NextFrameUs(), 1016100u + 16666u);
}

}  // namespace
