// The SDL2_mixer sound device. WAV sounds are mixer chunks on channels; MIDI sounds are rendered by
// FluidSynth into the mixer's music hook, one synthesizer for the primary and one for a secondary MIDI
// sound. Path volumes are applied as exact float gains (a channel effect for WAV, in the hook for
// MIDI) so that decibels stay decibels at low volumes instead of snapping to the mixer's 128 steps.
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/audio.h"
#include "platform/common/audio_limits.h"
#include "platform/sdl/sdl_internal.h"

#if ZELVANE_HAVE_FLUIDSYNTH
#include <fluidsynth.h>
#else
struct fluid_settings_t;
struct fluid_synth_t;
struct fluid_player_t;
#endif

namespace {

#if ZELVANE_HAVE_FLUIDSYNTH
constexpr int kRenderBlock = 1024;
// FluidSynth's own default gain is very quiet next to WAV effects.
constexpr double kSynthGain = 0.8;
#endif

struct MidiVoice {
    int32_t path = 0;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
};

int gFrequency = kAudioFrequency;
const std::atomic<float>* gGains = nullptr;
SDL_mutex* gMidiLock = nullptr;  // held by the music hook while it renders
#if ZELVANE_HAVE_FLUIDSYNTH
MidiVoice gMidis[kAudioMidiVoices];
#endif

void GainEffect(int, void* stream, int length, void* userData) {
    float gain = static_cast<const std::atomic<float>*>(userData)->load(std::memory_order_relaxed);
    if (gain >= 1.0f) return;
    int16_t* samples = static_cast<int16_t*>(stream);
    int count = length / 2;
    for (int i = 0; i < count; ++i) samples[i] = int16_t(std::lrintf(float(samples[i]) * gain));
}

#if ZELVANE_HAVE_FLUIDSYNTH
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

int32_t EnsureSynth(MidiVoice& voice) {
    if (voice.synth) return kAudioOk;
    const char* soundfont = FindSoundfont();
    if (!soundfont) return kAudioErrSoundfont;
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return kAudioErrSoundfont;
    fluid_settings_setnum(settings, "synth.sample-rate", double(gFrequency));
    fluid_settings_setnum(settings, "synth.gain", kSynthGain);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth || fluid_synth_sfload(synth, soundfont, 1) == FLUID_FAILED) {
        if (synth) delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return kAudioErrSoundfont;
    }
    SDL_LockMutex(gMidiLock);
    voice.settings = settings;
    voice.synth = synth;
    SDL_UnlockMutex(gMidiLock);
    return kAudioOk;
}

void MusicHook(void*, Uint8* stream, int length) {
    static float left[kRenderBlock];
    static float right[kRenderBlock];
    int16_t* out = reinterpret_cast<int16_t*>(stream);
    int frames = length / 4;
    SDL_LockMutex(gMidiLock);
    for (MidiVoice& voice : gMidis) {
        if (!voice.synth || !voice.player) continue;
        if (fluid_player_get_status(voice.player) != FLUID_PLAYER_PLAYING &&
            fluid_synth_get_active_voice_count(voice.synth) == 0)
            continue;
        float gain = gGains[voice.path].load(std::memory_order_relaxed) * 32767.0f;
        for (int done = 0; done < frames;) {
            int n = std::min(kRenderBlock, frames - done);
            fluid_synth_write_float(voice.synth, n, left, 0, 1, right, 0, 1);
            for (int i = 0; i < n; ++i) {
                int16_t* frame = out + 2 * (done + i);
                float l = float(frame[0]) + left[i] * gain;
                float r = float(frame[1]) + right[i] * gain;
                frame[0] = int16_t(std::lrintf(std::clamp(l, -32768.0f, 32767.0f)));
                frame[1] = int16_t(std::lrintf(std::clamp(r, -32768.0f, 32767.0f)));
            }
            done += n;
        }
    }
    SDL_UnlockMutex(gMidiLock);
}
#endif


void Close() {
    Mix_HookMusic(nullptr, nullptr);
#if ZELVANE_HAVE_FLUIDSYNTH
    for (MidiVoice& voice : gMidis) {
        if (voice.synth) delete_fluid_synth(voice.synth);
        if (voice.settings) delete_fluid_settings(voice.settings);
        voice = MidiVoice{};
    }
#endif
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_DestroyMutex(gMidiLock);
    gMidiLock = nullptr;
    gGains = nullptr;
}

int32_t LoadWav(const uint8_t* data, size_t size, void** sound) {
    // The decoder's own word on the file, as the mixer will read it.
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(data, int(size)), 1, &spec, &buffer, &length)) return kAudioErrFormat;
    SDL_FreeWAV(buffer);
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(data, int(size)), 1);
    if (!chunk) return kAudioErrDevice;
    *sound = chunk;
    return kAudioOk;
}

