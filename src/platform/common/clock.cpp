// The clock of the chosen backend; the wall clock is the same everywhere.
#include "platform/clock.h"

#include <ctime>

#include "platform/common/backend.h"

uint32_t ClockMs() {
    return Backend().clockMs();
}

uint64_t ClockUs() {
    return Backend().clockUs ? Backend().clockUs() : uint64_t{Backend().clockMs()} * 1000;
}

void AdvanceVirtualClock(uint32_t ms) {
    if (Backend().advanceClock) Backend().advanceClock(ms);
}

void SetVirtualClock(uint32_t ms) {
    if (Backend().setClock) Backend().setClock(ms);
}

uint32_t WallClockSeconds() {
    return static_cast<uint32_t>(std::time(nullptr));
}
