// WAV writer and reader: little-endian fields written one by one; the reader walks the chunk
// list checking every size against what is left of the buffer.
#include "content/wav_writer.h"

#include <cstring>

namespace {

void Put16(std::vector<uint8_t>* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t Get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

std::vector<uint8_t> WriteWav(const WavData& wav) {
    const uint32_t dataBytes = static_cast<uint32_t>(wav.samples.size() * 2);
    const uint16_t channels = wav.channels == 0 ? 1 : wav.channels;
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    Put32(&out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(&out, 16);
    Put16(&out, 1);                                    // PCM
    Put16(&out, channels);                             // channels
    Put32(&out, wav.rate);                             // samples a second
    Put32(&out, wav.rate * channels * 2);              // bytes a second
    Put16(&out, static_cast<uint16_t>(channels * 2));  // block align
    Put16(&out, 16);                                   // bits per sample
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(&out, dataBytes);
    for (int16_t s : wav.samples) Put16(&out, static_cast<uint16_t>(s));
    return out;
}

bool ReadWav(const uint8_t* data, size_t size, WavData* out) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
    size_t at = 12;
    bool haveFormat = false;
    while (size - at >= 8) {
        const uint8_t* chunk = data + at;
        uint32_t length = Get32(chunk + 4);
        if (length > size - at - 8) return false;
        const uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || Get16(body) != 1 || Get16(body + 14) != 16 || Get16(body + 2) == 0)
                return false;
            out->channels = Get16(body + 2);
            out->rate = Get32(body + 4);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return false;
            out->samples.resize(length / 2);
            for (size_t i = 0; i < length / 2; ++i)
                out->samples[i] = static_cast<int16_t>(Get16(body + 2 * i));
            return true;
        }
        at += 8 + size_t{length} + (length & 1);  // chunks are padded to an even size
        if (at > size) return false;
    }
    return false;
}
