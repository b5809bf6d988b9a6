// The millisecond clock of every frame gate. It wraps around after 2^32 ms; callers compare with an
// unsigned difference. The headless clock is virtual and moves only when the main loop advances it.
#pragma once
#include <cstdint>

// Read by every scene's frame gate and by the start-up seed.
uint32_t ClockMs();
// Called by the frame step before each scene call (+16 ms, so that every headless call is a frame) and
// by tests; a real clock ignores it.
void AdvanceVirtualClock(uint32_t ms);
// Called by tests to put the virtual clock at a given time; a real clock ignores it.
void SetVirtualClock(uint32_t ms);
// A steady microsecond clock for display pacing; headless, the virtual clock in microseconds.
uint64_t ClockUs();
// Whole seconds of wall time, for the random seed at start-up.
uint32_t WallClockSeconds();
