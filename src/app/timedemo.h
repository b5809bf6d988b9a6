// Whole-game measurement and replay verification. Every game keeps running totals over its played
// frames (game frames presented with no interstitial screen up): their count, a 64-bit XXH3 hash
// over their pixels, and a hash of the game state every 60 frames. Saving a replay writes these beside
// it as "ReplayNN.rep.sum". --timedemo FILE plays FILE from GameInit unthrottled and prints
//   timedemo: F frames, S s, R fps, score N, hash H
// and --verify compares the playback with FILE.sum, exiting 1 at the first frame that differs.
#pragma once
#include <cstdint>

#include "state/replay_sum.h"

// Flow, status, stage progress, random state and every object of the object list, field by field:
// only what the recording decides, never a setting of the copy that plays it back.
uint64_t GameStateHash();

// Called by the main loop's harness hooks around every scene call.
void TimedemoBeforeScene();
void TimedemoAfterScene();
