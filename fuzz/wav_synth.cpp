// Fuzz target for the synthesizer patch reader and the renderer (rendering only short patches, so
// that each input stays quick).
#include "content/wav_synth.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SynthPatch patch;
    std::vector<SynthError> errors;
    if (!CompileSynth(std::string_view(reinterpret_cast<const char*>(data), size), &patch, &errors)) return 0;
    double longest = 0;
    for (const SynthVoice& v : patch.voices) longest = std::max(longest, v.start + v.length + v.release);
    if (longest * patch.rate * patch.voices.size() < 200000) RenderSynth(patch);
    return 0;
}
