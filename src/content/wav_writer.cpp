// WAV writer and reader: little-endian fields written one by one; the reader walks the chunk
// list checking every size against what is left of the buffer.
#include "content/wav_writer.h"

#include <cstring>

#include "content/byte_order.h"

std::vector<uint8_t> WriteWav(const WavData& wav) {
    const uint32_t dataBytes = static_cast<uint32_t>(wav.samples.size() * 2);
    const uint16_t channels = wav.channels == 0 ? 1 : wav.channels;
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    AppendLe32(&out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    AppendLe32(&out, 16);
    AppendLe16(&out, 1);                                    // PCM
    AppendLe16(&out, channels);                             // channels
    AppendLe32(&out, wav.rate);                             // samples a second
    AppendLe32(&out, wav.rate * channels * 2);              // bytes a second
    AppendLe16(&out, static_cast<uint16_t>(channels * 2));  // block align
    AppendLe16(&out, 16);                                   // bits per sample
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    AppendLe32(&out, dataBytes);
    for (int16_t s : wav.samples) AppendLe16(&out, static_cast<uint16_t>(s));
    return out;
}

bool ReadWav(const uint8_t* data, size_t size, WavData* out) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
    size_t at = 12;
    bool haveFormat = false;
    while (size - at >= 8) {
        const uint8_t* chunk = data + at;
        uint32_t length = GetLe32(chunk + 4);
        if (length > size - at - 8) return false;
        const uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || GetLe16(body) != 1 || GetLe16(body + 14) != 16 || GetLe16(body + 2) == 0)
                return false;
            out->channels = GetLe16(body + 2);
            out->rate = GetLe32(body + 4);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return false;
            out->samples.resize(length / 2);
            for (size_t i = 0; i < length / 2; ++i)
                out->samples[i] = static_cast<int16_t>(GetLe16(body + 2 * i));
            return true;
        }
        at += 8 + size_t{length} + (length & 1);  // chunks are padded to an even size
        if (at > size) return false;
    }
    return false;
}
