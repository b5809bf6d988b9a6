// SDL2_mixer and null backends of the audio mixer. WAV sounds are mixer chunks on channels (channel 0
// is the primary, the rest are shared by secondary sounds); MIDI sounds are rendered by FluidSynth into
// the mixer's music hook, one synthesizer for the primary and one for a secondary MIDI sound. Path
// volumes are applied as exact float gains (a channel effect for WAV, in the hook for MIDI) so that
// decibels stay decibels at low volumes instead of snapping to the mixer's 128 steps.
#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if ZELVANE_HAVE_FLUIDSYNTH
#include <fluidsynth.h>
#else
// Without FluidSynth these stay incomplete types, enough for the pointers in MidiVoice, which then
// remain null.
struct fluid_settings_t;
struct fluid_synth_t;
struct fluid_player_t;
#endif

namespace {

constexpr int kFrequency = 44100;
constexpr int kMixChannels = 32;  // channel 0: primary WAV; 1..31: secondary WAV
constexpr int kMidiVoices = 2;    // 0: primary MIDI; 1: secondary MIDI
constexpr int kRenderBlock = 1024;
// Also keeps every accepted size within an int, which SDL_RWFromConstMem takes.
constexpr long kMaxFileBytes = 64L << 20;
// A sound as the mixer holds it: about six minutes of 44.1 kHz stereo.
constexpr long kMaxConvertedBytes = 64L << 20;
// FluidSynth's own default gain is very quiet next to WAV effects.
constexpr double kSynthGain = 0.8;

// A loaded slot holds MIDI bytes or a WAV chunk according to kind. On the null backend a loaded
// WAV has no chunk, so loaded, not chunk, is what tells whether the slot can be played.
struct SlotRec {
    bool loaded = false;
    int32_t kind = 0;
    Mix_Chunk* chunk = nullptr;
    // The whole file is kept, since StartMidi hands it to a new player at each start.
    std::vector<uint8_t> midi;
};

struct WaveVoice {
    int32_t slot = -1;
    int32_t path = 0;
    // Set by a start and cleared by a stop, but not when the sound runs out by itself;
    // WaveSounding asks the mixer about that.
    bool active = false;
};

struct MidiVoice {
    int32_t slot = -1;
    int32_t path = 0;
    bool active = false;
    fluid_settings_t* settings = nullptr;
    // Settings and synthesizer outlive a song and are reused until AudioClose; the player belongs
    // to one start and is deleted by StopMidi.
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
};

// Shared between the calling thread and the audio thread. The hook reads each MIDI voice's synth,
// player and path under midiLock, and the gains are atomic so that both the hook and GainEffect
// can read them without a lock.
struct AudioState {
    bool open = false;
    bool device = false;
    int frequency = kFrequency;
    FILE* log = nullptr;
    SDL_mutex* midiLock = nullptr;  // held by the music hook while it renders
    SlotRec slots[kAudioSlotCount];
    WaveVoice waves[kMixChannels];
    MidiVoice midis[kMidiVoices];
    // Tells AudioPrimarySlot which of the two primary voices, channel 0 or midis[0], to ask.
    bool primaryIsMidi = false;
    int nextSteal = 1;
    // The volume as it was set, for AudioVolume to return; gain holds the factor derived from it.
    int32_t volume[kAudioPathCount] = {};
    std::atomic<float> gain[kAudioPathCount] = {1.0f, 1.0f, 1.0f};
};

AudioState g;

void LogLine(const char* format, ...) {
    if (!g.log) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(g.log, format, args);
    va_end(args);
    std::fputc('\n', g.log);
    // Flushed per line, so the log is complete up to the last call even if the program ends
    // abruptly.
    std::fflush(g.log);
}

bool ValidSlot(int32_t slot) {
    return slot >= 0 && slot < kAudioSlotCount;
}
bool ValidPath(int32_t path) {
    return path >= 0 && path < kAudioPathCount;
}

uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint32_t Be16(const uint8_t* p) {
    return (uint32_t(p[0]) << 8) | uint32_t(p[1]);
}

// Reads seven bits per byte, high group first, while the top bit is set: 0x81 0x48 gives 1 * 128 +
// 72 = 200. A fourth byte that still asks for more is refused, as is running into the end; p has
// moved by then, so the caller must give up.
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

// Walks every event so that the synthesizer's parser only ever sees well-formed tracks.
bool CheckTrack(const uint8_t* p, const uint8_t* end, uint64_t* ticks) {
    // The last channel status, which later events may leave out; 0 means there is none to reuse.
    uint8_t status = 0;
    while (p < end) {
        uint32_t delta = 0;
        // A delta time must be followed by an event, so a track ending right after one is
        // malformed.
        if (!ReadVarLen(p, end, &delta) || p == end) return false;
        *ticks += delta;
        uint8_t b = *p;
        if (b == 0xFF || b == 0xF0 || b == 0xF7) {
            ++p;
            uint8_t metaType = 0;
            if (b == 0xFF) {
                if (p == end) return false;
                metaType = *p++;
            }
            uint32_t length = 0;
            // The length is compared with what remains before p moves, so p cannot pass the end.
            if (!ReadVarLen(p, end, &length) || length > uint32_t(end - p)) return false;
            bool endOfTrack = b == 0xFF && metaType == 0x2F;
            p += length;
            // Meta and system exclusive events cancel running status; the next channel event must
            // bring its own.
            status = 0;
            // Bytes after the end-of-track event are not examined. A track that simply runs out
            // between events is accepted too.
            if (endOfTrack) return true;
            continue;
        }
        if (b & 0x80) {
            if (b >= 0xF0) return false;  // system common messages do not belong in a file
            status = b;
            ++p;
        } else if (status == 0) {
            return false;  // running status with nothing to run on
        }
        // Status bytes 0xC0 to 0xDF, program change and channel pressure, carry one data byte and
        // the other channel messages two. The mask covers both: 0xC5 & 0xE0 and 0xD5 & 0xE0 are
        // each 0xC0.
        int dataBytes = ((status & 0xE0) == 0xC0) ? 1 : 2;
        if (end - p < dataBytes) return false;
        for (int i = 0; i < dataBytes; ++i)
            if (p[i] & 0x80) return false;
        p += dataBytes;
    }
    return true;
}

uint32_t Le16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t Le32(const uint8_t* p) {
    return Le16(p) | Le16(p + 2) << 16;
}

// The format tags SDL decodes.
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
            // Since bits and channels are already known to be nonzero, this match also rules out a
            // zero align before the division below.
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
            // Two samples per byte shared among the channels, ignoring block headers; the estimate
            // may run high, which errs towards refusing.
            frames = uint64_t(dataLength) * 2 / channels + 2;
            break;
        default:
            return true;  // SDL refuses it without converting anything
    }
    // Four bytes per output frame, plus one frame for rounding. Mono 8-bit data at 4000 Hz grows
    // about 44 times: 1,000,000 bytes become 44,100,004 and pass, while 2,000,000 become
    // 88,200,004 and exceed the 67,108,864 allowed.
    const uint64_t converted = (frames * uint64_t(kFrequency) / rate + 1) * 4;
    return converted <= uint64_t(kMaxConvertedBytes);
}

