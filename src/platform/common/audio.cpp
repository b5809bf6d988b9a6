// The audio mixer's bookkeeping, the same on every backend: slots, voices, play counts, path volumes
// and the log. WAV sounds play on channels (channel 0 is the primary, the rest are shared by secondary
// sounds), MIDI sounds on two voices (primary, secondary). A sound device, when the backend has one
// and it opens, makes them heard; without one this is the null mixer, whose sounds play until stopped
// or replaced. Path volumes are exact float gains that the device applies, so that decibels stay
// decibels at low volumes.
#include "platform/audio.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/common/audio_limits.h"
#include "platform/common/backend.h"
#include "platform/files.h"

namespace {

// A WAV slot's audio lives only in the device's copy, so in the null mixer a loaded WAV slot has a
// null sound. A MIDI slot keeps its song here and leaves sound null.
struct SlotRec {
    bool loaded = false;
    int32_t kind = 0;
    void* sound = nullptr;  // the device's copy of a WAV sound
    // The song as MidiForSynthesizer rewrote it, not the file's own bytes. StartMidi passes it to
    // the device at every play.
    std::vector<uint8_t> midi;
    std::string midiFile;
};

// active means started and not yet stopped or replaced. It stays true when a sound ends by itself
// on a device, so WaveSounding and MidiSounding also ask the device.
struct Voice {
    int32_t slot = -1;
    int32_t path = 0;
    bool active = false;
};

struct AudioState {
    bool open = false;
    bool refused = false;
    const AudioDevice* device = nullptr;
    FILE* log = nullptr;
    SlotRec slots[kAudioSlotCount];
    Voice waves[kAudioMixChannels];
    Voice midis[kAudioMidiVoices];
    // Tells whether the primary sound was last started on MIDI voice 0 or on channel 0;
    // AudioPrimarySlot looks only there.
    bool primaryIsMidi = false;
    // Stays in 1..kAudioMixChannels - 1, so the primary's channel 0 is never taken for an effect.
    int nextSteal = 1;
    int32_t volume[kAudioPathCount] = {};
    // The device is handed this array when it opens, so a later volume change needs no call to it.
    // Atomic elements let another thread read a gain while it is being set.
    std::atomic<float> gain[kAudioPathCount] = {1.0f, 1.0f, 1.0f};
};

AudioState g;

// Does nothing without a log file. Each line is flushed, so the log is complete up to the last
// call even if the program ends abruptly.
void LogLine(const char* format, ...) {
    if (!g.log) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(g.log, format, args);
    va_end(args);
    std::fputc('\n', g.log);
    std::fflush(g.log);
}

bool ValidSlot(int32_t slot) {
    return slot >= 0 && slot < kAudioSlotCount;
}
bool ValidPath(int32_t path) {
    return path >= 0 && path < kAudioPathCount;
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
    FileHandle file = OpenFileShared(path);
    if (!file) return false;
    // Read in steps, one byte past the limit at most, so that a file over it is refused unread.
    bytes->clear();
    constexpr size_t kStep = 64 * 1024;
    bool ok = true;
    for (;;) {
        const size_t used = bytes->size();
        // The loop ends once the size passes the limit, so used is at most the limit here and the
        // subtraction cannot wrap. With used exactly at the limit, want is 1, and that single byte
        // decides whether the file is too long.
        const size_t want = std::min(kStep, size_t(kAudioMaxFileBytes) + 1 - used);
        bytes->resize(used + want);
        const int32_t n = ReadFileData(file, bytes->data() + used, uint32_t(want));
        if (n < 0) ok = false;
        // Trims the buffer to what really arrived. A short read just leads to another turn; 0 ends
        // the file, and a negative count ends it as a failure.
        bytes->resize(used + (n > 0 ? size_t(n) : 0));
        if (n <= 0 || bytes->size() > size_t(kAudioMaxFileBytes)) break;
    }
    CloseFile(file);
    return ok && bytes->size() <= size_t(kAudioMaxFileBytes);
}

bool WaveSounding(int channel) {
    return g.waves[channel].active && (!g.device || g.device->wavPlaying(channel));
}

bool MidiSounding(int voice) {
    return g.midis[voice].active && (!g.device || g.device->midiPlaying(voice));
}

void StopWave(int channel) {
    if (g.device) g.device->haltWav(channel);
    g.waves[channel] = Voice{};
}

void StopMidi(int voice) {
    if (g.device) g.device->stopMidi(voice);
    g.midis[voice] = Voice{};
}

// Covers primary and secondary voices alike, since one slot may be sounding on several channels at
// once.
void StopSlotVoices(int32_t slot) {
    for (int channel = 0; channel < kAudioMixChannels; ++channel)
        if (g.waves[channel].active && g.waves[channel].slot == slot) StopWave(channel);
    for (int voice = 0; voice < kAudioMidiVoices; ++voice)
        if (g.midis[voice].active && g.midis[voice].slot == slot) StopMidi(voice);
}

void FreeSlot(int32_t slot) {
    // Voices go first: a channel still playing the slot would otherwise be left using a sound that
    // freeWav has released.
    StopSlotVoices(slot);
    SlotRec& rec = g.slots[slot];
    if (rec.sound && g.device) g.device->freeWav(rec.sound);
    rec.sound = nullptr;
    rec.midi.clear();
    // clear() alone keeps the vector's capacity, so this asks for the song's memory back.
    rec.midi.shrink_to_fit();
    rec.midiFile.clear();
    rec.loaded = false;
    rec.kind = 0;
}

int PickSecondaryChannel() {
    for (int channel = 1; channel < kAudioMixChannels; ++channel)
        if (!WaveSounding(channel)) return channel;
    // Every channel busy: each one in turn gives way, so a burst of effects cannot starve new ones.
    int channel = g.nextSteal;
    // Moves on only when a channel is taken over, going 1, 2 and so on to the last channel, then
    // back to 1.
    g.nextSteal = g.nextSteal + 1 < kAudioMixChannels ? g.nextSteal + 1 : 1;
    StopWave(channel);
    return channel;
}

int32_t StartWave(int channel, int32_t slot, int32_t count, int32_t path) {
    // The device is given repeats after the first playing, with -1 for endless: a count of 1
    // becomes 0, 3 becomes 2, and 0 becomes -1.
    if (g.device && !g.device->playWav(channel, g.slots[slot].sound, count == 0 ? -1 : count - 1, path))
        return kAudioErrDevice;
    g.waves[channel] = Voice{slot, path, true};
    return kAudioOk;
}

// The synthesizer's loop count for a play count (0 = for ever). A song without length played for
// ever would only start again and again, so it plays once.
int LoopCount(const std::vector<uint8_t>& midi, int32_t count) {
    if (count != 0) return count;
    return MidiLength(midi.data(), midi.size()) > 0 ? -1 : 1;
}

// A voice holds one song, so a second secondary MIDI sound cuts off the first. Because the old one
// is stopped before the new one is tried, a failure leaves the voice idle.
int32_t StartMidi(int voice, int32_t slot, int32_t count, int32_t path) {
    StopMidi(voice);
    if (g.device) {
        const std::vector<uint8_t>& midi = g.slots[slot].midi;
        int32_t result = g.device->playMidi(voice, midi.data(), midi.size(), g.slots[slot].midiFile.c_str(),
                                            LoopCount(midi, count), path);
        if (result != kAudioOk) return result;
    }
    g.midis[voice] = Voice{slot, path, true};
    return kAudioOk;
}

// The primary may be a WAV or a MIDI sound, so both places are cleared; otherwise a new WAV
// primary would play over the old song.
void StopPrimary() {
    StopWave(0);
    StopMidi(0);
}

}  // namespace

