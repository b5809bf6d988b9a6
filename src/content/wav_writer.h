// 16-bit PCM WAV writer and a minimal reader of the same layout, used by the synthesizer tool
// and by the tests that check its output.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct WavData {
    uint32_t rate = 0;
    uint16_t channels = 1;
    std::vector<int16_t> samples;  // interleaved when channels > 1
};

// RIFF/WAVE with one "fmt " chunk (PCM, 16 bits) and one "data" chunk.
std::vector<uint8_t> WriteWav(const WavData& wav);

// Reads a 16-bit PCM WAV file; skips chunks it does not know. Returns false on anything else or
// on a chunk whose size runs past the end of the buffer.
bool ReadWav(const uint8_t* data, size_t size, WavData* out);