// Fails for a file over kMaxFileBytes or one that cannot be sized or read in full. After a short
// read bytes has already been resized, so its content counts only when the result is true.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(file) : -1;
    ok = ok && size >= 0 && size <= kMaxFileBytes && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes->resize(size_t(size));
        // An empty file succeeds without a read, as data() of an empty vector may be null.
        ok = size == 0 || std::fread(bytes->data(), 1, size_t(size), file) == size_t(size);
    }
    std::fclose(file);
    return ok;
}

void GainEffect(int, void* stream, int length, void* userData) {
    // Read once per buffer, so a volume change takes effect from the next buffer on. Relaxed order
    // is enough because no other data depends on this value.
    float gain = static_cast<std::atomic<float>*>(userData)->load(std::memory_order_relaxed);
    if (gain >= 1.0f) return;
    int16_t* samples = static_cast<int16_t*>(stream);
    // The length is in bytes and the samples are 16-bit; left and right are scaled alike, so
    // interleaving does not matter.
    int count = length / 2;
    for (int i = 0; i < count; ++i) samples[i] = int16_t(std::lrintf(float(samples[i]) * gain));
}

#if ZELVANE_HAVE_FLUIDSYNTH
// A path from the environment is returned unopened and wins over the candidates; if it cannot be
// loaded, EnsureSynth fails rather than trying the others.
const char* FindSoundfont() {
    const char* fromEnv = std::getenv("ZELVANE_SOUNDFONT");
    if (fromEnv && *fromEnv) return fromEnv;
    static const char* const kCandidates[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2",
                                              "/usr/share/sounds/sf2/default-GM.sf2"};
    for (const char* candidate : kCandidates) {
        if (FILE* file = std::fopen(candidate, "rb")) {
            std::fclose(file);
            return candidate;
        }
    }
    return nullptr;
}