AudioBackend AudioOpen(AudioBackend backend, const char* logPath) {
    if (g.open) AudioClose();
    // An earlier log of that name is overwritten. If the file cannot be opened, the log stays null
    // and the mixer runs without one.
    if (logPath && *logPath) g.log = std::fopen(logPath, "wb");
    g.device = nullptr;
    g.refused = false;
    if (backend == AudioBackend::kDevice && Backend().audioOpen) {
        g.device = Backend().audioOpen(g.gain);
        // Set only when the backend offers a device and opening it failed, not when it has none to
        // offer.
        g.refused = g.device == nullptr;
    }
    for (int path = 0; path < kAudioPathCount; ++path) {
        g.volume[path] = 0;
        g.gain[path] = 1.0f;
    }
    g.open = true;
    return g.device ? AudioBackend::kDevice : AudioBackend::kNull;
}

void AudioClose() {
    if (!g.open) return;
    for (int channel = 0; channel < kAudioMixChannels; ++channel) StopWave(channel);
    for (int voice = 0; voice < kAudioMidiVoices; ++voice) StopMidi(voice);
    // Slots are freed while the device is still open, because FreeSlot needs it to release the WAV
    // copies.
    for (int32_t slot = 0; slot < kAudioSlotCount; ++slot) FreeSlot(slot);
    if (g.device) g.device->close();
    if (g.log) std::fclose(g.log);
    g.log = nullptr;
    g.device = nullptr;
    g.open = false;
    g.primaryIsMidi = false;
    g.nextSteal = 1;
}

bool AudioIsOpen() {
    return g.open;
}

bool AudioDeviceRefused() {
    return g.open && g.refused;
}

