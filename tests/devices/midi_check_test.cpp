// The MIDI file check against the synthesizer's own reading: what it would misread is refused, what
// players accept and it would misread is handed to it spelt out, and the copy it gets is the same song.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devices/sound_fixtures.h"
#include "platform/audio.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs hand-built songs through the length reader, the yes-or-no check and the maker of the
// synthesizer's copy, and demands that the three agree. Each case in the table carries one number,
// the song's length in ticks, and every expectation follows from it: -1 means no length, a failed
// check and an empty copy. The table looks at the copy only through its length and a second pass;
// the other test compares it byte for byte.
struct Shape {
    const char* what;
    Bytes bytes;
    int64_t length;  // -1: refused
};

// The added chunk is well formed, a length of 1 and then one byte, so only its type and its place
// after the last track can matter. The header's track count does not include it.
Bytes WithTrailingChunk(Bytes file) {
    file.insert(file.end(), {'J', 'U', 'N', 'K', 0, 0, 0, 1, 'x'});
    return file;
}

// Only the first track has notes. The others hold a bare end of track, so the length stays 192
// whatever the count. The count must be at least 1, because tracks[0] is written without a check.
Bytes Tracks(int count) {
    std::vector<Bytes> tracks(size_t(count), Bytes{0x00, 0xFF, 0x2F, 0x00});
    tracks[0] = OrganNote();
    return MidiFile(tracks);
}

// Notes that many times the longest delta apart; the synthesizer counts ticks in an int.
Bytes LongestSong(int notes) {
    Bytes body = {0x00, 0x90, 60, 1};
    // FF FF FF 7F is the longest four-byte delta, 0x0FFFFFFF or 268,435,455 ticks. The 0x90 above
    // stays in force as running status, and the velocity alternates 0 and 1, so each note is ended
    // before the next begins.
    for (int i = 0; i < notes; ++i) body.insert(body.end(), {0xFF, 0xFF, 0xFF, 0x7F, 60, uint8_t(i & 1)});
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    return MidiFile({body});
}

TEST(MidiCheck, FollowsTheSynthesizersReading) {
    const Bytes runAfterMeta = {0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x01, 'a',  0x00, 64,  100,
                                0x60, 0x80, 60, 0,   0x00, 64,   0,    0x00, 0xFF, 0x2F, 0x00};
    const Bytes runAfterSysex = {0x00, 0x90, 60,   100,  0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x30,
                                 64,   100,  0x30, 0x80, 60,   0,    0x00, 0xFF, 0x2F, 0x00};
    // 192 is OrganNote's single delta, 0x81 0x40: 1 * 128 + 64. At the top end, eight longest
    // deltas make 2,147,483,640 ticks, 7 below the largest int, and nine make 2,415,919,095.
    const Shape shapes[] = {
        {"a plain song", MidiFile({OrganNote()}), 192},
        {"a header of 7 bytes", MidiFile({OrganNote()}, 7), -1},
        {"a header of 5 bytes", MidiFile({OrganNote()}, 5), -1},
        {"a tempo of 1 byte", MidiFile({OrganNote({0x00, 0xFF, 0x51, 0x01, 0x07})}), -1},
        {"a tempo of 4 bytes", MidiFile({OrganNote({0x00, 0xFF, 0x51, 0x04, 0x07, 0xA1, 0x20, 0x00})}), -1},
        {"a tempo of 0", MidiFile({OrganNote({0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00})}), -1},
        {"a tempo of 3 bytes", MidiFile({OrganNote({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20})}), 192},
        {"an end of track with data",
         MidiFile({{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x01, 0x00}}), -1},
        {"a time signature of 3 bytes", MidiFile({OrganNote({0x00, 0xFF, 0x58, 0x03, 4, 2, 24})}), -1},
        {"a key signature of 3 bytes", MidiFile({OrganNote({0x00, 0xFF, 0x59, 0x03, 0, 0, 0})}), -1},
        {"an SMPTE offset of 4 bytes", MidiFile({OrganNote({0x00, 0xFF, 0x54, 0x04, 0, 0, 0, 0})}), -1},
        {"a text event of any length", MidiFile({OrganNote({0x00, 0xFF, 0x01, 0x03, 'a', 'b', 'c'})}), 192},
        {"an escape event", MidiFile({OrganNote({0x00, 0xF7, 0x01, 0x7F})}), -1},
        {"a system exclusive event", MidiFile({OrganNote({0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7})}), 192},
        {"running status after a meta event", MidiFile({runAfterMeta}), 96},
        {"running status after system exclusive", MidiFile({runAfterSysex}), 96},
        {"running status at the start", MidiFile({{0x00, 60, 100, 0x00, 0xFF, 0x2F, 0x00}}), -1},
        {"a foreign chunk where a track belongs", FreezingSongs()[2].bytes, -1},
        {"a foreign chunk after the last track", WithTrailingChunk(MidiFile({OrganNote()})), 192},
        {"127 tracks", Tracks(127), 192},
        {"128 tracks", Tracks(128), -1},
        {"a song of more than 2^31 ticks", LongestSong(9), -1},
        {"a song of just under 2^31 ticks", LongestSong(8), 8 * int64_t(0x0FFFFFFF)},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        EXPECT_EQ(MidiLength(shape.bytes.data(), shape.bytes.size()), shape.length);
        EXPECT_EQ(AudioCheckMidi(shape.bytes.data(), shape.bytes.size()), shape.length >= 0);
        const Bytes copy = MidiForSynthesizer(shape.bytes.data(), shape.bytes.size());
        EXPECT_EQ(copy.empty(), shape.length < 0);
        if (copy.empty()) continue;
        // The same song, and already as the synthesizer takes it.
        EXPECT_EQ(MidiLength(copy.data(), copy.size()), shape.length);
        // Making a copy of the copy must change nothing, so a song can pass through more than
        // once.
        EXPECT_EQ(MidiForSynthesizer(copy.data(), copy.size()), copy);
    }
}

TEST(MidiCheck, TheSynthesizersCopySpellsOutRunningStatusAndDropsWhatItNeverReads) {
    const Bytes plain = MinimalMidi();
    EXPECT_EQ(MidiForSynthesizer(plain.data(), plain.size()), plain) << "a plain file goes as it is";

    const Bytes runAfterMeta = MidiFile({{0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x00, 0x00, 64, 100, 0x00,
                                          67, 100, 0x00, 0xFF, 0x2F, 0x00}});
    // Only the first note after the meta event gains a 0x90; the 67 after it still runs on that
    // one. The track is a byte longer, and MidiFile writes the new chunk length to match.
    const Bytes spelt = MidiFile({{0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x90, 64, 100, 0x00, 67,
                                   100, 0x00, 0xFF, 0x2F, 0x00}});
    EXPECT_EQ(MidiForSynthesizer(runAfterMeta.data(), runAfterMeta.size()), spelt);

    const Bytes trailing = WithTrailingChunk(plain);
    EXPECT_EQ(MidiForSynthesizer(trailing.data(), trailing.size()), plain);
    // Two bytes follow the end of track inside the same chunk. Dropping them must also shrink the
    // announced chunk length from 6 to 4.
    Bytes afterEnd = MidiFile({{0x00, 0xFF, 0x2F, 0x00, 0x12, 0x34}});
    EXPECT_EQ(MidiForSynthesizer(afterEnd.data(), afterEnd.size()), MidiFile({{0x00, 0xFF, 0x2F, 0x00}}));
}

}  // namespace
