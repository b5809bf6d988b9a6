// Whole-game measurement and replay verification. Every game keeps running totals over its played
// frames (game frames presented with no interstitial screen up): their count, a 64-bit FNV-1a hash
// over their pixels, and a hash of the game state every 60 frames. Saving a replay writes these beside
// it as "ReplayNN.rep.sum". --timedemo FILE plays FILE from GameInit unthrottled and prints
//   timedemo: F frames, S s, R fps, score N, hash H
// and --verify compares the playback with FILE.sum, exiting 1 at the first frame that differs.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;
constexpr int32_t kSumInterval = 60;
constexpr int32_t kSumCheckpointMax = 65536;

struct SumCheckpoint {
    int32_t frame;  // frameCounter of the played frame
    uint64_t hash;  // GameStateHash after it
};

// The totals of one game, or the contents of a ".sum" file.
struct ReplaySumRec {
    uint32_t frames;     // played frames
    int32_t lastFrame;   // frameCounter of the last played frame
    int32_t score;       // score at the end
    uint64_t pixelHash;  // FNV-1a over the pixels of every played frame, in order
    int32_t checkpointCount;
    SumCheckpoint checkpoints[kSumCheckpointMax];
};

// The totals of the game that runs (or ran last).
extern ReplaySumRec GameSum;

uint64_t Fnv1a(const void* data, size_t size, uint64_t hash = kFnvOffset);
// Flow, status, stage progress, random state and every object of the object list, field by field.
uint64_t GameStateHash();

// Called by the main loop's harness hooks around every scene call.
void TimedemoBeforeScene();
void TimedemoAfterScene();

// The text form of a sum file. Format returns the bytes written to out (never more than size, always
// terminated); Parse returns 1 for a well-formed text, 0 otherwise (out may then be partly filled).
size_t FormatReplaySum(const ReplaySumRec& sum, char* out, size_t size);
int32_t ParseReplaySum(const char* text, size_t size, ReplaySumRec* out);

// Called by the save-replay question: SaveReplay, then GameSum into the new file's ".sum".
void SaveReplayWithSum();
