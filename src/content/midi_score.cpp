// Score compiler: parses the whole text into a tree of blocks per track (a repeat is a block),
// resolving sticky octaves, lengths and velocities in reading order, then walks the tree to
// emit timed MIDI events. Parsing first keeps each error reported once even inside repeats.
#include "content/midi_score.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "content/text_reader.h"

namespace {

// Turns score text into a MIDI song held in memory. CompileScore hands each line to ParseLine,
// which keeps its place in a shared Parser: the open track, its open repeats and the sticky
// settings. Notes are stored with their key, length, velocity and gate already worked out, so
// playing a block again needs no parser state. Only when parsing added no error does Emit walk
// each track's block 0, advancing a 64-bit clock. Tempo changes from the tracks go to song track
// 0, and notes go to the track's own.
constexpr int kMaxChord = 16;
constexpr uint32_t kMaxTicks = 0x0FFFFFFF;  // what a delta time can express
// Limit on note-on and note-off events for one track, counted after repeats are played out; tempo
// changes are not counted.
constexpr size_t kMaxEvents = 2000000;

// One step of a block; `kind` decides which fields count. kNotes uses keys, keyCount, ticks,
// velocity and gate, kRest only ticks, kTempo only tempoUs, and kBlock only block.
struct Node {
    enum Kind { kNotes, kRest, kTempo, kBlock } kind = kRest;
    int line = 0;
    // Only the first keyCount entries are valid; a single note is stored as a chord of one.
    uint8_t keys[kMaxChord] = {};
    int keyCount = 0;
    uint32_t ticks = 0;
    uint8_t velocity = 100;
    uint8_t gate = 90;
    uint32_t tempoUs = 500000;
    // Index into TrackSource::blocks. A pointer would dangle, because that vector grows while the
    // track is being parsed.
    int block = 0;
};

// `repeats` is the total number of passes, so 1 plays the nodes once.
struct Block {
    int repeats = 1;
    std::vector<Node> nodes;
};

// Holds both the result of parsing a track (header values and blocks) and the running state that
// the next note inherits: octave, length, velocity, gate and position. That state is not restored
// when a repeat closes, so an octave set inside it still holds for the notes written after it.
struct TrackSource {
    std::string name;
    int line = 0;
    int program = -1;  // 0..127, -1 none
    int channel = -1;  // 0..15, -1 not given
    int volume = -1;
    int pan = -1;
    std::vector<Block> blocks{Block{}};  // block 0 is the body
    // Holds indices into `blocks`. Entry 0 is never popped, so back() is valid for as long as the
    // track exists.
    std::vector<int> open{0};            // blocks still open, innermost last
    int octave = 4;
    // ParseLine sets this to a quarter note before reading the header options, so `len=` can still
    // override it.
    uint32_t length = 0;
    uint8_t velocity = 100;
    uint8_t gate = 90;
    uint64_t position = 0;  // ticks in reading order, for checking bar lines
};

// State carried from line to line. While inTrack is true, tracks.back() is the track being read.
struct Parser {
    std::vector<ScoreError>* errors;
    int line = 0;
    bool lineFailed = false;
    uint32_t division = 480;
    uint32_t tempoUs = 500000;
    int timeNum = 4, timeDen = 4;
    std::string title;
    std::vector<TrackSource> tracks;
    bool inTrack = false;

