// The SDL2_mixer sound device. WAV sounds are mixer chunks on channels; MIDI sounds are rendered by
// FluidSynth into the mixer's music hook, one synthesizer for the primary and one for a secondary MIDI
// sound. Path volumes are applied as exact float gains (a channel effect for WAV, in the hook for
// MIDI) so that decibels stay decibels at low volumes instead of snapping to the mixer's 128 steps.
// A stopped sound fades out over a few milliseconds instead of being cut (a cut clicks) while the next
// sound starts at once: a WAV channel is two mixer channels taken in turn, the fading one and the
// next; a stopped song's last milliseconds are rendered at the stop and mixed over what follows.
// The hook's work is bounded whatever a song does: the synthesizer never loops a song itself (it
// would spin inside one render call on a song it cannot read), and a song whose position stops
// moving is silenced.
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

constexpr int kRenderBlock = 1024;
// The hook renders in steps of the synthesizer's own block, so that a song's end is seen in time.
constexpr int kRenderStep = 64;
// About 6 ms at 44.1 kHz: short enough to be heard as a stop, long enough not to click.
constexpr int kFadeFrames = 256;
// FluidSynth's own default gain is very quiet next to WAV effects.
constexpr double kSynthGain = 0.8;
// Two mixer channels a WAV channel: one may still be fading out while the other starts.
constexpr int kMixerChannels = 2 * kAudioMixChannels;

// The gain effect of one mixer channel: the path's gain and, once stopped, the fade to silence.
struct ChannelFx {
    const std::atomic<float>* gain = nullptr;
    std::atomic<int> fadeLeft{-1};  // frames of the fade still to go; -1 while not stopped
    std::atomic<bool> silent{false};
};

struct MidiVoice {
    int32_t path = 0;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    bool sounding = false;  // the song is on: what midiPlaying reports
    int32_t playsLeft = 0;  // passes to start after this one; -1 for ever
    int lastTick = 0;
    int stalledFrames = 0;
    // The faded end of the last stopped song, int16 scale, mixed ahead of what the voice plays next.
    float tail[2 * kFadeFrames] = {};
    int tailFrames = 0;
    int tailAt = 0;
};

int gFrequency = kAudioFrequency;
const std::atomic<float>* gGains = nullptr;
SDL_mutex* gMidiLock = nullptr;                       // held by the music hook while it renders
[[maybe_unused]] MidiVoice gMidis[kAudioMidiVoices];  // used by the synthesizer alone
ChannelFx gFx[kMixerChannels];
int gMixerChannel[kAudioMixChannels];  // the mixer channel a WAV channel plays on, or -1

void GainEffect(int, void* stream, int length, void* userData) {
    ChannelFx& fx = *static_cast<ChannelFx*>(userData);
    float gain = fx.gain->load(std::memory_order_relaxed);
    int fade = fx.fadeLeft.load(std::memory_order_acquire);
    if (gain >= 1.0f && fade < 0) return;
    int16_t* samples = static_cast<int16_t*>(stream);
    int frames = length / 4;
    for (int i = 0; i < frames; ++i) {
        float g = gain;
        if (fade >= 0) {
            g *= float(fade) / float(kFadeFrames);
            if (fade > 0) --fade;
        }
        samples[2 * i] = int16_t(std::lrintf(float(samples[2 * i]) * g));
        samples[2 * i + 1] = int16_t(std::lrintf(float(samples[2 * i + 1]) * g));
    }
    if (fade >= 0) {
        fx.fadeLeft.store(fade, std::memory_order_release);
        if (fade == 0) fx.silent.store(true, std::memory_order_release);
    }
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

void MixInto(int16_t* frame, float l, float r) {
    frame[0] = int16_t(std::lrintf(std::clamp(float(frame[0]) + l, -32768.0f, 32767.0f)));
    frame[1] = int16_t(std::lrintf(std::clamp(float(frame[1]) + r, -32768.0f, 32767.0f)));
}

// Called with the lock held where a song stops: renders its next few milliseconds faded to nothing
// and keeps them, over what is left of an earlier tail, to be mixed before the voice is reset.
void CaptureTail(MidiVoice& voice) {
    if (!voice.sounding && fluid_synth_get_active_voice_count(voice.synth) == 0) return;
    float left[kFadeFrames];
    float right[kFadeFrames];
    fluid_synth_write_float(voice.synth, kFadeFrames, left, 0, 1, right, 0, 1);
    float gain = gGains[voice.path].load(std::memory_order_relaxed) * 32767.0f;
    float tail[2 * kFadeFrames] = {};
    std::copy(voice.tail + 2 * voice.tailAt, voice.tail + 2 * voice.tailFrames, tail);
    for (int i = 0; i < kFadeFrames; ++i) {
        float g = gain * float(kFadeFrames - i) / float(kFadeFrames);
        tail[2 * i] += left[i] * g;
        tail[2 * i + 1] += right[i] * g;
    }
    std::copy(tail, tail + 2 * kFadeFrames, voice.tail);
    voice.tailFrames = kFadeFrames;
    voice.tailAt = 0;
}

void Silence(MidiVoice& voice) {
    fluid_player_stop(voice.player);
    fluid_synth_all_sounds_off(voice.synth, -1);
    voice.sounding = false;
    voice.playsLeft = 0;
}

// One voice's share of a hook call. At most one new pass of the song starts per call, so a song that
// ends as soon as it starts costs one render of the block, and the watchdog sees its position stand.
void RenderVoice(MidiVoice& voice, int16_t* out, int frames) {
    for (int i = 0; i < frames && voice.tailAt < voice.tailFrames; ++i, ++voice.tailAt)
        MixInto(out + 2 * i, voice.tail[2 * voice.tailAt], voice.tail[2 * voice.tailAt + 1]);
    if (!voice.synth || !voice.player) return;
    if (!voice.sounding && fluid_synth_get_active_voice_count(voice.synth) == 0) return;
    float left[kRenderStep];
    float right[kRenderStep];
    float gain = gGains[voice.path].load(std::memory_order_relaxed) * 32767.0f;
    bool restarted = false;
    for (int done = 0; done < frames;) {
        int n = std::min(kRenderStep, frames - done);
        fluid_synth_write_float(voice.synth, n, left, 0, 1, right, 0, 1);
        for (int i = 0; i < n; ++i) MixInto(out + 2 * (done + i), left[i] * gain, right[i] * gain);
        done += n;
        if (!voice.sounding) continue;  // only the release of a finished song rings on
        if (fluid_player_get_status(voice.player) != FLUID_PLAYER_PLAYING) {
            if (voice.playsLeft == 0) {
                voice.sounding = false;
                continue;
            }
            if (!restarted) {
                restarted = true;
                if (voice.playsLeft > 0) --voice.playsLeft;
                fluid_player_set_loop(voice.player, 1);
                fluid_player_play(voice.player);
            }
        }
        // A song that cannot be read, has no length or a tempo of 0 never moves from its tick; one
        // whose single tick lasts over two seconds is not music either.
        int tick = fluid_player_get_current_tick(voice.player);
        if (tick != voice.lastTick) {
            voice.lastTick = tick;
            voice.stalledFrames = 0;
        } else if ((voice.stalledFrames += n) > 2 * gFrequency) {
            Silence(voice);
        }
    }
}

void MusicHook(void*, Uint8* stream, int length) {
    int16_t* out = reinterpret_cast<int16_t*>(stream);
    SDL_LockMutex(gMidiLock);
    for (MidiVoice& voice : gMidis) RenderVoice(voice, out, length / 4);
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
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(data, int(size)), 1, &spec, &buffer, &length))
        return kAudioErrFormat;
    SDL_FreeWAV(buffer);
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(data, int(size)), 1);
    if (!chunk) return kAudioErrDevice;
    *sound = chunk;
    return kAudioOk;
}

