// zmidi: compiles a text score into a standard MIDI file.
//   zmidi SCORE -o OUT.mid [--info]
// Errors go to stderr as "file:line: message"; nothing is written unless the whole score compiles.
#include <cstdio>
#include <string>

#include "content/midi_score.h"
#include "tool_files.h"

int main(int argc, char** argv) {
    std::string input, output;
    bool info = false;
    if (!ParseSourceAndOutput(argc, argv, "usage: zmidi SCORE -o OUT.mid [--info]", &input, &output, &info))
        return 2;
    std::string text;
    if (!ReadWholeFile(input, &text)) {
        std::fprintf(stderr, "%s:1: cannot open the score\n", input.c_str());
        return 1;
    }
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
        const std::vector<uint8_t> bytes = WriteMidiFile(score.song, score.endTick);
        if (!WriteWholeFile(output, bytes.data(), bytes.size())) {
            std::fprintf(stderr, "%s:1: cannot write %s\n", input.c_str(), output.c_str());
            return 1;
        }
    }
    return 0;
}
