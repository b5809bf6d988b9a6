// Angles and aiming: the sine and cosine tables (x 1024, one entry per whole degree) that every
// displacement and the sprite rotation use, and the direction and steering routines of the aiming
// modes. Directions are in 1/100 degree, 0 = right, 9000 = up the screen (counter-clockwise).
#pragma once
#include <cstdint>

// Filled once by BuildTrigTables at start-up, read-only afterwards.
extern int32_t CosTable[360];
extern int32_t SinTable[360];

// The table entry of an angle in 1/100 degree: its whole degrees, folded into 0..359 whatever a
// script left in it, so no angle indexes outside the tables.
inline int32_t TableDegrees(int32_t angle) {
    int32_t d = angle / 100;
    if (d >= 0 && d < 360) return d;
    d %= 360;
    return d < 0 ? d + 360 : d;
}

// Builds both tables with the literal 3.141592 (not full-precision pi): the truncated values are
// what every motion in a recorded game was computed with.
void BuildTrigTables();

// Whole degrees 0..359 from point 1 to point 2 in y-up orientation; equal points give 0.
int32_t DirectionDeg(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Direction from point 1 to point 2 in screen coordinates, in 1/100 degree (a multiple of 100).
int32_t DirectionTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Turns `current` toward (x2, y2) as seen from (x1, y1) by at most `limit`; returns 0..35999.
int32_t SteerToward(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t current, int32_t limit);
