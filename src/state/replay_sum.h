// Running totals of a game and the ".sum" checksum files written beside saved replays: the count of
// played frames (game frames presented with no interstitial screen up), a 64-bit FNV-1a hash over
// their pixels, and a hash of the game state every 60 frames. The totals are kept by the timedemo
// hooks of the main loop; the save-replay question writes them beside the replay it saves.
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
// The text form of a sum file. Format returns the bytes written to out (never more than size, always
// terminated); Parse returns 1 for a well-formed text, 0 otherwise (out may then be partly filled).
size_t FormatReplaySum(const ReplaySumRec& sum, char* out, size_t size);
int32_t ParseReplaySum(const char* text, size_t size, ReplaySumRec* out);

// Reads and parses a ".sum" file; false when it cannot be read or is not well formed.
bool ReadReplaySumFile(const char* path, ReplaySumRec* out);

// Called by the save-replay question: SaveReplay, then GameSum into the new file's ".sum".
void SaveReplayWithSum();