int32_t AudioLoad(int32_t slot, const char* path, int32_t kind) {
    bool midi = kind == 1;
    int32_t result = kAudioOk;
    std::vector<uint8_t> bytes;
    if (!g.open) {
        result = kAudioErrNotOpen;
    } else if (!ValidSlot(slot) || !path) {
        result = kAudioErrArgument;
    } else {
        // Happens only after the slot and path are accepted, so a bad argument leaves the old
        // sound alone, while an unreadable or malformed file has already cost the slot its
        // contents.
        FreeSlot(slot);
        SlotRec& rec = g.slots[slot];
        if (!ReadWholeFile(path, &bytes)) {
            result = kAudioErrNoFile;
        } else if (midi) {
            std::vector<uint8_t> song = MidiForSynthesizer(bytes.data(), bytes.size());
            if (song.empty()) {
                result = kAudioErrFormat;
            } else if (g.device) {
                // Asked at load time, so a device that cannot play MIDI makes the load fail and
                // the slot stays empty.
                result = g.device->prepareMidi(0, path);
            }
            if (result == kAudioOk) {
                rec.midi = std::move(song);
                rec.midiFile = path;
            }
        } else {
            if (!AudioCheckWav(bytes.data(), bytes.size())) {
                result = kAudioErrFormat;
            } else if (g.device) {
                result = g.device->loadWav(bytes.data(), bytes.size(), &rec.sound);
            }
        }
        if (result == kAudioOk) {
            rec.loaded = true;
            rec.kind = midi ? 1 : 0;
        }
    }
    // A null path reaches this line as a bad argument, and printing null with %s is undefined,
    // hence the substitute text.
    LogLine("load %d %s %s %s", slot, midi ? "midi" : "wav", path ? path : "(null)", AudioResultName(result));
    return result;
}

int32_t AudioPlay(int32_t slot, bool secondary, int32_t count, int32_t path) {
    int32_t result = kAudioOk;
    if (!g.open) {
        result = kAudioErrNotOpen;
    } else if (!ValidSlot(slot) || !ValidPath(path) || count < 0) {
        result = kAudioErrArgument;
    } else if (!g.slots[slot].loaded) {
        result = kAudioErrEmpty;
    } else {
        bool midi = g.slots[slot].kind == 1;
        // Comes after the checks, so a refused call leaves the music playing. If the start itself
        // then fails, the old primary is already gone.
        if (!secondary) StopPrimary();
        if (midi) {
            result = StartMidi(secondary ? 1 : 0, slot, count, path);
        } else {
            result = StartWave(secondary ? PickSecondaryChannel() : 0, slot, count, path);
        }
        // Set even when the start failed; the voice it points to is then idle, and
        // AudioPrimarySlot returns -1.
        if (!secondary) g.primaryIsMidi = midi;
    }
    LogLine("play %d %s %d %d %s", slot, secondary ? "secondary" : "primary", count, path,
            AudioResultName(result));
    return result;
}

void AudioStop(int32_t slot) {
    if (g.open && ValidSlot(slot)) StopSlotVoices(slot);
    LogLine("stop %d", slot);
}

void AudioStopAll() {
    if (g.open) {
        for (int channel = 0; channel < kAudioMixChannels; ++channel) StopWave(channel);
        for (int voice = 0; voice < kAudioMidiVoices; ++voice) StopMidi(voice);
    }
    LogLine("stop all");
}

int32_t AudioSetVolume(int32_t path, int32_t volume) {
    int32_t result = kAudioOk;
    if (!g.open) {
        result = kAudioErrNotOpen;
    } else if (!ValidPath(path) || volume < kAudioMinVolume || volume > kAudioMaxVolume) {
        result = kAudioErrArgument;
    } else {
        g.volume[path] = volume;
        // Hundredths of a decibel to a linear factor: 0 gives 1.0, -2000 gives 0.1 and -9600 about
        // 0.000016. Relaxed order is enough because each gain stands alone and publishes no other
        // data.
        g.gain[path].store(float(std::pow(10.0, double(volume) / 2000.0)), std::memory_order_relaxed);
    }
    LogLine("volume %d %d %s", path, volume, AudioResultName(result));
    return result;
}

bool AudioSlotLoaded(int32_t slot) {
    return ValidSlot(slot) && g.slots[slot].loaded;
}

// Idle voices hold slot -1, which no valid slot matches. The result can exceed 1 when an effect
// overlaps itself.
int32_t AudioPlayingCount(int32_t slot) {
    if (!g.open || !ValidSlot(slot)) return 0;
    int32_t count = 0;
    for (int channel = 0; channel < kAudioMixChannels; ++channel)
        if (g.waves[channel].slot == slot && WaveSounding(channel)) ++count;
    for (int voice = 0; voice < kAudioMidiVoices; ++voice)
        if (g.midis[voice].slot == slot && MidiSounding(voice)) ++count;
    return count;
}

// With a device, a primary that has played out gives -1 although its voice is still marked active.
int32_t AudioPrimarySlot() {
    if (!g.open) return -1;
    if (g.primaryIsMidi) return MidiSounding(0) ? g.midis[0].slot : -1;
    return WaveSounding(0) ? g.waves[0].slot : -1;
}

int32_t AudioVolume(int32_t path) {
    return ValidPath(path) ? g.volume[path] : 0;
}

// These words end the log's load, play and volume lines, so changing one changes the log format.
// They are string literals, which callers must not free.
const char* AudioResultName(int32_t result) {
    switch (result) {
        case kAudioOk:
            return "ok";
        case kAudioErrNotOpen:
            return "not-open";
        case kAudioErrArgument:
            return "bad-argument";
        case kAudioErrNoFile:
            return "no-file";
        case kAudioErrFormat:
            return "bad-format";
        case kAudioErrSoundfont:
            return "no-soundfont";
        case kAudioErrDevice:
            return "device-refused";
        case kAudioErrEmpty:
            return "empty-slot";
        default:
            return "unknown";
    }
}
