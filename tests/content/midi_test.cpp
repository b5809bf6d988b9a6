// The MIDI writer and the score compiler: written files decode to the notes the score names, at
// the right ticks and in a playable order; bad scores fail with the right line; the title tune
// meets its length.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content/midi_score.h"
#include "content/midi_writer.h"

namespace {

// One event at its absolute tick. The bytes begin with the status byte; the delta time before it
// is already added into the tick.
struct Decoded {
    uint32_t tick;
    std::vector<uint8_t> bytes;
};

// Big-endian, as MIDI stores its numbers. The bytes are widened before shifting, because a top
// byte of 0x80 or more would not fit a signed int after a shift by 24. The caller makes sure that
// four bytes are there.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// A strict reader for what the writer produces: every event has its status byte.
std::vector<std::vector<Decoded>> Decode(const std::vector<uint8_t>& file, int* format, int* division) {
    std::vector<std::vector<Decoded>> tracks;
    EXPECT_GE(file.size(), 14u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "MThd");
    EXPECT_EQ(Be32(file, 4), 6u);
    *format = file[8] << 8 | file[9];
    int count = file[10] << 8 | file[11];
    *division = file[12] << 8 | file[13];
    // The header is 4 bytes of tag, 4 of length and 6 of data, so the first track starts at 14.
    size_t at = 14;
    for (int t = 0; t < count; ++t) {
        EXPECT_EQ(std::string(file.begin() + at, file.begin() + at + 4), "MTrk");
        // Taken before the position moves: the length counts only what follows the 8 bytes of tag
        // and length.
        size_t end = at + 8 + Be32(file, at + 4);
        at += 8;
        std::vector<Decoded> events;
        uint32_t tick = 0;
        while (at < end) {
            // Seven bits a byte, highest first, with the top bit set on all but the last. For
            // example 0x83 0x60 is 3 * 128 + 96 = 480 ticks.
            uint32_t delta = 0;
            uint8_t b;
            do {
                b = file[at++];
                delta = delta << 7 | (b & 0x7F);
            } while (b & 0x80);
            tick += delta;
            Decoded e{tick, {}};
            // Only looked at, not stepped over, so that the copy below includes the status byte.
            uint8_t status = file[at];
            size_t n;
            if (status == 0xFF) {
                // A meta event is 0xFF, a type, a length and the data. End of track, FF 2F 00,
                // therefore takes 3 + 0 bytes.
                n = 3 + file[at + 2];  // lengths here stay below 128
            } else {
                // A program change has one data byte after its status; the note events have two.
                n = (status & 0xF0) == 0xC0 ? 2 : 3;
            }
            e.bytes.assign(file.begin() + at, file.begin() + at + n);
            at += n;
            events.push_back(e);
        }
        // The loop also stops when an event runs past the end, so landing exactly on it is what
        // proves the stored track length right.
        EXPECT_EQ(at, end);
        tracks.push_back(events);
    }
    return tracks;
}

// Ticks are absolute. An off of 0 means that no release has been found yet. The channel counts
// from 0, as in the file.
struct Note {
    uint32_t on, off;
    int key, velocity, channel;
};

// Pairs note-ons with their note-offs, in note-on order.
std::vector<Note> Notes(const std::vector<Decoded>& track) {
    std::vector<Note> notes;
    for (const Decoded& e : track) {
        if ((e.bytes[0] & 0xF0) == 0x90)
            notes.push_back({e.tick, 0, e.bytes[1], e.bytes[2], e.bytes[0] & 15});
        // A release closes the earliest note of that key still open. This relies on the file
        // putting a release before a new strike at the same tick; the other way round, the release
        // would still go to the older note, but a synthesizer would cut the new one.
        if ((e.bytes[0] & 0xF0) == 0x80)
            for (Note& n : notes)
                if (n.key == e.bytes[1] && n.off == 0 && n.on <= e.tick) {
                    n.off = e.tick;
                    break;
                }
    }
    return notes;
}

// Compiles a score that must be valid, writes it as a MIDI file and decodes that, so the tests
// check the bytes a player would get. The caller may pass a result to look at the end tick and the
// length in seconds as well.
std::vector<Note> CompileNotes(const std::string& text, ScoreResult* result = nullptr) {
    ScoreResult local;
    ScoreResult* r = result ? result : &local;
    std::vector<ScoreError> errors;
    EXPECT_TRUE(CompileScore(text, r, &errors)) << (errors.empty() ? "" : errors[0].message);
    int format = 0, division = 0;
    auto tracks = Decode(WriteMidiFile(r->song, r->endTick), &format, &division);
    EXPECT_EQ(format, 1);
    // Track 0 is not one of the score's own, so the first track in the text is number 1. With
    // fewer than two, an empty list lets the caller's size check fail instead of indexing past the
    // end.
    return tracks.size() >= 2 ? Notes(tracks[1]) : std::vector<Note>{};
}

TEST(MidiWriter, VariableLengthQuantities) {
    const struct {
        uint32_t value;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x2000, {0xC0, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},  // clamped to what the format holds
    };
    // 0x2000 is 64 * 128, so its groups are 64 and 0: 0xC0 with the continuation bit, then 0x00.
    // Four bytes hold 28 bits, which makes 0x0FFFFFFF the largest value.
    for (const auto& c : cases) {
        std::vector<uint8_t> out;
        AppendVarLen(&out, c.value);
        EXPECT_EQ(out, c.bytes) << std::hex << c.value;
    }
}

// The events go in out of order on purpose. At tick 480 the release has to come out before the
// strike, or the new note would be silenced as soon as it starts. A song with a single track is
// written as format 0.
TEST(MidiWriter, SortsByTickAndReleasesBeforeRestriking) {
    MidiSong song;
    song.tracks.resize(1);
    auto& ev = song.tracks[0].events;
    ev.push_back(MidiNoteOn(480, 0, 60, 100));  // restrike at the tick the first note ends
    ev.push_back(MidiNoteOff(480, 0, 60));
    ev.push_back(MidiNoteOn(0, 0, 60, 100));
    ev.push_back(MidiNoteOff(960, 0, 60));
    int format = 0, division = 0;
    auto tracks = Decode(WriteMidiFile(song, 1920), &format, &division);
    EXPECT_EQ(format, 0);
    EXPECT_EQ(division, 480);
    ASSERT_EQ(tracks.size(), 1u);
    const auto& t = tracks[0];
    // The four note events and the end-of-track event.
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].tick, 0u);
    EXPECT_EQ(t[1].tick, 480u);
    EXPECT_EQ(t[1].bytes[0], 0x80);
    EXPECT_EQ(t[2].tick, 480u);
    EXPECT_EQ(t[2].bytes[0], 0x90);
    EXPECT_EQ(t[4].tick, 1920u);  // end of track padded to the requested end
    EXPECT_EQ(t[4].bytes, (std::vector<uint8_t>{0xFF, 0x2F, 0x00}));
}