// Builds the voice's synthesizer on first use and returns at once afterwards. A failure leaves the
// voice untouched, so a later call tries again.
int32_t EnsureSynth(MidiVoice& voice) {
    if (voice.synth) return kAudioOk;
    const char* soundfont = FindSoundfont();
    if (!soundfont) return kAudioErrSoundfont;
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return kAudioErrSoundfont;
    fluid_settings_setnum(settings, "synth.sample-rate", double(g.frequency));
    fluid_settings_setnum(settings, "synth.gain", kSynthGain);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth || fluid_synth_sfload(synth, soundfont, 1) == FLUID_FAILED) {
        if (synth) delete_fluid_synth(synth);
        // The synthesizer refers to its settings, so it is deleted before them.
        delete_fluid_settings(settings);
        return kAudioErrSoundfont;
    }
    // Only the finished synthesizer is published under the lock; loading the soundfont outside it
    // keeps the hook from waiting on the disk.
    SDL_LockMutex(g.midiLock);
    voice.settings = settings;
    voice.synth = synth;
    SDL_UnlockMutex(g.midiLock);
    return kAudioOk;
}

// Adds both MIDI voices to the stream the mixer passes in. The static buffers are shared by all
// calls, which works because only the audio thread runs this hook.
void MusicHook(void*, Uint8* stream, int length) {
    static float left[kRenderBlock];
    static float right[kRenderBlock];
    int16_t* out = reinterpret_cast<int16_t*>(stream);
    // A frame is two 16-bit samples, four bytes.
    int frames = length / 4;
    SDL_LockMutex(g.midiLock);
    for (MidiVoice& voice : g.midis) {
        if (!voice.synth || !voice.player) continue;
        // A finished song is still rendered while notes are fading, so its ending is not cut off.
        if (fluid_player_get_status(voice.player) != FLUID_PLAYER_PLAYING &&
            fluid_synth_get_active_voice_count(voice.synth) == 0)
            continue;
        // Takes the synthesizer's floats to the 16-bit scale: at a path gain of 0.5, a sample of
        // 0.5 adds about 8192.
        float gain = g.gain[voice.path].load(std::memory_order_relaxed) * 32767.0f;
        for (int done = 0; done < frames;) {
            // The stream may be longer than the buffers: 2500 frames are rendered as 1024, 1024
            // and 452.
            int n = std::min(kRenderBlock, frames - done);
            fluid_synth_write_float(voice.synth, n, left, 0, 1, right, 0, 1);
            for (int i = 0; i < n; ++i) {
                int16_t* frame = out + 2 * (done + i);
                float l = float(frame[0]) + left[i] * gain;
                float r = float(frame[1]) + right[i] * gain;
                // Loud notes, or two songs together, can exceed 16 bits; without the clamp the
                // conversion would wrap into noise.
                frame[0] = int16_t(std::lrintf(std::clamp(l, -32768.0f, 32767.0f)));
                frame[1] = int16_t(std::lrintf(std::clamp(r, -32768.0f, 32767.0f)));
            }
            done += n;
        }
    }
    SDL_UnlockMutex(g.midiLock);
}
#endif