void FreeWav(void* sound) {
    Mix_FreeChunk(static_cast<Mix_Chunk*>(sound));
}

void HaltWav(int32_t channel) {
    int mixer = gMixerChannel[channel];
    if (mixer < 0) return;
    gMixerChannel[channel] = -1;
    if (!Mix_Playing(mixer)) return;
    gFx[mixer].fadeLeft.store(kFadeFrames, std::memory_order_release);
    // The effect has silenced it by then; the mixer lets go of it on its own.
    Mix_ExpireChannel(mixer, 100);
}

bool PlayWav(int32_t channel, void* sound, int32_t loops, int32_t path) {
    const int previous = gMixerChannel[channel];
    HaltWav(channel);
    // The one of the pair that is free or already faded out, else the one that has faded longer.
    int mixer = channel;
    const int other = channel + kAudioMixChannels;
    auto idle = [](int m) { return !Mix_Playing(m) || gFx[m].silent.load(std::memory_order_acquire); };
    if (!idle(mixer) && (idle(other) || previous == mixer)) mixer = other;
    Mix_HaltChannel(mixer);
    // Effects go before the play so that no buffer is ever mixed at the wrong volume.
    Mix_UnregisterAllEffects(mixer);
    ChannelFx& fx = gFx[mixer];
    fx.gain = &gGains[path];
    fx.fadeLeft.store(-1, std::memory_order_relaxed);
    fx.silent.store(false, std::memory_order_relaxed);
    Mix_RegisterEffect(mixer, GainEffect, nullptr, &fx);
    if (Mix_PlayChannel(mixer, static_cast<Mix_Chunk*>(sound), loops) < 0) {
        Mix_UnregisterAllEffects(mixer);
        return false;
    }
    gMixerChannel[channel] = mixer;
    return true;
}

bool WavPlaying(int32_t channel) {
    return gMixerChannel[channel] >= 0 && Mix_Playing(gMixerChannel[channel]) != 0;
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
    if (voice.player) {
        CaptureTail(voice);
        delete_fluid_player(voice.player);
    }
    fluid_synth_system_reset(voice.synth);
    fluid_player_t* player = new_fluid_player(voice.synth);
    // One pass at a time: the hook starts the next, so the synthesizer never loops a song itself.
    bool ok = player && fluid_player_add_mem(player, data, size) == FLUID_OK &&
              fluid_player_set_loop(player, 1) == FLUID_OK && fluid_player_play(player) == FLUID_OK;
    if (!ok && player) delete_fluid_player(player);
    voice.player = ok ? player : nullptr;
    voice.path = path;
    voice.sounding = ok;
    voice.playsLeft = loops < 0 ? -1 : std::max(loops - 1, 0);
    voice.lastTick = 0;
    voice.stalledFrames = 0;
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
    SDL_LockMutex(gMidiLock);
    if (voice.player) {
        CaptureTail(voice);
        fluid_player_stop(voice.player);
        delete_fluid_player(voice.player);
        voice.player = nullptr;
        fluid_synth_all_sounds_off(voice.synth, -1);
    }
    voice.sounding = false;
    SDL_UnlockMutex(gMidiLock);
#else
    (void)index;
#endif
}

bool MidiPlaying(int32_t index) {
#if ZELVANE_HAVE_FLUIDSYNTH
    SDL_LockMutex(gMidiLock);
    bool playing = gMidis[index].sounding;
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
    if (Mix_OpenAudioDevice(kAudioFrequency, AUDIO_S16SYS, 2, kRenderBlock, nullptr, 0) != 0) {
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
    Mix_AllocateChannels(kMixerChannels);
    for (int& mixer : gMixerChannel) mixer = -1;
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