// A note without an octave or length takes the last one given: D follows C4:4 and is 62 for 480
// ticks, and G9 keeps the sixteenth of A-1. A quarter is 480 ticks, so a dotted quarter is 720, a
// triplet eighth 160, and a half tied to an eighth 960 + 240 = 1200.
TEST(MidiScore, PitchesDurationsAndStickiness) {
    auto notes = CompileNotes(
        "track t program=1 gate=50\n"
        "  C4:4 D E5 F#:8 Bb3 n36:2\n"
        "  A-1:16 G9 C4:4. C4:8t C4:2+8\n"
        "end\n");
    const struct {
        int key;
        uint32_t on, length;
    } want[] = {
        {60, 0, 480},   {62, 480, 480},   {76, 960, 480},  {78, 1440, 240}, {58, 1680, 240},  {36, 1920, 960},
        {9, 2880, 120}, {127, 3000, 120}, {60, 3120, 720}, {60, 3840, 160}, {60, 4000, 1200},
    };
    ASSERT_EQ(notes.size(), std::size(want));
    // The starts follow the written lengths while the gate shortens only the sound: the first C4
    // is released at 240, yet D still begins at 480.
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].key, want[i].key) << i;
        EXPECT_EQ(notes[i].on, want[i].on) << i;
        EXPECT_EQ(notes[i].off - notes[i].on, want[i].length / 2) << i;  // gate 50 %
    }
}

TEST(MidiScore, ChordsRestsRepeatsAndSettings) {
    ScoreResult r;
    auto notes = CompileNotes(
        "tempo 120\n"
        "track t program=81 channel=3 v=90\n"
        "  [C4 E4 G4]:2 r:4 v=40\n"
        "  repeat 2\n"
        "    repeat 3\n"
        "      E4:8\n"
        "    end\n"
        "    r:8\n"
        "  end\n"
        "end\n",
        &r);
    ASSERT_EQ(notes.size(), 3u + 6u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(notes[i].on, 0u);
        EXPECT_EQ(notes[i].velocity, 90);
        // The score counts channels from 1 and the file from 0, so channel=3 is stored as 2.
        EXPECT_EQ(notes[i].channel, 2);
    }
    // The chord lasts 960 ticks and the rest 480, so the repeats begin at 1440. One outer pass is
    // three eighths and an eighth rest, 4 * 240 = 960 ticks; the second begins at 2400 and ends at
    // 3360.
    const uint32_t ons[] = {1440, 1680, 1920, 2400, 2640, 2880};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(notes[3 + i].on, ons[i]);
        EXPECT_EQ(notes[3 + i].velocity, 40);
    }
    EXPECT_EQ(r.endTick, 3360u);
    EXPECT_DOUBLE_EQ(r.seconds, 3360 / 480.0 * 0.5);
}

