// The numbers the mixer's bookkeeping, its file checks and every sound device agree on.
#pragma once
#include <cstdint>

// The mixer's output: 44.1 kHz, stereo, 16-bit.
constexpr int kAudioFrequency = 44100;
constexpr int kAudioMixChannels = 32;  // channel 0: primary WAV; 1..31: secondary WAV
constexpr int kAudioMidiVoices = 2;    // 0: primary MIDI; 1: secondary MIDI
constexpr long kAudioMaxFileBytes = 64L << 20;
// A sound as the mixer holds it: about six minutes of 44.1 kHz stereo.
constexpr long kAudioMaxConvertedBytes = 64L << 20;
