// The checks every sound file passes before any decoder or synthesizer sees it: standard MIDI files
// walked event by event the way the synthesizer reads them, WAV files chunk by chunk with their format
// judged against what it claims.
// The same on every backend, so a file refused in one is refused in all.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/audio.h"
#include "platform/common/audio_limits.h"

namespace {

uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint32_t Be16(const uint8_t* p) {
    return (uint32_t(p[0]) << 8) | uint32_t(p[1]);
}

bool ReadVarLen(const uint8_t*& p, const uint8_t* end, uint32_t* value) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (p == end) return false;
        uint8_t b = *p++;
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            *value = v;
            return true;
        }
    }
    return false;
}

// FluidSynth's reader, which every check below follows: it plays at most 127 tracks (from 128 on it
// plays nothing), needs the exact lengths of the meta events it knows, and fails the whole file on an
// escape (F7) event; a file it fails to read, or whose tempo is 0, plays as a song that never moves.
constexpr uint32_t kMidiMaxTracks = 127;
constexpr uint64_t kMidiMaxTicks = 0x7FFFFFFF;  // its tick counts are ints

// The data length the synthesizer insists on for a meta event, or -1 where any length does.
int MetaLength(uint8_t type) {
    switch (type) {
        case 0x2F:  // end of track
            return 0;
        case 0x51:  // tempo
            return 3;
        case 0x54:  // SMPTE offset
            return 5;
        case 0x58:  // time signature
            return 4;
        case 0x59:  // key signature
            return 2;
        default:
            return -1;
    }
}

// Walks every event so that the synthesizer's parser only ever sees well-formed tracks, and copies the
// track to out (when given) as the synthesizer must get it. Players keep a channel's running status
// across meta and system exclusive events; the synthesizer takes a data byte there for the rest of
// that event, so the copy spells the status out again.
bool CheckTrack(const uint8_t* p, const uint8_t* end, uint64_t* ticks, std::vector<uint8_t>* out) {
    uint8_t status = 0;
    bool statusSpelt = true;
    while (p < end) {
        const uint8_t* event = p;
        uint32_t delta = 0;
        if (!ReadVarLen(p, end, &delta) || p == end) return false;
        *ticks += delta;
        if (*ticks > kMidiMaxTicks) return false;
        if (out) out->insert(out->end(), event, p);
        event = p;
        uint8_t b = *p;
        if (b == 0xFF || b == 0xF0) {
            ++p;
            uint8_t metaType = 0;
            if (b == 0xFF) {
                if (p == end) return false;
                metaType = *p++;
            }
            uint32_t length = 0;
            if (!ReadVarLen(p, end, &length) || length > uint32_t(end - p)) return false;
            if (b == 0xFF) {
                const int wanted = MetaLength(metaType);
                if (wanted >= 0 && length != uint32_t(wanted)) return false;
                if (metaType == 0x51 && (p[0] | p[1] | p[2]) == 0) return false;
            }
            p += length;
            if (out) out->insert(out->end(), event, p);
            statusSpelt = false;
            if (b == 0xFF && metaType == 0x2F) return true;
            continue;
        }
        if (b & 0x80) {
            if (b >= 0xF0) return false;  // escapes and system common messages
            status = b;
            ++p;
        } else if (status == 0) {
            return false;  // running status with nothing to run on
        } else if (!statusSpelt && out) {
            out->push_back(status);
        }
        statusSpelt = true;
        int dataBytes = ((status & 0xE0) == 0xC0) ? 1 : 2;
        if (end - p < dataBytes) return false;
        for (int i = 0; i < dataBytes; ++i)
            if (p[i] & 0x80) return false;
        p += dataBytes;
        if (out) out->insert(out->end(), event, p);
    }
    return true;
}