    // Keeps only the first error of a line, since later ones are often consequences of it. Parsing
    // may go on after a call, so the caller must clear lineFailed and set `line` before each new
    // line.
    void Error(const std::string& message) {
        if (lineFailed) return;
        lineFailed = true;
        errors->push_back({line, message});
    }
};

// Accepts the text only when all of it is a number within lo..hi: "12x", "+3" and an empty string
// fail. `out` is left untouched on failure.
bool ParseInt(std::string_view s, long lo, long hi, long* out) {
    long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// "4", "8.", "4t", "2+8": whole note / N, dotted, triplet, tied sums.
bool ParseDuration(Parser& p, std::string_view s, uint32_t* ticks) {
    uint64_t total = 0;
    // With 480 ticks per quarter a whole note is 1920, so "8." gives 240 + 120 = 360, "4t" gives
    // 480 * 2 / 3 = 320 and "2+8" gives 960 + 240 = 1200.
    const uint64_t whole = 4ull * p.division;
    size_t i = 0;
    if (s.empty()) return false;
    while (true) {
        size_t j = i;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
        long n = 0;
        // The bit test lets through powers of two only. A missing number, as after the plus in
        // "4+", fails in ParseInt and gets the same message.
        if (!ParseInt(s.substr(i, j - i), 1, 64, &n) || (n & (n - 1)) != 0) {
            p.Error("bad duration '" + std::string(s) + "': use 1, 2, 4, 8, 16, 32 or 64");
            return false;
        }
        uint64_t base = whole / n, t = base;
        // Can happen only for 64ths: at division 24 a whole note is 96 ticks, which 64 does not
        // divide.
        if (whole % n != 0) {
            p.Error("duration '" + std::string(s) + "' is not a whole number of ticks");
            return false;
        }
        int dots = 0;
        while (j < s.size() && s[j] == '.') ++j, ++dots;
        for (int d = 1; d <= dots; ++d) {
            // Each dot adds half of the previous addition, so "4.." is 480 + 240 + 120 = 840. More
            // than two dots are refused on the first pass, which also keeps the shift small.
            if (base % (1ull << d) != 0 || dots > 2) {
                p.Error("duration '" + std::string(s) + "' has too many dots");
                return false;
            }
            t += base >> d;
        }
        // The triplet is applied after the dots, so "4.t" is 720 * 2 / 3 = 480, while "4t." is a
        // bad duration.
        if (j < s.size() && s[j] == 't') {
            ++j;
            if ((t * 2) % 3 != 0) {
                p.Error("triplet '" + std::string(s) + "' is not a whole number of ticks");
                return false;
            }
            t = t * 2 / 3;
        }
        // Summed in 64 bits and capped at kMaxTicks on return, so a long chain of ties cannot wrap
        // round to a short length.
        total += t;
        if (j == s.size()) break;
        if (s[j] != '+') {
            p.Error("bad duration '" + std::string(s) + "'");
            return false;
        }
        i = j + 1;
    }
    *ticks = static_cast<uint32_t>(std::min<uint64_t>(total, kMaxTicks));
    return true;
}

// One pitch: "C4", "F#3", "Bb", "n36". Octaves are sticky.
bool ParsePitch(Parser& p, TrackSource& t, std::string_view s, uint8_t* key) {
    static const int kPitchClass[7] = {9, 11, 0, 2, 4, 5, 7};  // a..g
    // A key number bypasses the octave logic and leaves the sticky octave as it was. No note
    // letter is 'n', so the two forms cannot be confused.
    if (s.size() >= 2 && s[0] == 'n') {
        long v = 0;
        if (!ParseInt(s.substr(1), 0, 127, &v)) {
            p.Error("bad key number '" + std::string(s) + "': use n0..n127");
            return false;
        }
        *key = static_cast<uint8_t>(v);
        return true;
    }
    // The note letter may be upper or lower case, but a flat must be a lower-case 'b': "bb" is B
    // flat, while "BB" fails as a bad octave.
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s.empty() ? 0 : s[0])));
    if (c < 'a' || c > 'g') {
        p.Error("unknown note '" + std::string(s) + "'");
        return false;
    }
    int pc = kPitchClass[c - 'a'];
    size_t i = 1;
    if (i < s.size() && s[i] == '#')
        pc += 1, ++i;
    else if (i < s.size() && s[i] == 'b')
        pc -= 1, ++i;
    if (i < s.size()) {
        long oct = 0;
        if (!ParseInt(s.substr(i), -1, 9, &oct)) {
            p.Error("bad octave in '" + std::string(s) + "': use -1..9");
            return false;
        }
        t.octave = static_cast<int>(oct);
    }
    // C4 is (4 + 1) * 12 + 0 = 60. An accidental may cross the octave boundary: Cb4 is 59 and B#4
    // is 72, both still counted as octave 4 for the next note.
    int k = (t.octave + 1) * 12 + pc;
    if (k < 0 || k > 127) {
        p.Error("note '" + std::string(s) + "' is outside the MIDI range");
        return false;
    }
    *key = static_cast<uint8_t>(k);
    return true;
}

