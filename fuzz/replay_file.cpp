// Arbitrary bytes as a replay file: read it, then play it back for every record it announces (as far
// as the buffer holds) plus a few frames; nothing may read or write outside the record buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scratch.h"
#include "state/game_status.h"
#include "state/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::Path("in.rep");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    replayPosition = replayLoaded = 0;
    if (ReadReplayFile(nullptr, path.c_str(), ReplayRecords)) {
        uint32_t frames = replayLoaded + 4;
        replayPosition = 0;
        uint8_t keys[256];
        // Play each announced record on its own frame number, then frames in order.
        for (uint32_t i = 0; i < frames; ++i) {
            frameCounter = i < replayLoaded ? ReplayRecords[i].frame : static_cast<int32_t>(i);
            PlayReplay(keys);
        }
        if (replayPosition > replayLoaded) std::abort();
    }
    return 0;
}
