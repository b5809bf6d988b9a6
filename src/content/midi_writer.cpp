// Standard MIDI file writer: big-endian chunks, delta times as variable-length quantities, no
// running status (every event carries its status byte, which every reader accepts).
#include "content/midi_writer.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// The most significant byte goes out first, so 0x00000006 becomes 00 00 00 06. The shifts do this
// whatever the byte order of the host.
void Append32(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v >> 24));
    out->push_back(static_cast<uint8_t>(v >> 16));
    out->push_back(static_cast<uint8_t>(v >> 8));
    out->push_back(static_cast<uint8_t>(v));
}

void Append16(std::vector<uint8_t>* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v >> 8));
    out->push_back(static_cast<uint8_t>(v));
}

MidiEvent Make(uint32_t tick, uint8_t rank, std::initializer_list<uint8_t> bytes) {
    MidiEvent e;
    e.tick = tick;
    e.rank = rank;
    e.bytes.assign(bytes);
    return e;
}

}  // namespace

// The clamp keeps the value in the three data bytes of the event; without it the top byte would be
// dropped and 0x1000000 would be written as 0. As an example, 500000 is 0x07A120 and gives the
// data bytes 07 A1 20, which MidiSeconds puts together again.
MidiEvent MidiTempo(uint32_t tick, uint32_t us) {
    us = std::min<uint32_t>(us, 0xFFFFFF);
    return Make(tick, kMidiRankSetup,
                {0xFF, 0x51, 3, static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8),
                 static_cast<uint8_t>(us)});
}

// A MIDI file stores the denominator as a power of two, so 8 is written as 3. A denominator
// between powers is rounded up: 6 also gives 3. The last two bytes are 24 MIDI clocks per
// metronome click and 8 thirty-second notes per quarter.
MidiEvent MidiTimeSignature(uint32_t tick, uint8_t numerator, uint8_t denominator) {
    uint8_t power = 0;
    while ((1u << power) < denominator && power < 7) ++power;
    return Make(tick, kMidiRankSetup, {0xFF, 0x58, 4, numerator, power, 24, 8});
}

MidiEvent MidiText(uint32_t tick, uint8_t type, const char* text) {
    MidiEvent e;
    e.tick = tick;
    e.rank = kMidiRankSetup;
    // The length leaves out the terminating zero, which is not written. It goes through
    // AppendVarLen because a text longer than 127 bytes needs more than one length byte.
    size_t n = std::strlen(text);
    e.bytes = {0xFF, type};
    AppendVarLen(&e.bytes, static_cast<uint32_t>(n));
    e.bytes.insert(e.bytes.end(), text, text + n);
    return e;
}

// Channels count from 0 to 15 and share the status byte with the event kind. Masking keeps data
// bytes below 0x80, since a reader would take a higher one for a status byte. Values out of range
// wrap and are not reported: channel 16 becomes channel 0.
MidiEvent MidiProgram(uint32_t tick, uint8_t channel, uint8_t program) {
    return Make(tick, kMidiRankSetup,
                {static_cast<uint8_t>(0xC0 | (channel & 15)), static_cast<uint8_t>(program & 127)});
}

MidiEvent MidiControl(uint32_t tick, uint8_t channel, uint8_t controller, uint8_t value) {
    return Make(tick, kMidiRankSetup,
                {static_cast<uint8_t>(0xB0 | (channel & 15)), static_cast<uint8_t>(controller & 127),
                 static_cast<uint8_t>(value & 127)});
}

// Velocity has to be 1 to 127 for the note to sound, because MIDI treats a note-on with velocity 0
// as a note-off.
MidiEvent MidiNoteOn(uint32_t tick, uint8_t channel, uint8_t key, uint8_t velocity) {
    return Make(tick, kMidiRankNoteOn,
                {static_cast<uint8_t>(0x90 | (channel & 15)), static_cast<uint8_t>(key & 127),
                 static_cast<uint8_t>(velocity & 127)});
}

MidiEvent MidiNoteOff(uint32_t tick, uint8_t channel, uint8_t key) {
    return Make(tick, kMidiRankNoteOff,
                {static_cast<uint8_t>(0x80 | (channel & 15)), static_cast<uint8_t>(key & 127), 64});
}

