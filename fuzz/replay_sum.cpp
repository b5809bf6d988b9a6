// Arbitrary bytes as a replay checksum file: the parser must stay inside the text and the checkpoint
// table, whatever it accepts must come back unchanged through the writer, and a text whose format
// line names another format is never accepted.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/timedemo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ReplaySumRec sum;
    static ReplaySumRec again;
    static char text[256 + kSumCheckpointMax * 48];
    const int32_t format = ReplaySumFormat(reinterpret_cast<const char*>(data), size);
    if (ParseReplaySum(reinterpret_cast<const char*>(data), size, &sum) != 1) return 0;
    if (format != kSumFormat) std::abort();
    const size_t n = FormatReplaySum(sum, text, sizeof text);
    if (ParseReplaySum(text, n, &again) != 1) std::abort();
    if (again.frames != sum.frames || again.pixelHash != sum.pixelHash ||
        again.checkpointCount != sum.checkpointCount ||
        std::memcmp(again.checkpoints, sum.checkpoints, sizeof(SumCheckpoint) * sum.checkpointCount) != 0)
        std::abort();
    return 0;
}
