// Small sound files written by the tests themselves: a 16-bit PCM WAV of a square wave, standard MIDI
// files (a minimal one, one built from track bodies, the shapes the synthesizer cannot read), plus
// helpers for whole files and per-test folders.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"

// The SDL backend without a display, so that its sound device can be opened (SDL_AUDIODRIVER says
// which); PlatformInit(true) goes back to the headless one.
inline bool UseSdlBackend() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    return PlatformInit(false);
}

inline void PutLe(std::vector<uint8_t>* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(uint8_t(value >> (8 * i)));
}

// Square wave of `frames` frames at `rate`, stereo, +-amplitude with a period of 100 frames.
inline std::vector<uint8_t> SquareWav(int32_t frames, int16_t amplitude, uint32_t rate = 44100) {
    std::vector<uint8_t> out;
    uint32_t dataBytes = uint32_t(frames) * 4;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutLe(&out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(&out, 16, 4);
    PutLe(&out, 1, 2);  // PCM
    PutLe(&out, 2, 2);
    PutLe(&out, rate, 4);
    PutLe(&out, rate * 4, 4);
    PutLe(&out, 4, 2);
    PutLe(&out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe(&out, dataBytes, 4);
    for (int32_t i = 0; i < frames; ++i) {
        int16_t v = (i % 100) < 50 ? amplitude : int16_t(-amplitude);
        PutLe(&out, uint16_t(v), 2);
        PutLe(&out, uint16_t(v), 2);
    }
    return out;
}

// Format 0, 96 ticks a quarter at 120 bpm: a C major chord for half a second, then end of track.
inline std::vector<uint8_t> MinimalMidi() {
    std::vector<uint8_t> track = {
        0x00, 0xC0, 0x00,                                                 // piano
        0x00, 0x90, 60,   110, 0x00, 64,   110, 0x00, 67,   110,          // on, running status
        0x60, 0x80, 60,   0,   0x00, 0x80, 64,  0,    0x00, 0x80, 67, 0,  // off
        0x00, 0xFF, 0x2F, 0x00};
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    uint32_t n = uint32_t(track.size());
    out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

// A standard MIDI file from its header fields and track bodies, each body wrapped in an "MTrk" chunk.
inline std::vector<uint8_t> MidiFile(const std::vector<std::vector<uint8_t>>& tracks,
                                     uint32_t headerLength = 6, uint16_t division = 96) {
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(headerLength >> (8 * i)));
    const uint16_t count = uint16_t(tracks.size());
    out.insert(out.end(), {0, uint8_t(count > 1), uint8_t(count >> 8), uint8_t(count), uint8_t(division >> 8),
                           uint8_t(division)});
    out.resize(out.size() + (headerLength > 6 ? headerLength - 6 : 0), 0);
    for (const std::vector<uint8_t>& body : tracks) {
        const uint32_t n = uint32_t(body.size());
        out.insert(out.end(),
                   {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

// A sustained note of half a second on a church organ, then the end of the track.
inline std::vector<uint8_t> OrganNote(std::vector<uint8_t> before = {}) {
    std::vector<uint8_t> body = std::move(before);
    body.insert(body.end(),
                {0x00, 0xC0, 19, 0x00, 0x90, 72, 110, 0x81, 0x40, 0x80, 72, 0, 0x00, 0xFF, 0x2F, 0x00});
    return body;
}

// Files the synthesizer cannot read although they look like songs: played for ever they once made it
// start the song again and again inside one render call, and the game froze.
struct FreezingSong {
    const char* name;
    std::vector<uint8_t> bytes;
};
inline std::vector<FreezingSong> FreezingSongs() {
    std::vector<uint8_t> foreignChunk = MidiFile({OrganNote()});
    const std::vector<uint8_t> junk = {'J', 'U', 'N', 'K', 0, 0, 0, 2, 'a', 'b'};
    foreignChunk.insert(foreignChunk.begin() + 14, junk.begin(), junk.end());
    return {
        {"header7.mid", MidiFile({OrganNote()}, 7)},
        {"short-tempo.mid", MidiFile({OrganNote({0x00, 0xFF, 0x51, 0x01, 0x07})})},
        {"not-a-track.mid", foreignChunk},
    };
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder for the running test, unique per process so that parallel test runs never share one.
inline std::string TestFolder(const char* prefix) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        std::string(prefix) + "_" + (info ? info->name() : "none") + "_" + std::to_string(getpid());
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}