void PutBe32(std::vector<uint8_t>* out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*out)[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

// The whole file as the synthesizer reads it: the 6-byte header, then exactly the tracks it announces,
// each an "MTrk" chunk (another chunk there is read as a run of track lengths, so no track after it is
// ever found); chunks after the last track are never read. Copies what is played to out when given.
int64_t WalkMidi(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
    if (!data || size < 14 || std::memcmp(data, "MThd", 4) != 0) return -1;
    if (Be32(data + 4) != 6) return -1;
    uint32_t format = Be16(data + 8);
    uint32_t tracks = Be16(data + 10);
    uint32_t division = Be16(data + 12);
    // The synthesizer plays formats 0 and 1 with metrical time only.
    if (format > 1 || tracks == 0 || tracks > kMidiMaxTracks || division == 0 || (division & 0x8000))
        return -1;
    if (out) out->assign(data, data + 14);
    size_t pos = 14;
    uint64_t longest = 0;
    for (uint32_t track = 0; track < tracks; ++track) {
        if (size - pos < 8 || std::memcmp(data + pos, "MTrk", 4) != 0) return -1;
        uint32_t length = Be32(data + pos + 4);
        if (length > size - pos - 8) return -1;
        const uint8_t* body = data + pos + 8;
        size_t lengthAt = 0;
        if (out) {
            out->insert(out->end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
            lengthAt = out->size() - 4;
        }
        uint64_t ticks = 0;
        if (!CheckTrack(body, body + length, &ticks, out)) return -1;
        if (out) PutBe32(out, lengthAt, uint32_t(out->size() - lengthAt - 4));
        longest = std::max(longest, ticks);
        pos += 8 + size_t(length);
    }
    return int64_t(longest);
}

uint32_t Le16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t Le32(const uint8_t* p) {
    return Le16(p) | Le16(p + 2) << 16;
}

// The format tags the decoders know.
constexpr uint32_t kWavPcm = 1, kWavAdpcm = 2, kWavFloat = 3, kWavAlaw = 6, kWavMulaw = 7,
                   kWavImaAdpcm = 0x11, kWavExtensible = 0xFFFE;
constexpr uint32_t kWavMinRate = 4000, kWavMaxRate = 192000, kWavMaxChannels = 8;

// The "fmt " chunk against its own format: rate and channels in range, bits and block alignment as
// the format has them, and the sound once converted to the mixer's 44.1 kHz stereo 16-bit within
// kMaxConvertedBytes.
bool WavFormatSane(const uint8_t* fmt, size_t length, size_t dataLength) {
    if (length < 16) return false;
    uint32_t tag = Le16(fmt);
    const uint32_t channels = Le16(fmt + 2);
    const uint32_t rate = Le32(fmt + 4);
    const uint32_t align = Le16(fmt + 12);
    const uint32_t bits = Le16(fmt + 14);
    if (rate < kWavMinRate || rate > kWavMaxRate || channels == 0 || channels > kWavMaxChannels) return false;
    if (tag == kWavExtensible) {
        // The real tag leads the sub-format GUID; the valid bits never exceed the container's.
        if (length < 40 || Le16(fmt + 16) < 22 || Le16(fmt + 18) > bits) return false;
        tag = Le16(fmt + 24);
    }
    uint64_t frames = 0;
    switch (tag) {
        case kWavPcm:
            if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
            if (align != channels * bits / 8) return false;
            frames = dataLength / align;
            break;
        case kWavFloat:
            if ((bits != 32 && bits != 64) || align != channels * bits / 8) return false;
            frames = dataLength / align;
            break;
        case kWavAlaw:
        case kWavMulaw:
            if (bits != 8 || align != channels) return false;
            frames = dataLength / align;
            break;
        case kWavAdpcm:
        case kWavImaAdpcm:
            // Four bits a sample, and a block that holds at least its channels' headers.
            if (bits != 4 || align < channels * (tag == kWavAdpcm ? 7 : 4)) return false;
            frames = uint64_t(dataLength) * 2 / channels + 2;
            break;
        default:
            return false;  // no decoder for it
    }
    const uint64_t converted = (frames * uint64_t(kAudioFrequency) / rate + 1) * 4;
    return converted <= uint64_t(kAudioMaxConvertedBytes);
}

}  // namespace

bool AudioCheckMidi(const uint8_t* data, size_t size) {
    return WalkMidi(data, size, nullptr) >= 0;
}

int64_t MidiLength(const uint8_t* data, size_t size) {
    return WalkMidi(data, size, nullptr);
}

std::vector<uint8_t> MidiForSynthesizer(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    if (WalkMidi(data, size, &out) < 0) out.clear();
    return out;
}

bool AudioCheckWav(const uint8_t* data, size_t size) {
    if (!data || size < 12 || size > size_t(kAudioMaxFileBytes)) return false;
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
    // SDL allocates every chunk at its declared size before reading it, so a header that announces
    // gigabytes would be taken at its word: refuse any chunk that runs past the end of the file.
    const uint8_t* format = nullptr;
    size_t formatLength = 0;
    size_t dataLength = 0;
    bool dataSeen = false;
    for (size_t at = 12; at + 8 <= size;) {
        const size_t length = Le32(data + at + 4);
        if (length > size - at - 8) return false;
        if (!format && std::memcmp(data + at, "fmt ", 4) == 0) {
            format = data + at + 8;
            formatLength = length;
        } else if (!dataSeen && std::memcmp(data + at, "data", 4) == 0) {
            dataSeen = true;
            dataLength = length;
        }
        at += 8 + length + (length & 1);
    }
    // SDL converts whatever the header claims; a rate of 1 Hz crashes its resampler and a long
    // sound at a low rate grows to gigabytes, so the format is judged here first.
    return dataSeen && format && WavFormatSane(format, formatLength, dataLength);
}
