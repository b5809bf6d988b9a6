// A WAV header that announces chunks larger than the file is refused before SDL sees it: SDL would
// allocate the announced size first (a fuzzed file asked for four gigabytes).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "content/byte_order.h"
#include "platform/audio.h"

namespace {

// RIFF/WAVE, a 16-bit mono fmt chunk, then a data chunk announcing `announced` bytes holding `held`.
std::vector<uint8_t> Wav(uint32_t announced, uint32_t held) {
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
    AppendLe32(&b, 36 + held);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) b.push_back(static_cast<uint8_t>(c));
    AppendLe32(&b, 16);
    for (uint8_t v : {1, 0, 1, 0}) b.push_back(v);  // PCM, one channel
    AppendLe32(&b, 22050);
    AppendLe32(&b, 44100);
    for (uint8_t v : {2, 0, 16, 0}) b.push_back(v);  // block align, bits
    for (char c : {'d', 'a', 't', 'a'}) b.push_back(static_cast<uint8_t>(c));
    AppendLe32(&b, announced);
    b.resize(b.size() + held, 0);
    return b;
}

TEST(WavChunkBounds, ChunksMustFitTheFile) {
    struct Case {
        uint32_t announced, held;
        bool accepted;
    } cases[] = {
        {64, 64, true},
        {0xFFFF2958u, 64, false},  // the fuzzed header
        {66, 64, false},           // truncated by two bytes
        {0xFFFFFFFFu, 0, false},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> wav = Wav(c.announced, c.held);
        EXPECT_EQ(AudioCheckWav(wav.data(), wav.size()), c.accepted) << c.announced << " in " << c.held;
    }
}

}  // namespace
