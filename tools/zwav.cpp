// zwav: renders a synthesizer patch into a 16-bit PCM WAV file.
//   zwav PATCH -o OUT.wav
// Errors go to stderr as "file:line: message"; a patch whose mix clips is reported as a warning.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "content/wav_synth.h"

int main(int argc, char** argv) {
    std::string input, output;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (input.empty() && !a.empty() && a[0] != '-')
            input = a;
        else {
            std::fprintf(stderr, "usage: zwav PATCH -o OUT.wav\n");
            return 2;
        }
    }
    if (input.empty() || output.empty()) {
        std::fprintf(stderr, "usage: zwav PATCH -o OUT.wav\n");
        return 2;
    }
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s:1: cannot open the patch\n", input.c_str());
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
    std::vector<uint8_t> bytes = WriteWav(RenderSynth(patch));
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "%s:1: cannot write %s\n", input.c_str(), output.c_str());
        return 1;
    }
    return 0;
}
