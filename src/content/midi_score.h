// The score language: a small text notation for tunes (tempo, tracks with General MIDI programs,
// notes with durations, rests, chords, repeats) compiled into a MidiSong. The notation is
// described with examples in docs/content-formats.md.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/midi_writer.h"

struct ScoreError {
    int line = 0;
    std::string message;
};

struct ScoreResult {
    MidiSong song;
    uint32_t endTick = 0;  // where every track ends, trailing rests included
    double seconds = 0;    // playing time of one pass
};

// Compiles a score. On any error returns false with every error found (one per bad line at
// most); the result is then incomplete.
bool CompileScore(std::string_view text, ScoreResult* out, std::vector<ScoreError>* errors);