// Without a device nothing plays to an end, so a started sound counts as sounding until it is
// stopped.
bool WaveSounding(int channel) {
    const WaveVoice& voice = g.waves[channel];
    return voice.active && (!g.device || Mix_Playing(channel));
}

bool MidiSounding(MidiVoice& voice) {
    if (!voice.active) return false;
    if (!g.device) return true;
#if ZELVANE_HAVE_FLUIDSYNTH
    SDL_LockMutex(g.midiLock);
    bool playing = voice.player && fluid_player_get_status(voice.player) == FLUID_PLAYER_PLAYING;
    SDL_UnlockMutex(g.midiLock);
    return playing;
#else
    return false;
#endif
}

void StopWave(int channel) {
    if (g.device) Mix_HaltChannel(channel);
    // Clears the record as well, so that a halted channel no longer counts for its old slot.
    g.waves[channel] = WaveVoice{};
}

void StopMidi(MidiVoice& voice) {
#if ZELVANE_HAVE_FLUIDSYNTH
    if (g.device && voice.player) {
        // The hook may be rendering from this player; holding the lock keeps it out until the
        // pointer is null.
        SDL_LockMutex(g.midiLock);
        fluid_player_stop(voice.player);
        delete_fluid_player(voice.player);
        voice.player = nullptr;
        // The hook skips a voice without a player, so notes left sounding would stay in the
        // synthesizer until it is used again.
        fluid_synth_all_sounds_off(voice.synth, -1);
        SDL_UnlockMutex(g.midiLock);
    }
#endif
    voice.slot = -1;
    voice.active = false;
}

// One slot may sound on several channels and on both MIDI voices at once; all of them are stopped.
void StopSlotVoices(int32_t slot) {
    for (int channel = 0; channel < kMixChannels; ++channel)
        if (g.waves[channel].active && g.waves[channel].slot == slot) StopWave(channel);
    for (MidiVoice& voice : g.midis)
        if (voice.active && voice.slot == slot) StopMidi(voice);
}

void FreeSlot(int32_t slot) {
    // Voices go first, since a channel must not go on reading a chunk that is being freed.
    StopSlotVoices(slot);
    SlotRec& rec = g.slots[slot];
    if (rec.chunk) Mix_FreeChunk(rec.chunk);
    rec.chunk = nullptr;
    rec.midi.clear();
    // clear() alone would keep the song's memory allocated.
    rec.midi.shrink_to_fit();
    rec.loaded = false;
    rec.kind = 0;
}

int PickSecondaryChannel() {
    // Starts at 1, so a secondary sound never takes the primary's channel.
    for (int channel = 1; channel < kMixChannels; ++channel)
        if (!WaveSounding(channel)) return channel;
    // Every channel busy: each one in turn gives way, so a burst of effects cannot starve new ones.
    int channel = g.nextSteal;
    // Runs 1, 2, up to 31 and back to 1, passing over channel 0.
    g.nextSteal = g.nextSteal + 1 < kMixChannels ? g.nextSteal + 1 : 1;
    StopWave(channel);
    return channel;
}

int32_t StartWave(int channel, int32_t slot, int32_t count, int32_t path) {
    if (g.device) {
        Mix_HaltChannel(channel);
        // Effects go before the play so that no buffer is ever mixed at the wrong volume.
        Mix_UnregisterAllEffects(channel);
        // The effect gets the address of the path's gain, not its value, so AudioSetVolume also
        // reaches sounds already playing. The gains are in a global and outlive every channel.
        Mix_RegisterEffect(channel, GainEffect, nullptr, &g.gain[path]);
        // The mixer counts repeats after the first play: a count of 3 becomes 2, and 0, meaning
        // for ever, becomes -1.
        if (Mix_PlayChannel(channel, g.slots[slot].chunk, count == 0 ? -1 : count - 1) < 0) {
            Mix_UnregisterAllEffects(channel);
            return kAudioErrDevice;
        }
    }
    g.waves[channel] = WaveVoice{slot, path, true};
    return kAudioOk;
}

