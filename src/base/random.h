// The one random generator of the game. Replays reproduce a game only when every draw comes from
// this sequence in the documented order, so nothing else may draw random numbers.
#pragma once
#include <cstdint>

extern uint32_t RandomState;

// state = state * 214013 + 2531011 (wrapping); result 0..32767.
void SeedRandom(uint32_t seed);
int32_t Random();
// random(0 .. k): the result modulo (k + 1).
int32_t RandomUpTo(int32_t k);