// Settings that may appear in a track header or among the notes.
bool ParseSetting(Parser& p, TrackSource& t, std::string_view tok) {
    size_t eq = tok.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view k = tok.substr(0, eq), v = tok.substr(eq + 1);
    long n = 0;
    if (k == "v") {
        if (!ParseInt(v, 1, 127, &n))
            p.Error("velocity must be 1..127");
        else
            t.velocity = static_cast<uint8_t>(n);
    } else if (k == "gate") {
        if (!ParseInt(v, 1, 100, &n))
            p.Error("gate must be 1..100 percent");
        else
            t.gate = static_cast<uint8_t>(n);
    } else if (k == "len") {
        uint32_t ticks = 0;
        if (ParseDuration(p, v, &ticks)) t.length = ticks;
    } else if (k == "oct") {
        if (!ParseInt(v, -1, 9, &n))
            p.Error("octave must be -1..9");
        else
            t.octave = static_cast<int>(n);
    } else {
        return false;
    }
    return true;
}

// Options apply from left to right, so a later one overrides an earlier one: "drums channel=3"
// ends on channel 3. Programs and channels are written from 1 and stored from 0.
void ParseHeaderOption(Parser& p, TrackSource& t, std::string_view tok) {
    if (tok == "drums") {
        t.channel = 9;
        return;
    }
    size_t eq = tok.find('=');
    // Without '=' the key is left empty, matches nothing below, and the token ends up as an
    // unknown option.
    std::string_view k = tok.substr(0, eq == std::string_view::npos ? 0 : eq);
    std::string_view v = eq == std::string_view::npos ? std::string_view() : tok.substr(eq + 1);
    long n = 0;
    if (k == "program") {
        if (!ParseInt(v, 1, 128, &n))
            p.Error("program must be 1..128 (General MIDI numbering)");
        else
            t.program = static_cast<int>(n - 1);
    } else if (k == "channel") {
        if (!ParseInt(v, 1, 16, &n))
            p.Error("channel must be 1..16");
        else
            t.channel = static_cast<int>(n - 1);
    } else if (k == "volume") {
        if (!ParseInt(v, 0, 127, &n))
            p.Error("volume must be 0..127");
        else
            t.volume = static_cast<int>(n);
    } else if (k == "pan") {
        if (!ParseInt(v, 0, 127, &n))
            p.Error("pan must be 0..127 (64 is the centre)");
        else
            t.pan = static_cast<int>(n);
    } else if (!ParseSetting(p, t, tok)) {
        p.Error("unknown track option '" + std::string(tok) + "'");
    }
}

// The innermost open block, where new nodes go. The reference is invalid once `blocks` grows, so
// fetch it again after adding a block.
Block& Current(TrackSource& t) {
    return t.blocks[t.open.back()];
}

// A note, rest or chord token with its optional ":duration"; lengths are sticky.
void ParseEvent(Parser& p, TrackSource& t, std::string_view tok) {
    Node node;
    node.line = p.line;
    std::string_view body = tok, dur;
    if (!tok.empty() && tok[0] == '[') {
        size_t close = tok.find(']');
        if (close == std::string_view::npos) {
            p.Error("chord '" + std::string(tok) + "' has no ']'");
            return;
        }
        // "[C4 E G]:8" splits into the body "C4 E G" and the duration "8". The notes share the
        // track's sticky octave, so E and G are also in octave 4 here, and the last octave written
        // carries on after the chord.
        body = tok.substr(1, close - 1);
        std::string_view rest = tok.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') {
            p.Error("unexpected '" + std::string(rest) + "' after chord");
            return;
        }
        if (!rest.empty()) dur = rest.substr(1);
        node.kind = Node::kNotes;
        size_t i = 0;
        while (i < body.size()) {
            while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == ',')) ++i;
            size_t j = i;
            while (j < body.size() && body[j] != ' ' && body[j] != '\t' && body[j] != ',') ++j;
            if (j == i) break;
            std::string_view one = body.substr(i, j - i);
            if (one.find(':') != std::string_view::npos) {
                p.Error("give the chord's duration after ']', not on its notes");
                return;
            }
            uint8_t key = 0;
            if (!ParsePitch(p, t, one, &key)) return;
            if (node.keyCount == kMaxChord) {
                p.Error("a chord holds at most 16 notes");
                return;
            }
            // Compares key numbers, not spelling, so C#4 together with Db4 is refused as well.
            if (std::find(node.keys, node.keys + node.keyCount, key) != node.keys + node.keyCount) {
                p.Error("chord repeats the note '" + std::string(one) + "'");
                return;
            }
            node.keys[node.keyCount++] = key;
            i = j;
        }
        if (node.keyCount == 0) {
            p.Error("empty chord");
            return;
        }
    } else {
        size_t colon = tok.find(':');
        if (colon != std::string_view::npos) {
            body = tok.substr(0, colon);
            dur = tok.substr(colon + 1);
        }
        if (body == "r") {
            node.kind = Node::kRest;
        } else {
            node.kind = Node::kNotes;
            if (!ParsePitch(p, t, body, &node.keys[0])) return;
            node.keyCount = 1;
        }
    }
    // Writes straight into the track's length, which makes the duration sticky: in "C4:8 D E" all
    // three are eighths. Without a colon the previous length stands.
    if (tok.find(':') != std::string_view::npos) {
        if (!ParseDuration(p, dur, &t.length)) return;
    }
    node.ticks = t.length;
    t.position += node.ticks;
    node.velocity = t.velocity;
    node.gate = t.gate;
    Current(t).nodes.push_back(node);
}

