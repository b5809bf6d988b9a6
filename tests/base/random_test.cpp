/*
 * Both tests seed with 0 first, so the numbers they expect hold whichever test runs first and
 * whatever was drawn before.
 */
#include "base/random.h"

#include <gtest/gtest.h>

TEST(Random, FirstValuesFromSeedZero) {
    SeedRandom(0);
    // 0*214013+2531011 = 2531011 -> >>16 = 38; then the usual LCG sequence.
    const int32_t expected[] = {38, 7719, 21238, 2437, 8855, 11797, 8365, 32285};
    for (int32_t e : expected) EXPECT_EQ(Random(), e);
}

TEST(Random, UpToIsModuloKPlusOne) {
    SeedRandom(0);
    EXPECT_EQ(RandomUpTo(9), 38 % 10);
    EXPECT_EQ(RandomUpTo(0), 0);
}
