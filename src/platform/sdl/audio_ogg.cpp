// The sound device of the builds without a synthesizer (the browser, Windows): SDL2_mixer's, as on
// Linux, for the WAV effects, and for each MIDI song the OGG recording the build made of it with the
// same soundfont: the file of the same name with ".ogg" for its extension (sound/Stage1.mid plays
// sound/Stage1.ogg). A recording is decoded on the song's load and kept while a voice plays it; each
// MIDI voice plays on a channel of its own past the WAV channels, with the path's gain applied as for
// WAV. In the browser the recordings arrive after the start: a song asked for before its file is
// there is loaded, or starts, once it has come.
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/common/audio_limits.h"
#include "platform/sdl/sdl_internal.h"

namespace {

const std::atomic<float>* gGains = nullptr;
const AudioDevice* gSdl = nullptr;
AudioDevice gDevice;
std::map<std::string, Mix_Chunk*> gRecordings;
Mix_Chunk* gPlaying[kAudioMidiVoices] = {};

// While recordings are still coming: the songs loaded before their file came, and per voice the
// play asked for (file empty: none).
bool gComing = false;
std::vector<std::string> gAwaited;
struct AwaitedPlay {
    std::string file;
    int32_t loops = 0;
    int32_t path = 0;
};
AwaitedPlay gAwaitedPlays[kAudioMidiVoices];

int VoiceChannel(int32_t voice) {
    return kAudioMixChannels + voice;
}

std::string RecordingOf(const char* midiFile) {
    std::string name = midiFile != nullptr ? midiFile : "";
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    return name + ".ogg";
}

Mix_Chunk* Recording(const char* midiFile) {
    const std::string file = RecordingOf(midiFile);
    auto found = gRecordings.find(file);
    if (found != gRecordings.end()) return found->second;
    // A decoded song is tens of megabytes: keep only those a voice plays.
    for (auto it = gRecordings.begin(); it != gRecordings.end();) {
        if (it->second == nullptr ||
            std::find(std::begin(gPlaying), std::end(gPlaying), it->second) != std::end(gPlaying)) {
            ++it;
            continue;
        }
        Mix_FreeChunk(it->second);
        it = gRecordings.erase(it);
    }
    if (gComing) {
        SDL_RWops* there = SDL_RWFromFile(file.c_str(), "rb");
        if (there == nullptr) {
            if (std::find(gAwaited.begin(), gAwaited.end(), file) == gAwaited.end()) {
                gAwaited.push_back(file);
                if (OggRecordingWanted) OggRecordingWanted(file.c_str());
            }
            return nullptr;
        }
        SDL_RWclose(there);
    }
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (chunk == nullptr)
        std::fprintf(stderr, "%s: the recording did not load (%s)\n", file.c_str(), Mix_GetError());
    // A missing recording is remembered too, so that it is reported once.
    gRecordings[file] = chunk;
    return chunk;
}

void GainEffect(int, void* stream, int length, void* userData) {
    const float gain = static_cast<const std::atomic<float>*>(userData)->load(std::memory_order_relaxed);
    if (gain >= 1.0f) return;
    int16_t* samples = static_cast<int16_t*>(stream);
    const int count = length / 2;
    for (int i = 0; i < count; ++i) samples[i] = int16_t(std::lrintf(float(samples[i]) * gain));
}

void Close() {
    for (int32_t voice = 0; voice < kAudioMidiVoices; ++voice) Mix_HaltChannel(VoiceChannel(voice));
    for (auto& [file, chunk] : gRecordings)
        if (chunk != nullptr) Mix_FreeChunk(chunk);
    gRecordings.clear();
    for (Mix_Chunk*& chunk : gPlaying) chunk = nullptr;
    for (AwaitedPlay& play : gAwaitedPlays) play = AwaitedPlay{};
    gAwaited.clear();
    gSdl->close();
    gSdl = nullptr;
    gGains = nullptr;
}

bool Awaited(const char* file) {
    return gComing && std::find(gAwaited.begin(), gAwaited.end(), RecordingOf(file)) != gAwaited.end();
}

int32_t PrepareMidi(int32_t, const char* file) {
    return Recording(file) != nullptr || Awaited(file) ? kAudioOk : kAudioErrSoundfont;
}

int32_t StartVoice(int32_t voice, Mix_Chunk* chunk, int32_t loops, int32_t path) {
    const int channel = VoiceChannel(voice);
    Mix_HaltChannel(channel);
    Mix_UnregisterAllEffects(channel);
    Mix_RegisterEffect(channel, GainEffect, nullptr, const_cast<std::atomic<float>*>(&gGains[path]));
    // The synthesizer counts plays; the mixer counts repeats after the first.
    const int repeats = loops > 0 ? loops - 1 : -1;
    if (Mix_PlayChannel(channel, chunk, repeats) < 0) {
        Mix_UnregisterAllEffects(channel);
        return kAudioErrDevice;
    }
    gPlaying[voice] = chunk;
    return kAudioOk;
}

void StopMidi(int32_t voice) {
    Mix_HaltChannel(VoiceChannel(voice));
    gPlaying[voice] = nullptr;
    gAwaitedPlays[voice] = AwaitedPlay{};
}

int32_t PlayMidi(int32_t voice, const uint8_t*, size_t, const char* file, int32_t loops, int32_t path) {
    Mix_Chunk* chunk = Recording(file);
    if (chunk == nullptr && Awaited(file)) {
        StopMidi(voice);
        gAwaitedPlays[voice] = AwaitedPlay{RecordingOf(file), loops, path};
        return kAudioOk;
    }
    if (chunk == nullptr) return kAudioErrSoundfont;
    gAwaitedPlays[voice] = AwaitedPlay{};
    return StartVoice(voice, chunk, loops, path);
}

// A song waiting for its recording counts as playing, as it will once the file is there.
bool MidiPlaying(int32_t voice) {
    if (!gAwaitedPlays[voice].file.empty()) return true;
    return gPlaying[voice] != nullptr && Mix_Playing(VoiceChannel(voice)) != 0;
}

}  // namespace

