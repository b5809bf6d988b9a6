// Millisecond clock: SDL's tick counter, or a virtual clock in headless runs so that every run of the
// same input gives the same frames.
#include "platform/clock.h"

#include <ctime>

#include "platform/platform.h"
#include "platform/sdl_internal.h"

namespace {
uint32_t gVirtualMs = 0;
}

uint32_t ClockMs() {
    if (PlatformHeadless()) return gVirtualMs;
    return SDL_GetTicks();
}

void AdvanceVirtualClock(uint32_t ms) {
    gVirtualMs += ms;
}

void SetVirtualClock(uint32_t ms) {
    gVirtualMs = ms;
}

void SleepMs(uint32_t ms) {
    if (ms == 0) return;
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

uint32_t WallClockSeconds() {
    return static_cast<uint32_t>(std::time(nullptr));
}