// The synthesizer's loop count for a play count (0 = for ever). A song without length played for
// ever would loop endlessly inside one render call and hang the audio thread, so it plays once.
int LoopCount(const std::vector<uint8_t>& midi, int32_t count) {
    if (count != 0) return count;
    return MidiLength(midi.data(), midi.size()) > 0 ? -1 : 1;
}

int32_t StartMidi(MidiVoice& voice, int32_t slot, int32_t count, int32_t path) {
    // Done before anything can fail, so a failed start leaves the voice silent instead of
    // continuing the old song.
    StopMidi(voice);
#if ZELVANE_HAVE_FLUIDSYNTH
    if (g.device) {
        int32_t result = EnsureSynth(voice);
        if (result != kAudioOk) return result;
        const std::vector<uint8_t>& midi = g.slots[slot].midi;
        SDL_LockMutex(g.midiLock);
        // Clears the instruments and controllers the previous song set, which would otherwise
        // colour this one.
        fluid_synth_system_reset(voice.synth);
        fluid_player_t* player = new_fluid_player(voice.synth);
        bool ok = player && fluid_player_add_mem(player, midi.data(), midi.size()) == FLUID_OK &&
                  fluid_player_set_loop(player, LoopCount(midi, count)) == FLUID_OK &&
                  fluid_player_play(player) == FLUID_OK;
        if (!ok && player) delete_fluid_player(player);
        // Set under the lock together with the path, so the hook sees either no player or one that
        // has fully started with its own path.
        voice.player = ok ? player : nullptr;
        voice.path = path;
        SDL_UnlockMutex(g.midiLock);
        if (!ok) return kAudioErrDevice;
    }
#else
    if (g.device) return kAudioErrSoundfont;
#endif
    voice.slot = slot;
    voice.path = path;
    voice.active = true;
    return kAudioOk;
}

// The previous primary may be of either kind, so both voices are stopped.
void StopPrimary() {
    StopWave(0);
    StopMidi(g.midis[0]);
}

bool OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudioDevice(kFrequency, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    // GainEffect and MusicHook treat the stream as interleaved 16-bit stereo, so a device with any
    // other layout is closed again.
    if (!Mix_QuerySpec(&frequency, &format, &channels) || format != AUDIO_S16SYS || channels != 2) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // EnsureSynth renders at the rate actually opened; at another rate the music would be off in
    // pitch and tempo.
    g.frequency = frequency;
    Mix_AllocateChannels(kMixChannels);
    Mix_Volume(-1, MIX_MAX_VOLUME);
    // Created before the hook is installed, because the audio thread may call it at once.
    g.midiLock = SDL_CreateMutex();
#if ZELVANE_HAVE_FLUIDSYNTH
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function(level, nullptr, nullptr);
    Mix_HookMusic(MusicHook, nullptr);
#endif
    return true;
}

}  // namespace

// Closes an open session first. If the device fails, it falls back to the null backend and still
// counts as open; the return value tells which backend is running.
AudioBackend AudioOpen(AudioBackend backend, const char* logPath) {
    if (g.open) AudioClose();
    if (logPath && *logPath) g.log = std::fopen(logPath, "w");
    g.device = false;
    if (backend == AudioBackend::kDevice) {
        g.device = OpenDevice();
        if (!g.device) std::fprintf(stderr, "audio: no audio device (%s); running silent\n", SDL_GetError());
    }
    for (int path = 0; path < kAudioPathCount; ++path) {
        g.volume[path] = 0;
        g.gain[path] = 1.0f;
    }
    g.open = true;
    return g.device ? AudioBackend::kDevice : AudioBackend::kNull;
}

