// Sine and cosine tables and the aiming routines. The constants 3.141592 and 57.3 are deliberately
// imprecise: recorded games depend on the exact table values and directions they produce.
#include "base/trig.h"

#include <cmath>

int32_t CosTable[360];
int32_t SinTable[360];

void BuildTrigTables() {
    for (int i = 0; i < 360; ++i) {
        const double r = i * 3.141592 / 180.0;
        CosTable[i] = static_cast<int32_t>(std::cos(r) * 1024.0);
        SinTable[i] = static_cast<int32_t>(std::sin(r) * 1024.0);
    }
}

namespace {
// Differences in double so that extreme coordinates (and negating INT32_MIN) cannot overflow.
int32_t DegreesBetween(double x1, double y1, double x2, double y2) {
    const double a = std::atan2(y2 - y1, x2 - x1);
    int32_t deg = static_cast<int32_t>(a * 57.3);
    if (deg < 0) deg += 360;
    return deg;
}
}  // namespace

int32_t DirectionDeg(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return DegreesBetween(x1, y1, x2, y2);
}

int32_t DirectionTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return 100 * DegreesBetween(x1, -static_cast<double>(y1), x2, -static_cast<double>(y2));
}

int32_t SteerToward(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t current, int32_t limit) {
    const int32_t t = DirectionTo(x1, y1, x2, y2);
    int32_t r;
    if (current < 18000) {
        r = 18000 - current + t;
        if (r >= 36000) r %= 36000;
    } else {
        r = t - (current - 18000);
        if (r < 0) r += 36000;
    }
    if (r > 18000) {
        int32_t step = r - 18000;
        if (step > limit) step = limit;
        current += step;
        if (current >= 36000) current -= 36000;
    } else if (r < 18000) {
        int32_t step = 18000 - r;
        if (step > limit) step = limit;
        current -= step;
        if (current < 0) current += 36000;
    } else {
        current = t >= 36000 ? t - 36000 : t;
    }
    return current;
}