// '#' at the start of a word starts a comment (F#4 is a note); a chord is one word.
constexpr TextSyntax kScoreSyntax{"#", false, false, false, true};

// The caller supplies `words` and keeps it alongside the returned views, which are made from its
// tokens.
std::vector<std::string_view> Tokens(std::string_view line, std::vector<TextToken>* words) {
    std::string unused;
    TokenizeTextLine(line, kScoreSyntax, words, &unused);  // cannot fail without strings
    std::vector<std::string_view> out;
    for (const TextToken& w : *words) out.push_back(w.text);
    return out;
}

// Structural words count only as the first word of a line, so `repeat` or `end` after a note is
// read as a note and rejected. They are tried before the directives allowed outside a track; what
// remains inside a track is settings, bar lines and events.
void ParseLine(Parser& p, std::string_view line) {
    std::vector<TextToken> words;
    std::vector<std::string_view> tok = Tokens(line, &words);
    if (tok.empty()) return;
    std::string_view word = tok[0];
    long n = 0;
    if (word == "track") {
        if (p.inTrack) return p.Error("track inside a track: close the previous one with 'end'");
        if (tok.size() < 2) return p.Error("track needs a name");
        TrackSource t;
        t.name = std::string(tok[1]);
        t.line = p.line;
        t.length = p.division;
        // The track is opened even when an option is bad, so the notes that follow are not each
        // reported as lying outside a track.
        for (size_t i = 2; i < tok.size(); ++i) ParseHeaderOption(p, t, tok[i]);
        p.tracks.push_back(std::move(t));
        p.inTrack = true;
        return;
    }
    if (word == "end") {
        if (tok.size() != 1) return p.Error("'end' takes nothing after it");
        if (!p.inTrack) return p.Error("'end' outside a track");
        TrackSource& t = p.tracks.back();
        // One word closes both constructs: the innermost repeat if one is open, otherwise the
        // track itself.
        if (t.open.size() > 1)
            t.open.pop_back();
        else
            p.inTrack = false;
        return;
    }
    if (word == "tempo") {
        double bpm = 0;
        if (tok.size() != 2 || !ReadTextReal(tok[1], 10, 1000, &bpm))
            return p.Error("tempo needs beats per minute, 10..1000");
        // Microseconds per quarter note, rounded: 120 gives 500000. The range 10..1000 yields
        // 6000000 down to 60000, which fits the 24 bits of a MIDI tempo event.
        uint32_t us = static_cast<uint32_t>(60000000.0 / bpm + 0.5);
        if (!p.inTrack) {
            if (!p.tracks.empty()) return p.Error("change the tempo inside a track, at the point it changes");
            p.tempoUs = us;
            return;
        }
        Node node;
        node.kind = Node::kTempo;
        node.line = p.line;
        node.tempoUs = us;
        Current(p.tracks.back()).nodes.push_back(node);
        return;
    }
    if (word == "repeat") {
        if (!p.inTrack) return p.Error("repeat outside a track");
        if (tok.size() != 2 || !ParseInt(tok[1], 1, 999, &n)) return p.Error("repeat needs a count, 1..999");
        TrackSource& t = p.tracks.back();
        Node node;
        node.kind = Node::kBlock;
        node.line = p.line;
        node.block = static_cast<int>(t.blocks.size());
        // The node must be added before the new block: its index is the size `blocks` has now, and
        // growing the vector would invalidate what Current returned. A nested block thus has a
        // higher index than its parent, so Emit's recursion cannot loop.
        Current(t).nodes.push_back(node);
        t.blocks.push_back(Block{static_cast<int>(n), {}});
        t.open.push_back(node.block);
        return;
    }
    if (!p.inTrack) {
        if (word == "title") {
            // Taken from the raw line, not the tokens, so spacing inside the title is kept.
            size_t at = line.find("title") + 5;
            std::string_view rest = line.substr(at);
            while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())))
                rest.remove_prefix(1);
            while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back())))
                rest.remove_suffix(1);
            p.title = std::string(rest);
            return;
        }
        if (word == "division") {
            // Durations become ticks as they are read, so a later change would leave earlier
            // tracks on a different scale.
            if (!p.tracks.empty()) return p.Error("division must come before the first track");
            // A multiple of 24 makes plain lengths down to a 32nd, and their triplets, whole: at
            // 24 a 32nd is 3 ticks and its triplet 2.
            if (tok.size() != 2 || !ParseInt(tok[1], 24, 3840, &n) || n % 24 != 0)
                return p.Error("division needs ticks per quarter note, a multiple of 24 from 24 to 3840");
            p.division = static_cast<uint32_t>(n);
            return;
        }
        if (word == "time") {
            if (!p.tracks.empty()) return p.Error("time must come before the first track");
            long num = 0, den = 0;
            size_t slash = tok.size() == 2 ? tok[1].find('/') : std::string_view::npos;
            // The lower number must be a power of two, because a MIDI time signature stores it as
            // an exponent.
            if (slash == std::string_view::npos || !ParseInt(tok[1].substr(0, slash), 1, 32, &num) ||
                !ParseInt(tok[1].substr(slash + 1), 1, 64, &den) || (den & (den - 1)) != 0)
                return p.Error("time needs a signature such as 4/4 or 6/8");
            p.timeNum = static_cast<int>(num);
            p.timeDen = static_cast<int>(den);
            return;
        }
        return p.Error("unknown directive '" + std::string(word) + "' (notes belong inside a track)");
    }
    TrackSource& t = p.tracks.back();
    for (std::string_view one : tok) {
        if (one == "|") {
            // At division 480, 6/8 gives 480 * 4 * 6 / 8 = 1440 ticks. The position counts the
            // body of a repeat once, as written, however often it is played.
            uint64_t bar = uint64_t{p.division} * 4 * p.timeNum / p.timeDen;
            if (bar != 0 && t.position % bar != 0) {
                p.Error("bar line falls " + std::to_string(t.position % bar) + " ticks into a bar of " +
                        std::to_string(bar));
            }
            continue;
        }
        if (ParseSetting(p, t, one)) continue;
        // Checked before ParseEvent so that a misspelt setting such as "vel=90" is not reported as
        // an unknown note.
        if (one.find('=') != std::string_view::npos) {
            p.Error("unknown setting '" + std::string(one) + "'");
            continue;
        }
        ParseEvent(p, t, one);
    }
}