// Tears down in order of use: voices stop before their chunks are freed, chunks go before the
// mixer closes, and the mutex goes after the hook that locks it. A second call does nothing.
void AudioClose() {
    if (!g.open) return;
    for (int channel = 0; channel < kMixChannels; ++channel) StopWave(channel);
    for (MidiVoice& voice : g.midis) StopMidi(voice);
    for (int32_t slot = 0; slot < kAudioSlotCount; ++slot) FreeSlot(slot);
    if (g.device) {
        // Unhooked before the synthesizers are deleted, so the audio thread cannot render from
        // them any more.
        Mix_HookMusic(nullptr, nullptr);
#if ZELVANE_HAVE_FLUIDSYNTH
        for (MidiVoice& voice : g.midis) {
            if (voice.synth) delete_fluid_synth(voice.synth);
            if (voice.settings) delete_fluid_settings(voice.settings);
            voice = MidiVoice{};
        }
#endif
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_DestroyMutex(g.midiLock);
        g.midiLock = nullptr;
    }
    if (g.log) std::fclose(g.log);
    g.log = nullptr;
    g.device = false;
    g.open = false;
    g.primaryIsMidi = false;
    g.nextSteal = 1;
}

bool AudioIsOpen() {
    return g.open;
}

// Once the slot and path are accepted, the slot is emptied before the file is read, so a failed
// load leaves it empty instead of keeping the old sound.
int32_t AudioLoad(int32_t slot, const char* path, int32_t kind) {
    bool midi = kind == 1;
    int32_t result = kAudioOk;
    std::vector<uint8_t> bytes;
    if (!g.open) {
        result = kAudioErrNotOpen;
    } else if (!ValidSlot(slot) || !path) {
        result = kAudioErrArgument;
    } else {
        FreeSlot(slot);
        SlotRec& rec = g.slots[slot];
        if (!ReadWholeFile(path, &bytes)) {
            result = kAudioErrNoFile;
        } else if (midi) {
            if (!AudioCheckMidi(bytes.data(), bytes.size())) {
                result = kAudioErrFormat;
            } else if (g.device) {
#if ZELVANE_HAVE_FLUIDSYNTH
                // Makes a missing soundfont show up at load time; the secondary voice gets its own
                // synthesizer at its first play.
                result = EnsureSynth(g.midis[0]);
#else
                result = kAudioErrSoundfont;
#endif
            }
            if (result == kAudioOk) rec.midi = std::move(bytes);
        } else {
            if (!AudioCheckWav(bytes.data(), bytes.size())) {
                result = kAudioErrFormat;
            } else if (g.device) {
                // The mixer converts into a chunk of its own, so bytes may go at the end of this
                // call. The final 1 makes it close the SDL_RWops too.
                rec.chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
                if (!rec.chunk) result = kAudioErrDevice;
            }
        }
        if (result == kAudioOk) {
            rec.loaded = true;
            rec.kind = midi ? 1 : 0;
        }
    }
    LogLine("load %d %s %s %s", slot, midi ? "midi" : "wav", path ? path : "(null)", AudioResultName(result));
    return result;
}

// Arguments and slot are checked before anything stops, so a refused call leaves the current
// primary playing. A device or synthesizer failure comes after the stop, and then the primary is
// silent.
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
        if (!secondary) StopPrimary();
        if (midi) {
            result = StartMidi(g.midis[secondary ? 1 : 0], slot, count, path);
        } else {
            result = StartWave(secondary ? PickSecondaryChannel() : 0, slot, count, path);
        }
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
        for (int channel = 0; channel < kMixChannels; ++channel) StopWave(channel);
        for (MidiVoice& voice : g.midis) StopMidi(voice);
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
        // Volumes are hundredths of a decibel: 0 gives a gain of 1, -600 about 0.5 and -2000
        // exactly a tenth.
        g.gain[path].store(float(std::pow(10.0, double(volume) / 2000.0)), std::memory_order_relaxed);
    }
    LogLine("volume %d %d %s", path, volume, AudioResultName(result));
    return result;
}

bool AudioSlotLoaded(int32_t slot) {
    return ValidSlot(slot) && g.slots[slot].loaded;
}

