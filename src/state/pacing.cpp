// The pacing rules. A present that waits for the display returns on its refresh grid, so the intervals
// between presents are whole multiples of the refresh period; that is both how the period is measured
// (after a second of presents, the median of the intervals over their multiples) and how presents that
// stopped waiting are noticed (most of the last intervals off the grid).
#include "state/pacing.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {
constexpr uint64_t kGameFrameUs = 16000;
constexpr uint64_t kMeasureUs = 1000000;
constexpr size_t kMaxSamples = 256;
// A longer gap is a pause (a minimised window, a long load), not a sample of the display.
constexpr uint64_t kPauseUs = 250000;
// Of the last kFitWindow intervals, this many off the grid mean presents no longer wait.
constexpr int32_t kFitWindow = 16;
constexpr int32_t kMisfitsForTimer = 12;
// Refresh rates outside this range are not believed, reported or measured.
constexpr double kLowestHz = 20;
constexpr double kHighestHz = 1000;

bool Believable(double hz) {
    return hz >= kLowestHz && hz <= kHighestHz;
}
}  // namespace

FramePacer::FramePacer(PacingMode mode, double reportedHz)
    : timer_(mode == PacingMode::kTimer || !(reportedHz > 0)) {
    // A display that names a rate we cannot believe still has presents to measure; 60 Hz is the guess.
    periodUs_ = 1e6 / (Believable(reportedHz) ? reportedHz : 60.0);
    samples_.reserve(kMaxSamples);
    ChooseRule();
}

void FramePacer::ChooseRule() {
    const double hz = 1e6 / periodUs_;
    const int32_t k = static_cast<int32_t>(std::lround(hz / 60.0));
    const int32_t previous = refreshesPerFrame_;
    refreshesPerFrame_ = (k >= 1 && std::fabs(hz - 60.0 * k) <= 0.01 * 60.0 * k) ? k : 0;
    if (refreshesPerFrame_ == 0 && previous != 0) anchored_ = false;
}

bool FramePacer::FitsRefresh(uint64_t intervalUs) const {
    const double interval = static_cast<double>(intervalUs);
    const double n = std::round(interval / periodUs_);
    if (n < 1) return false;
    // Presents return a little late at times, and the reported rate may be a rounded one.
    const double tolerance = 0.125 * periodUs_ + 0.02 * interval;
    return std::fabs(interval - n * periodUs_) <= tolerance;
}

void FramePacer::FrameStarted(uint64_t us) {
    if (refreshesPerFrame_ == 0) {
        // A frame more than half a frame late starts the grid anew, so neither a burst of frames nor a
        // skipped one follows a stall; otherwise deadlines keep to the grid and never drift.
        if (!anchored_ || us >= nextDeadlineUs_ + kGameFrameUs / 2) {
            anchored_ = true;
            anchorUs_ = us;
            nextDeadlineUs_ = us + kGameFrameUs;
        } else {
            nextDeadlineUs_ = anchorUs_ + ((us - anchorUs_) / kGameFrameUs + 1) * kGameFrameUs;
        }
    }
    started_ = true;
    lastStartUs_ = us;
}

void FramePacer::Presented(uint64_t us) {
    if (timer_) return;
    if (presented_ && us >= lastPresentUs_ && us - lastPresentUs_ <= kPauseUs) {
        const uint64_t interval = us - lastPresentUs_;
        fitHistory_ = (fitHistory_ << 1) | (FitsRefresh(interval) ? 1u : 0u);
        fitCount_ = std::min(fitCount_ + 1, kFitWindow);
        const uint32_t window = fitHistory_ & ((1u << kFitWindow) - 1);
        if (fitCount_ == kFitWindow && kFitWindow - std::popcount(window) >= kMisfitsForTimer) timer_ = true;
        if (!measured_ && interval > 0) {
            const double n = std::max(1.0, std::round(static_cast<double>(interval) / periodUs_));
            samples_.push_back(static_cast<double>(interval) / n);
            sampledUs_ += interval;
            if (sampledUs_ >= kMeasureUs || samples_.size() >= kMaxSamples) {
                const auto middle = samples_.begin() + static_cast<std::ptrdiff_t>(samples_.size() / 2);
                std::nth_element(samples_.begin(), middle, samples_.end());
                measured_ = true;
                if (Believable(1e6 / *middle)) {
                    periodUs_ = *middle;
                    ChooseRule();
                } else {
                    timer_ = true;
                }
            }
        }
    }
    presented_ = true;
    lastPresentUs_ = us;
}

uint64_t FramePacer::NextFrameUs() const {
    if (!started_) return 0;
    if (refreshesPerFrame_ == 0) return nextDeadlineUs_;
    const double k = refreshesPerFrame_;
    const uint64_t earliest = lastStartUs_ + static_cast<uint64_t>(0.75 * k * periodUs_);
    if (!presented_ || lastPresentUs_ < lastStartUs_) {
        // The last frame showed nothing: count its refreshes from its start.
        return lastStartUs_ + static_cast<uint64_t>(k * periodUs_);
    }
    // Started just after refresh k-1, the frame's present waits for refresh k. The floor keeps a
    // display whose presents stopped waiting from running the game fast until that is noticed.
    uint64_t due = lastPresentUs_;
    if (refreshesPerFrame_ > 1)
        due += static_cast<uint64_t>((k - 1) * periodUs_ + std::min(500.0, periodUs_ / 8));
    return std::max(due, earliest);
}