// Created afresh for each track, so the clock starts at 0 and the limits apply per track. Only
// `conductor` is shared between them.
struct Emitter {
    MidiTrack* out;
    MidiTrack* conductor;
    uint8_t channel;
    uint64_t now = 0;
    size_t events = 0;
    bool overflow = false;
};

// Plays block `b` at the current time, calling itself for nested repeats; `t` is needed to turn a
// block index into a block. Events are appended in the order of the walk, so a chord's note-offs
// are mixed with its note-ons.
void Emit(Emitter& e, const TrackSource& t, const Block& b) {
    for (int r = 0; r < b.repeats && !e.overflow; ++r) {
        for (const Node& n : b.nodes) {
            if (e.overflow) return;
            // Loses nothing: the limit check after each node keeps `now` within kMaxTicks whenever
            // this line is reached.
            uint32_t at = static_cast<uint32_t>(e.now);
            switch (n.kind) {
                case Node::kBlock:
                    Emit(e, t, t.blocks[n.block]);
                    break;
                case Node::kTempo:
                    e.conductor->events.push_back(MidiTempo(at, n.tempoUs));
                    break;
                case Node::kRest:
                    e.now += n.ticks;
                    break;
                case Node::kNotes: {
                    // A quarter of 480 ticks at gate 90 sounds for 432, while the clock still
                    // moves on by 480. The product needs 64 bits for long notes, and the minimum
                    // of 1 keeps each note-off after its note-on.
                    uint32_t held =
                        std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{n.ticks} * n.gate / 100));
                    for (int k = 0; k < n.keyCount; ++k) {
                        e.out->events.push_back(MidiNoteOn(at, e.channel, n.keys[k], n.velocity));
                        e.out->events.push_back(MidiNoteOff(at + held, e.channel, n.keys[k]));
                    }
                    e.events += 2 * n.keyCount;
                    e.now += n.ticks;
                    break;
                }
            }
            // Checked after each node, so nested repeats stop early instead of filling memory. Two
            // nested `repeat 999` around a quarter note at division 480 ask for 998001 notes; the
            // tick limit ends the walk after 559241.
            if (e.now > kMaxTicks || e.events > kMaxEvents) e.overflow = true;
        }
    }
}

}  // namespace