// Counts voices, not slots: a sound started three times as secondary and still playing gives 3.
int32_t AudioPlayingCount(int32_t slot) {
    if (!g.open || !ValidSlot(slot)) return 0;
    int32_t count = 0;
    for (int channel = 0; channel < kMixChannels; ++channel)
        if (g.waves[channel].slot == slot && WaveSounding(channel)) ++count;
    for (MidiVoice& voice : g.midis)
        if (voice.slot == slot && MidiSounding(voice)) ++count;
    return count;
}

int32_t AudioPrimarySlot() {
    if (!g.open) return -1;
    if (g.primaryIsMidi) return MidiSounding(g.midis[0]) ? g.midis[0].slot : -1;
    return WaveSounding(0) ? g.waves[0].slot : -1;
}

int32_t AudioVolume(int32_t path) {
    return ValidPath(path) ? g.volume[path] : 0;
}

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

bool AudioCheckMidi(const uint8_t* data, size_t size) {
    // Zero is a valid length, a song whose events all fall at tick 0; only a negative result means
    // malformed.
    return MidiLength(data, size) >= 0;
}

// Returns the length in ticks, not in seconds, or -1 for a file the checks refuse. LoopCount
// depends on 0 being told apart from a longer song.
int64_t MidiLength(const uint8_t* data, size_t size) {
    if (!data || size < 14 || std::memcmp(data, "MThd", 4) != 0) return -1;
    uint32_t headerLength = Be32(data + 4);
    // Longer headers are accepted and stepped over. The bound keeps pos within size, so the
    // unsigned subtractions below cannot wrap.
    if (headerLength < 6 || headerLength > size - 8) return -1;
    uint32_t format = Be16(data + 8);
    uint32_t tracks = Be16(data + 10);
    uint32_t division = Be16(data + 12);
    // The synthesizer plays formats 0 and 1 with metrical time only.
    if (format > 1 || tracks == 0 || division == 0 || (division & 0x8000)) return -1;
    size_t pos = 8 + size_t(headerLength);
    uint32_t found = 0;
    uint64_t longest = 0;
    // Stops once the declared number of tracks is found; too few is an error, and anything after
    // the last one is ignored.
    while (found < tracks) {
        if (size - pos < 8) return -1;
        uint32_t length = Be32(data + pos + 4);
        if (length > size - pos - 8) return -1;
        const uint8_t* body = data + pos + 8;
        if (std::memcmp(data + pos, "MTrk", 4) == 0) {
            uint64_t ticks = 0;
            if (!CheckTrack(body, body + length, &ticks)) return -1;
            // Tracks play side by side, so the longest sets the length instead of the sum.
            longest = std::max(longest, ticks);
            ++found;
        }
        // Chunks of other types are skipped without counting as tracks.
        pos += 8 + size_t(length);
    }
    return int64_t(longest);
}

bool AudioCheckWav(const uint8_t* data, size_t size) {
    if (!data || size < 12 || size > size_t(kMaxFileBytes)) return false;
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
    // SDL allocates every chunk at its declared size before reading it, so a header that announces
    // gigabytes would be taken at its word: refuse any chunk that runs past the end of the file.
    const uint8_t* format = nullptr;
    size_t formatLength = 0;
    size_t dataLength = 0;
    bool dataSeen = false;
    // Only the first format and the first data chunk count, in whichever order they come.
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
        // RIFF pads odd chunks to an even length: 5 bytes of content advance by 8 + 5 + 1 = 14. A
        // missing pad at the end of the file only ends the loop.
        at += 8 + length + (length & 1);
    }
    // SDL converts whatever the header claims; a rate of 1 Hz crashes its resampler and a long
    // sound at a low rate grows to gigabytes, so the format is judged here first.
    if (!format || !WavFormatSane(format, formatLength, dataLength)) return false;
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // A trial decode has the last word on what the checks above let through; its samples are
    // discarded, and AudioLoad decodes again for the mixer.
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(data, int(size)), 1, &spec, &buffer, &length)) return false;
    SDL_FreeWAV(buffer);
    return true;
}
