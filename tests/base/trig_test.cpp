// Trig tables and aiming: the exact table values recorded games depend on, and the steering rules.
#include "base/trig.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(TrigTables, DifferFromFullPrecisionInExactlySixEntries) {
    BuildTrigTables();
    EXPECT_EQ(CosTable[0], 1024);
    EXPECT_EQ(SinTable[0], 0);
    struct Diff {
        bool sine;
        int index, value;
    };
    const Diff expected[] = {{true, 90, 1023},   {true, 150, 512},    {true, 210, -511},
                             {true, 270, -1023}, {false, 180, -1023}, {false, 300, 511}};
    int differences = 0;
    for (int i = 0; i < 360; ++i) {
        const double r = i * M_PI / 180.0;
        const int32_t fullCos = static_cast<int32_t>(std::cos(r) * 1024.0);
        const int32_t fullSin = static_cast<int32_t>(std::sin(r) * 1024.0);
        for (const Diff& d : expected) {
            if (d.index != i) continue;
            EXPECT_EQ(d.sine ? SinTable[i] : CosTable[i], d.value) << i;
        }
        differences += (fullCos != CosTable[i]) + (fullSin != SinTable[i]);
    }
    EXPECT_EQ(differences, 6);
}

TEST(TrigTables, DisplacementUsesArithmeticShift) {
    BuildTrigTables();
    // Moving up is one unit slower than moving down.
    EXPECT_EQ((100 * CosTable[0]) >> 10, 100);
    EXPECT_EQ((100 * CosTable[180]) >> 10, -100);
    EXPECT_EQ(-((100 * SinTable[90]) >> 10), -99);
    EXPECT_EQ(-((100 * SinTable[270]) >> 10), 100);
}

TEST(Aiming, DirectionDegAndDirectionTo) {
    struct Case {
        int32_t x1, y1, x2, y2, deg;
    } cases[] = {
        {0, 0, 10, 0, 0},
        {0, 0, 0, 10, 90},
        {0, 0, -10, 0, 180},
        {0, 0, 0, -10, 270},
        {0, 0, 1000000, -1000, 0},  // a = -0.001 rad: 0, not 359
        {5, 5, 5, 5, 0},
        {0, 0, 10, 10, 45},
        {0, 0, -10, -1, 186},  // -3.0419 rad * 57.3 = -174.3 -> -174 + 360
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 45},
    };
    for (const Case& c : cases) {
        const int32_t deg = DirectionDeg(c.x1, c.y1, c.x2, c.y2);
        EXPECT_GE(deg, 0);
        EXPECT_LT(deg, 360);
        EXPECT_EQ(deg, c.deg) << c.x2 << "," << c.y2;
    }
    EXPECT_EQ(DirectionTo(0, 0, 0, -5000), 9000);
    EXPECT_EQ(DirectionTo(0, 0, 0, 5000), 27000);
    EXPECT_EQ(DirectionTo(0, 0, 5000, 0), 0);
    EXPECT_EQ(DirectionTo(0, INT32_MIN, 0, INT32_MAX), 27000);
}

TEST(Aiming, SteerToward) {
    struct Case {
        int32_t x2, y2, current, limit, expected;
    } cases[] = {
        {0, -5000, 0, 500, 500},        // t = 9000: counter-clockwise by the limit
        {1000, -25, 35800, 500, 100},   // t = 100: across 0, turn of 300 lands on the target
        {0, 5000, 9000, 500, 8500},     // straight behind: clockwise
        {0, -5000, 9000, 0, 9000},      // straight ahead: current = t
        {0, -5000, 0, 0, 0},            // limit 0 holds the direction
        {0, 5000, 26000, 500, 26500},   // t = 27000 from above
        {0, 5000, 1000, 500, 500},      // t = 27000 from 1000: shorter way is clockwise through 0
        {0, 5000, 500, 100000, 27000},  // a large limit lands on t, wrapped below 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(SteerToward(0, 0, c.x2, c.y2, c.current, c.limit), c.expected)
            << c.current << " " << c.limit;
}
