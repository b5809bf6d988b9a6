// Fuzz target for the score compiler: any text either fails with errors or compiles into a song
// that the writer serialises.
#include "content/midi_score.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScoreResult result;
    std::vector<ScoreError> errors;
    if (CompileScore(std::string_view(reinterpret_cast<const char*>(data), size), &result, &errors))
        WriteMidiFile(result.song, result.endTick);
    return 0;
}