const AudioDevice* OggAudioOpen(const std::atomic<float>* gains) {
    gSdl = SdlAudioOpen(gains);
    if (gSdl == nullptr) return nullptr;
    gGains = gains;
    Mix_AllocateChannels(kAudioMixChannels + kAudioMidiVoices);
    gDevice = *gSdl;
    gDevice.close = Close;
    gDevice.prepareMidi = PrepareMidi;
    gDevice.playMidi = PlayMidi;
    gDevice.stopMidi = StopMidi;
    gDevice.midiPlaying = MidiPlaying;
    return &gDevice;
}

void (*OggRecordingWanted)(const char* file) = nullptr;

void OggAwaitRecordings(bool coming) {
    gComing = coming;
}

int32_t OggRecordingsArrived(bool last) {
    const std::vector<std::string> awaited = std::move(gAwaited);
    gAwaited.clear();
    if (last) gComing = false;
    if (gSdl == nullptr) return 0;
    // The plays first, so that the songs they start are kept while the others are decoded.
    int32_t started = 0;
    for (int32_t voice = 0; voice < kAudioMidiVoices; ++voice) {
        AwaitedPlay play = gAwaitedPlays[voice];
        if (play.file.empty()) continue;
        Mix_Chunk* chunk = Recording(play.file.c_str());
        if (chunk != nullptr) {
            gAwaitedPlays[voice] = AwaitedPlay{};
            if (StartVoice(voice, chunk, play.loops, play.path) == kAudioOk) ++started;
        } else if (!gComing) {
            gAwaitedPlays[voice] = AwaitedPlay{};
        }
    }
    // A song that has come is decoded now, as it would have been on its load; one still missing is
    // awaited again (or, after the last, reported once).
    for (const std::string& file : awaited) Recording(file.c_str());
    return started;
}
