#include "base/random.h"

uint32_t RandomState = 0;

void SeedRandom(uint32_t seed) {
    RandomState = seed;
}

int32_t Random() {
    RandomState = RandomState * 214013u + 2531011u;
    return static_cast<int32_t>((RandomState >> 16) & 0x7FFF);
}

int32_t RandomUpTo(int32_t k) {
    const int32_t r = Random();
    // A negative or huge k would divide by zero or overflow; such a range draws and gives 0.
    if (k < 0 || k == INT32_MAX) return k == INT32_MAX ? r : 0;
    return r % (k + 1);
}
