// zwav: renders a synthesizer patch into a 16-bit PCM WAV file.
//   zwav PATCH -o OUT.wav
// Errors go to stderr as "file:line: message"; a patch whose mix clips is reported as a warning.
#include <cstdio>
#include <string>

#include "content/wav_synth.h"
#include "tool_files.h"

int main(int argc, char** argv) {
    std::string input, output;
    if (!ParseSourceAndOutput(argc, argv, "usage: zwav PATCH -o OUT.wav", &input, &output, nullptr)) return 2;
    std::string text;
    if (!ReadWholeFile(input, &text)) {
        std::fprintf(stderr, "%s:1: cannot open the patch\n", input.c_str());
        return 1;
    }
    SynthPatch patch;
    std::vector<SynthError> errors;
    if (!CompileSynth(text, &patch, &errors)) {
        for (const SynthError& e : errors)
            std::fprintf(stderr, "%s:%d: %s\n", input.c_str(), e.line, e.message.c_str());
        return 1;
    }
    double peak = SynthPeak(patch);
    if (peak > 1)
        std::fprintf(stderr, "%s:1: warning: the mix clips (peak %.2f); lower the gain\n", input.c_str(),
                     peak);
    const std::vector<uint8_t> bytes = WriteWav(RenderSynth(patch));
    if (!WriteWholeFile(output, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "%s:1: cannot write %s\n", input.c_str(), output.c_str());
        return 1;
    }
    return 0;
}
