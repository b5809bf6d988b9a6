// Display pacing of game frames: from the times presents returned and the refresh rate the display
// reports, when the next game frame is due. On a display of a whole multiple of about 60 Hz one game
// frame runs every k-th refresh; on any other refresh rate game frames run on absolute 16 ms deadlines
// and each shows at the next refresh; where presents do not wait for the display the frame gate alone
// paces, as in timer mode. Pure: no clock of its own, times are microseconds from any fixed origin.
#pragma once
#include <cstdint>
#include <vector>

enum class PacingMode : uint8_t {
    kDisplay,  // in step with the display's refresh where presents wait for it
    kTimer,    // the 16 ms frame gate alone
};

class FramePacer {
  public:
    // reportedHz: the display's own word, the first guess of its refresh; 0 or less when there is no
    // display to pace by (the pacer then answers "timer").
    FramePacer(PacingMode mode, double reportedHz);

    // Called when a game frame starts and when its present returned.
    void FrameStarted(uint64_t us);
    void Presented(uint64_t us);

    // True while the frame gate paces (timer mode, no display, or presents that stopped waiting).
    bool UsesTimer() const { return timer_; }
    // When the next game frame is due; meaningful only while UsesTimer() is false.
    uint64_t NextFrameUs() const;

    // The refresh period as measured (the reported one until a second of presents was seen), and the
    // refreshes per game frame: k on a multiple of 60 Hz, 0 while on 16 ms deadlines.
    double PeriodUs() const { return periodUs_; }
    int32_t RefreshesPerFrame() const { return refreshesPerFrame_; }
    bool Measured() const { return measured_; }

  private:
    void ChooseRule();
    bool FitsRefresh(uint64_t intervalUs) const;

    bool timer_;
    double periodUs_ = 0;
    int32_t refreshesPerFrame_ = 0;
    bool measured_ = false;
    std::vector<double> samples_;
    uint64_t sampledUs_ = 0;
    bool started_ = false;
    bool presented_ = false;
    uint64_t lastStartUs_ = 0;
    uint64_t lastPresentUs_ = 0;
    // Deadline rule: deadline n is anchorUs_ + 16 ms * n; nextDeadlineUs_ is the one after the last
    // frame's.
    bool anchored_ = false;
    uint64_t anchorUs_ = 0;
    uint64_t nextDeadlineUs_ = 0;
    // The last few present intervals: whether each fell on the refresh grid.
    uint32_t fitHistory_ = 0;
    int32_t fitCount_ = 0;
};
