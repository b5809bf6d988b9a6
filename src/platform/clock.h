// The millisecond clock of every frame gate. It wraps around after 2^32 ms; callers compare with an
// unsigned difference. The headless clock is virtual and moves only when the main loop advances it.
#pragma once
#include <cstdint>

// Read by every scene's frame gate and by the start-up seed.
uint32_t ClockMs();
// Called by the headless main loop (+16 before each scene call) and by tests; ignored by the SDL backend.
void AdvanceVirtualClock(uint32_t ms);
// Called by tests to put the virtual clock at a given time; ignored by the SDL backend.
void SetVirtualClock(uint32_t ms);
// Called by the main loop to sleep until the next due frame; returns at once when ms is 0.
void SleepMs(uint32_t ms);
// Whole seconds of wall time, for the random seed at start-up.
uint32_t WallClockSeconds();
