// Running totals of a game and the ".sum" checksum files written beside saved replays: the count of
// played frames (game frames presented with no interstitial screen up), a 64-bit XXH3 hash over
// their pixels, and a hash of the game state every 60 frames. The totals are kept by the timedemo
// hooks of the main loop; the save-replay question writes them beside the replay it saves.
#pragma once
#include <cstddef>
#include <cstdint>

// The format line of the files this build writes and reads: "zelvane-sum 2". Format 1 hashed with
// FNV-1a, so none of its hashes can match.
constexpr int32_t kSumFormat = 2;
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
    uint64_t pixelHash;  // every played frame's pixels in order, each hashed with the previous hash as seed
    int32_t checkpointCount;
    SumCheckpoint checkpoints[kSumCheckpointMax];
};

// The totals of the game that runs (or ran last).
extern ReplaySumRec GameSum;

// XXH3-64 of the bytes with the given seed; chaining it (each call seeded with the last result) is
// how the pixel and state hashes cover a sequence.
uint64_t SumHash(const void* data, size_t size, uint64_t seed = 0);
// The text form of a sum file. Format returns the bytes written to out (never more than size, always
// terminated); Parse returns 1 for a well-formed text, 0 otherwise (out may then be partly filled).
size_t FormatReplaySum(const ReplaySumRec& sum, char* out, size_t size);
int32_t ParseReplaySum(const char* text, size_t size, ReplaySumRec* out);

// The number on a text's "zelvane-sum N" line, or -1 when it has none.
int32_t ReplaySumFormat(const char* text, size_t size);

enum class SumRead { kOk, kUnreadable, kOtherFormat };
// Reads and parses a ".sum" file: kUnreadable when it cannot be read or is not well formed,
// kOtherFormat (with the number in *format) when it is a sum file of another format.
SumRead ReadReplaySumFile(const char* path, ReplaySumRec* out, int32_t* format);

// Called by the save-replay question: SaveReplay, then GameSum into the new file's ".sum".
void SaveReplayWithSum();