void AppendVarLen(std::vector<uint8_t>* out, uint32_t value) {
    // 28 bits are four groups of seven, exactly what the array below holds.
    value = std::min<uint32_t>(value, 0x0FFFFFFF);
    uint8_t groups[4];
    int n = 0;
    // Groups are collected lowest first and written highest first, with the top bit set on all but
    // the last byte. For example, 480 splits into 0x60 and 3 and is written as 83 60. The do loop
    // runs at least once, so 0 still gives one byte.
    do {
        groups[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1) out->push_back(static_cast<uint8_t>(groups[--n] | 0x80));
    out->push_back(groups[0]);
}

// Looks at every event because tracks need not be sorted before writing. A song without events
// gives 0.
uint32_t MidiLastTick(const MidiSong& song) {
    uint32_t last = 0;
    for (const MidiTrack& t : song.tracks)
        for (const MidiEvent& e : t.events) last = std::max(last, e.tick);
    return last;
}

std::vector<uint8_t> WriteMidiFile(const MidiSong& song, uint32_t endTick) {
    std::vector<uint8_t> out;
    out.insert(out.end(), {'M', 'T', 'h', 'd'});
    // The header length counts just the three 16-bit fields that follow.
    Append32(&out, 6);
    Append16(&out, song.tracks.size() == 1 ? 0 : 1);
    Append16(&out, static_cast<uint16_t>(song.tracks.size()));
    Append16(&out, song.division);
    for (const MidiTrack& track : song.tracks) {
        // Sorting pointers leaves the caller's song unchanged and avoids copying the byte vectors.
        std::vector<const MidiEvent*> order;
        order.reserve(track.events.size());
        for (const MidiEvent& e : track.events) order.push_back(&e);
        // The sort must be stable: events with equal tick and rank, such as several set-up events
        // at tick 0, keep the order in which they were added.
        std::stable_sort(order.begin(), order.end(), [](const MidiEvent* a, const MidiEvent* b) {
            return a->tick != b->tick ? a->tick < b->tick : a->rank < b->rank;
        });
        std::vector<uint8_t> body;
        uint32_t now = 0;
        for (const MidiEvent* e : order) {
            // The order by tick keeps this unsigned subtraction from wrapping.
            AppendVarLen(&body, e->tick - now);
            now = e->tick;
            body.insert(body.end(), e->bytes.begin(), e->bytes.end());
        }
        // With a last event at 1800 and endTick 1920, the end-of-track event gets a delta of 120.
        // An endTick that is already past gives 0.
        AppendVarLen(&body, endTick > now ? endTick - now : 0);
        body.insert(body.end(), {0xFF, 0x2F, 0x00});
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        // The track is built in its own buffer because its length must come before its data.
        Append32(&out, static_cast<uint32_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

double MidiSeconds(const MidiSong& song, uint32_t endTick) {
    if (song.division == 0) return 0;
    std::map<uint32_t, uint32_t> tempos;  // tick -> microseconds per quarter; a later track wins
    for (const MidiTrack& t : song.tracks)
        for (const MidiEvent& e : t.events)
            if (e.bytes.size() == 6 && e.bytes[0] == 0xFF && e.bytes[1] == 0x51)
                tempos[e.tick] = (uint32_t{e.bytes[3]} << 16) | (uint32_t{e.bytes[4]} << 8) | e.bytes[5];
    double seconds = 0;
    // 500000 microseconds per quarter holds until the first tempo event replaces it.
    uint32_t tick = 0, us = 500000;
    for (const auto& [at, value] : tempos) {
        // Tempo changes at or after endTick add no time, and stopping here keeps endTick - tick
        // from going below zero.
        if (at >= endTick) break;
        // Adds the stretch that ends at this change, still at the old tempo. With division 480,
        // 500000 from tick 0, 250000 from tick 960 and endTick 1920, the loop adds 1.0 second and
        // the last stretch 0.5.
        seconds += double(at - tick) * us / (1e6 * song.division);
        tick = at;
        us = value;
    }
    seconds += double(endTick - tick) * us / (1e6 * song.division);
    return seconds;
}
