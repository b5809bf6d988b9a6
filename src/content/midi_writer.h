// Standard MIDI file writer: a song is a list of tracks, each a list of timed events; the writer
// sorts each track by time and serialises it as a format-1 file (format 0 for a single track).
// Used by the score compiler and by the tests that check what it produces.
#pragma once
#include <cstdint>
#include <vector>

struct MidiEvent {
    uint32_t tick = 0;
    // Events at the same tick are written by rank: set-up and meta first, then note-offs, then
    // note-ons, so that a repeated note is released before it sounds again.
    uint8_t rank = 0;
    std::vector<uint8_t> bytes;  // status byte and data, or 0xFF type length data for a meta event
};

struct MidiTrack {
    std::vector<MidiEvent> events;
};

struct MidiSong {
    uint16_t division = 480;  // ticks per quarter note
    std::vector<MidiTrack> tracks;
};

enum : uint8_t { kMidiRankSetup = 0, kMidiRankNoteOff = 1, kMidiRankNoteOn = 2 };

MidiEvent MidiTempo(uint32_t tick, uint32_t microsecondsPerQuarter);
MidiEvent MidiTimeSignature(uint32_t tick, uint8_t numerator, uint8_t denominator);
MidiEvent MidiText(uint32_t tick, uint8_t type, const char* text);  // 3 = track name
MidiEvent MidiProgram(uint32_t tick, uint8_t channel, uint8_t program);
MidiEvent MidiControl(uint32_t tick, uint8_t channel, uint8_t controller, uint8_t value);
MidiEvent MidiNoteOn(uint32_t tick, uint8_t channel, uint8_t key, uint8_t velocity);
MidiEvent MidiNoteOff(uint32_t tick, uint8_t channel, uint8_t key);

// Appends a variable-length quantity (at most 0x0FFFFFFF, larger values are clamped).
void AppendVarLen(std::vector<uint8_t>* out, uint32_t value);

// Serialises the song; every track ends with an end-of-track event at its last tick or at
// endTick, whichever is later, so that all tracks of a looping tune end together.
std::vector<uint8_t> WriteMidiFile(const MidiSong& song, uint32_t endTick = 0);

// Playing time of the song in seconds up to endTick, following the tempo events of all tracks
// (120 beats a minute until the first one).
double MidiSeconds(const MidiSong& song, uint32_t endTick);

// The last tick at which any event of the song happens.
uint32_t MidiLastTick(const MidiSong& song);
