// A small synthesizer for sound effects: a patch of voices (sine, square, triangle, saw or noise
// oscillators with an envelope, a pitch sweep, vibrato and ring modulation) rendered to 16-bit
// mono PCM. Patches are text; docs/content-formats.md describes the format with examples.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/wav_writer.h"

struct SynthError {
    int line = 0;
    std::string message;
};

enum class SynthWave : uint8_t { kSine, kSquare, kTriangle, kSaw, kNoise };

struct SynthVoice {
    SynthWave wave = SynthWave::kSine;
    double freqStart = 440, freqEnd = 440;  // Hz; the sweep runs over the voice's length
    bool expSweep = true;                   // exponential (even in pitch) or linear in Hz
    double start = 0, length = 0.1;         // seconds
    double attack = 0.002, decay = 0, sustain = 1, release = 0.02;
    double level = 1;
    double duty = 0.5;  // square only
    double ring = 0;    // ring-modulator frequency in Hz, 0 off
    double vibratoRate = 0, vibratoCents = 0;
    uint32_t seed = 1;  // noise only
    int line = 0;
};

struct SynthPatch {
    uint32_t rate = 11025;
    double gain = 1;
    std::vector<SynthVoice> voices;
};

// Longest sound a patch may describe, in seconds.
constexpr double kSynthMaxSeconds = 10;

bool CompileSynth(std::string_view text, SynthPatch* out, std::vector<SynthError>* errors);

// Mixes the voices; the sum is clipped to the 16-bit range.
WavData RenderSynth(const SynthPatch& patch);

// Peak of |sample| before clipping, so that the tool can warn about a patch that clips.
double SynthPeak(const SynthPatch& patch);