void FreeWav(void* sound) {
    Mix_FreeChunk(static_cast<Mix_Chunk*>(sound));
}

bool PlayWav(int32_t channel, void* sound, int32_t loops, int32_t path) {
    Mix_HaltChannel(channel);
    // Effects go before the play so that no buffer is ever mixed at the wrong volume.
    Mix_UnregisterAllEffects(channel);
    Mix_RegisterEffect(channel, GainEffect, nullptr, const_cast<std::atomic<float>*>(&gGains[path]));
    if (Mix_PlayChannel(channel, static_cast<Mix_Chunk*>(sound), loops) < 0) {
        Mix_UnregisterAllEffects(channel);
        return false;
    }
    return true;
}

void HaltWav(int32_t channel) {
    Mix_HaltChannel(channel);
}

bool WavPlaying(int32_t channel) {
    return Mix_Playing(channel) != 0;
}

int32_t PrepareMidi(int32_t voice, const char*) {
#if ZELVANE_HAVE_FLUIDSYNTH
    return EnsureSynth(gMidis[voice]);
#else
    (void)voice;
    return kAudioErrSoundfont;
#endif
}

int32_t PlayMidi(int32_t index, const uint8_t* data, size_t size, const char*, int32_t loops, int32_t path) {
#if ZELVANE_HAVE_FLUIDSYNTH
    MidiVoice& voice = gMidis[index];
    int32_t result = EnsureSynth(voice);
    if (result != kAudioOk) return result;
    SDL_LockMutex(gMidiLock);
    fluid_synth_system_reset(voice.synth);
    fluid_player_t* player = new_fluid_player(voice.synth);
    bool ok = player && fluid_player_add_mem(player, data, size) == FLUID_OK &&
              fluid_player_set_loop(player, loops) == FLUID_OK && fluid_player_play(player) == FLUID_OK;
    if (!ok && player) delete_fluid_player(player);
    voice.player = ok ? player : nullptr;
    voice.path = path;
    SDL_UnlockMutex(gMidiLock);
    return ok ? kAudioOk : kAudioErrDevice;
#else
    (void)index, (void)data, (void)size, (void)loops, (void)path;
    return kAudioErrSoundfont;
#endif
}

void StopMidi(int32_t index) {
#if ZELVANE_HAVE_FLUIDSYNTH
    MidiVoice& voice = gMidis[index];
    if (!voice.player) return;
    SDL_LockMutex(gMidiLock);
    fluid_player_stop(voice.player);
    delete_fluid_player(voice.player);
    voice.player = nullptr;
    fluid_synth_all_sounds_off(voice.synth, -1);
    SDL_UnlockMutex(gMidiLock);
#else
    (void)index;
#endif
}

bool MidiPlaying(int32_t index) {
#if ZELVANE_HAVE_FLUIDSYNTH
    MidiVoice& voice = gMidis[index];
    SDL_LockMutex(gMidiLock);
    bool playing = voice.player && fluid_player_get_status(voice.player) == FLUID_PLAYER_PLAYING;
    SDL_UnlockMutex(gMidiLock);
    return playing;
#else
    (void)index;
    return false;
#endif
}

const AudioDevice kDevice = {
    .close = Close,
    .loadWav = LoadWav,
    .freeWav = FreeWav,
    .playWav = PlayWav,
    .haltWav = HaltWav,
    .wavPlaying = WavPlaying,
    .prepareMidi = PrepareMidi,
    .playMidi = PlayMidi,
    .stopMidi = StopMidi,
    .midiPlaying = MidiPlaying,
};

bool OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudioDevice(kAudioFrequency, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    if (!Mix_QuerySpec(&frequency, &format, &channels) || format != AUDIO_S16SYS || channels != 2) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    gFrequency = frequency;
    Mix_AllocateChannels(kAudioMixChannels);
    Mix_Volume(-1, MIX_MAX_VOLUME);
    gMidiLock = SDL_CreateMutex();
#if ZELVANE_HAVE_FLUIDSYNTH
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function(level, nullptr, nullptr);
    Mix_HookMusic(MusicHook, nullptr);
#endif
    return true;
}

}  // namespace

const AudioDevice* SdlAudioOpen(const std::atomic<float>* gains) {
    gGains = gains;
    if (OpenDevice()) return &kDevice;
    gGains = nullptr;
    std::fprintf(stderr, "audio: no audio device (%s); running silent\n", SDL_GetError());
    return nullptr;
}