TEST(MidiScore, TempoChangesAndChannels) {
    ScoreResult r;
    std::vector<ScoreError> errors;
    ASSERT_TRUE(
        CompileScore("tempo 60\n"
                     "track a\n C4:1\n tempo 120\n C4:1\nend\n"
                     "track b\n r:1\nend\ntrack c drums\n n36:1\nend\n"
                     "track d\n r:1\nend\n",
                     &r, &errors));
    // A whole note is four beats: 4 seconds at tempo 60, then 2 at tempo 120.
    EXPECT_DOUBLE_EQ(r.seconds, 4.0 + 2.0);
    int format = 0, division = 0;
    auto tracks = Decode(WriteMidiFile(r.song, r.endTick), &format, &division);
    // The four tracks of the score and the extra one in front of them.
    ASSERT_EQ(tracks.size(), 5u);
    EXPECT_EQ(Notes(tracks[1])[0].channel, 0);
    // Drums go to channel 9 counted from 0, the percussion channel of General MIDI.
    EXPECT_EQ(Notes(tracks[3])[0].channel, 9);
    // Every track ends at the same tick so that the tune loops cleanly.
    for (const auto& t : tracks) EXPECT_EQ(t.back().tick, r.endTick);
}

TEST(MidiScore, ErrorsNameTheirLine) {
    const struct {
        const char* text;
        int line;
        const char* fragment;
    } cases[] = {
        {"track t\n C4 H4\nend\n", 2, "unknown note"},
        {"track t\n C10\nend\n", 2, "octave"},
        {"track t\n G9 A\nend\n", 2, "outside the MIDI range"},
        {"track t\n C4:3\nend\n", 2, "bad duration"},
        {"track t\n C4:64...\nend\n", 2, "dots"},
        {"track t\n [C4 C4]:4\nend\n", 2, "repeats the note"},
        {"track t\n [C4:4 E4]\nend\n", 2, "after ']'"},
        {"track t\n C4:4 C4:8 |\nend\n", 2, "bar line"},
        {"track t\n v=0 C4\nend\n", 2, "velocity"},
        {"track t program=129\nend\n", 1, "program"},
        {"C4\n", 1, "inside a track"},
        {"track t\n repeat 2\n C4\nend\n", 1, "not closed"},
        {"track t\n C4\n", 1, "not closed"},
        {"track t\nend\nend\n", 3, "outside a track"},
        {"track t\nend\ndivision 96\n", 3, "before the first track"},
        {"track t\nend\ntempo 90\n", 3, "inside a track"},
        {"track t\n repeat 0\n end\nend\n", 2, "count"},
        {"# nothing\n", 1, "no tracks"},
    };
    for (const auto& c : cases) {
        ScoreResult r;
        std::vector<ScoreError> errors;
        EXPECT_FALSE(CompileScore(c.text, &r, &errors)) << c.text;
        ASSERT_FALSE(errors.empty()) << c.text;
        EXPECT_EQ(errors[0].line, c.line) << c.text;
        EXPECT_NE(errors[0].message.find(c.fragment), std::string::npos)
            << c.text << " -> " << errors[0].message;
    }
}

TEST(MidiScore, RunawayRepeatsAreRefused) {
    // Six nested repeats of 999 would play the note about 10^18 times. The compiler has to give up
    // with one error instead of expanding them all.
    std::string text = "track t\n";
    for (int i = 0; i < 6; ++i) text += "repeat 999\n";
    text += "C4:64\n";
    for (int i = 0; i < 6; ++i) text += "end\n";
    text += "end\n";
    ScoreResult r;
    std::vector<ScoreError> errors;
    EXPECT_FALSE(CompileScore(text, &r, &errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("too long"), std::string::npos);
}

TEST(MidiScore, TitleTuneIsARealTune) {
    std::ifstream in(std::string(ZELVANE_SOURCE_DIR) + "/content/music/syutujin.score");
    ASSERT_TRUE(in);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ScoreResult r;
    std::vector<ScoreError> errors;
    ASSERT_TRUE(CompileScore(text, &r, &errors)) << errors[0].line << ": " << errors[0].message;
    EXPECT_GE(r.seconds, 30.0);
    int format = 0, division = 0;
    auto tracks = Decode(WriteMidiFile(r.song, r.endTick), &format, &division);
    size_t notes = 0;
    // Starts at 1 to skip the extra track in front. A note that is never released keeps an off of
    // 0, so the comparison below catches it too.
    for (size_t i = 1; i < tracks.size(); ++i) {
        EXPECT_EQ(tracks[i].back().tick, r.endTick);
        for (const Note& n : Notes(tracks[i])) {
            EXPECT_GT(n.off, n.on);
            ++notes;
        }
    }
    EXPECT_GT(notes, 300u);
}

}  // namespace
