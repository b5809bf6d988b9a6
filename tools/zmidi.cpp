// zmidi: compiles a text score into a standard MIDI file.
//   zmidi SCORE -o OUT.mid [--info]
// Errors go to stderr as "file:line: message"; nothing is written unless the whole score compiles.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "content/midi_score.h"

int main(int argc, char** argv) {
    std::string input, output;
    bool info = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (a == "--info")
            info = true;
        else if (input.empty() && !a.empty() && a[0] != '-')
            input = a;
        else {
            std::fprintf(stderr, "usage: zmidi SCORE -o OUT.mid [--info]\n");
            return 2;
        }
    }
    if (input.empty() || (output.empty() && !info)) {
        std::fprintf(stderr, "usage: zmidi SCORE -o OUT.mid [--info]\n");
        return 2;
    }
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s:1: cannot open the score\n", input.c_str());
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ScoreResult score;
    std::vector<ScoreError> errors;
    if (!CompileScore(text, &score, &errors)) {
        for (const ScoreError& e : errors)
            std::fprintf(stderr, "%s:%d: %s\n", input.c_str(), e.line, e.message.c_str());
        return 1;
    }
    if (info)
        std::printf("%s: %zu tracks, %u ticks, %.1f seconds\n", input.c_str(), score.song.tracks.size() - 1,
                    score.endTick, score.seconds);
    if (!output.empty()) {
        std::vector<uint8_t> bytes = WriteMidiFile(score.song, score.endTick);
        std::ofstream out(output, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "%s:1: cannot write %s\n", input.c_str(), output.c_str());
            return 1;
        }
    }
    return 0;
}