// Returns false if this call added any error. `out` is untouched when parsing fails, but may be
// partly filled when a track proves too long in the second stage.
bool CompileScore(std::string_view text, ScoreResult* out, std::vector<ScoreError>* errors) {
    Parser p;
    p.errors = errors;
    // Errors the caller already had in the list must not make this score fail, so only growth
    // beyond this count matters.
    size_t before = errors->size();
    for (const TextLine& line : SplitTextLines(text)) {
        p.line = line.number;
        p.lineFailed = false;
        ParseLine(p, line.text);
    }
    if (p.inTrack) {
        // Reported at the line that opened the track, since the fault shows only at the end of the
        // text. The flag is cleared in case the last line had an error of its own.
        p.line = p.tracks.back().line;
        p.lineFailed = false;
        p.Error(p.tracks.back().open.size() > 1
                    ? "a repeat in track '" + p.tracks.back().name + "' is not closed"
                    : "track '" + p.tracks.back().name + "' is not closed with 'end'");
    }
    if (p.tracks.empty() && errors->size() == before) {
        p.line = 1;
        p.lineFailed = false;
        p.Error("the score has no tracks");
    }
    // Automatic numbering skips the drum channel, which leaves 15 of the 16 MIDI channels; a
    // further track would run past the last one.
    if (p.tracks.size() > 15) {
        p.line = p.tracks[15].line;
        p.lineFailed = false;
        p.Error("at most 15 tracks");
    }
    if (errors->size() != before) return false;

    *out = ScoreResult{};
    out->song.division = static_cast<uint16_t>(p.division);
    // Sized once, before references into it are taken; adding tracks later would invalidate
    // `conductor`, which the emitters use.
    out->song.tracks.resize(1 + p.tracks.size());
    MidiTrack& conductor = out->song.tracks[0];
    if (!p.title.empty()) conductor.events.push_back(MidiText(0, 3, p.title.c_str()));
    conductor.events.push_back(
        MidiTimeSignature(0, static_cast<uint8_t>(p.timeNum), static_cast<uint8_t>(p.timeDen)));
    conductor.events.push_back(MidiTempo(0, p.tempoUs));

    uint8_t nextChannel = 0;
    for (size_t i = 0; i < p.tracks.size(); ++i) {
        const TrackSource& t = p.tracks[i];
        uint8_t channel;
        if (t.channel >= 0) {
            channel = static_cast<uint8_t>(t.channel);
        } else {
            // Only tracks without a channel of their own advance the counter, giving 0 to 8 and
            // then 10 to 15.
            if (nextChannel == 9) ++nextChannel;  // channel 10 is the General MIDI drum kit
            channel = nextChannel++;
        }
        MidiTrack& track = out->song.tracks[i + 1];
        track.events.push_back(MidiText(0, 3, t.name.c_str()));
        if (t.program >= 0) track.events.push_back(MidiProgram(0, channel, static_cast<uint8_t>(t.program)));
        if (t.volume >= 0) track.events.push_back(MidiControl(0, channel, 7, static_cast<uint8_t>(t.volume)));
        if (t.pan >= 0) track.events.push_back(MidiControl(0, channel, 10, static_cast<uint8_t>(t.pan)));
        Emitter e{&track, &conductor, channel};
        Emit(e, t, t.blocks[0]);
        if (e.overflow) {
            errors->push_back({t.line, "track '" + t.name + "' is too long once its repeats are played out"});
            return false;
        }
        // The clock includes rests at the end of a track, which produce no event of their own.
        out->endTick = std::max(out->endTick, static_cast<uint32_t>(e.now));
    }
    out->endTick = std::max(out->endTick, MidiLastTick(out->song));
    out->seconds = MidiSeconds(out->song, out->endTick);
    return true;
}
