// Map assembler and disassembler. Each event kind has one row in a table that names its fields,
// their byte offsets and widths; the assembler fills records from `name=value` tokens and the
// disassembler prints the same names back, then adds raw overrides for whatever bytes differ, so the
// round trip is exact for any well-sized file.
#include "content/map_asm.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "content/map_format.h"
#include "content/near_name.h"
#include "content/text_reader.h"

namespace {

// Translates stage maps between text and their fixed-size binary file, both ways. Assembling reads
// the text line by line: a line that starts with a number becomes an event record, and other lines
// go to a directive handler, all collecting in one Assembler that holds the image. Raw image bytes
// are applied after everything else, and the file is written out only if no error was added.
// Disassembling prints events from the same tables, then runs its own output back through
// AssembleMap to find the bytes the text does not reproduce. A script line must precede the events
// that use its routine names.
struct Field {
    const char* name;
    int offset;
    int width;  // 1, 2 or 4 bytes
};

// One event kind: the word after the position, the type byte stored for it and the fields set by
// plain number. The searches stop at a null name and not at the array's size, so a row may hold
// nine fields at most.
struct Kind {
    const char* name;
    uint8_t type;
    Field fields[10];
};

// Field tables; a null name ends a row. Conditions, death events and the named shorthands are
// handled beside the table.
const Kind kKinds[] = {
    {"speed", kMapSpeed, {{"value", kEvSpeedValue, 4}, {"delay", kEvSpeedDelay, 4}, {nullptr, 0, 0}}},
    {"jump", kMapJump, {{"target", kEvJumpTarget, 4}, {"repeat", kEvJumpRepeat, 2}, {nullptr, 0, 0}}},
    {"place",
     kMapPlace,
     {{"routine", kEvPlaceRoutine, 4},
      {"x", kEvPlaceX, 4},
      {"y", kEvPlaceY, 4},
      {"xshift", kEvPlaceXShift, 2},
      {"deathvalue", kEvPlaceDeathValue, 4},
      {nullptr, 0, 0}}},
    {"background",
     kMapBackground,
     {{"shadow", kEvBgShadowScale, 4}, {"hide", kEvBgHide, 1}, {nullptr, 0, 0}}},
    {"flag",
     kMapFlag,
     {{"gaugetest", kEvFlagGaugeTest, 1}, {"gaugesource", kEvFlagGaugeSource, 1}, {nullptr, 0, 0}}},
    {"sound", kMapSound, {{"mode", kEvSoundMode, 1}, {"number", kEvSoundNumber, 2}, {nullptr, 0, 0}}},
};

// Condition bytes per type (-1: the type has none).
int CondModeOffset(uint8_t type) {
    // Gives the offset of the mode byte; the flag number is read and written at the next byte, so
    // both must stay adjacent in the record.
    switch (type) {
        case kMapSpeed:
            return kEvSpeedCondMode;
        case kMapJump:
            return kEvJumpCondMode;
        case kMapPlace:
            return kEvPlaceCondMode;
        case kMapFlag:
            return kEvFlagCondMode;
        default:
            return -1;
    }
}

// The position in the list is the byte stored, so the order is part of the format: "jump" is 4.
// Adding a name also means changing the counts passed to ParseNamedByte and the bounds tested in
// EventText.
const char* const kDeathNames[] = {"none", "speed", "setflag", "clearflag", "jump"};
const char* const kGaugeSourceNames[] = {"none", "count", "remaining"};

const Kind* FindKind(std::string_view name) {
    for (const Kind& k : kKinds)
        if (name == k.name) return &k;
    return nullptr;
}

// Null means a type without a row; EventText then falls back to the generic "event type=N" form,
// whose other bytes are carried by raw overrides.
const Kind* KindOfType(uint8_t type) {
    for (const Kind& k : kKinds)
        if (k.type == type) return &k;
    return nullptr;
}

// Accepts a null kind, which is what a generic "event" line has, so that any plain field on such a
// line is reported as unknown.
const Field* FindField(const Kind* kind, std::string_view name) {
    if (kind == nullptr) return nullptr;
    for (const Field* f = kind->fields; f->name; ++f)
        if (name == f->name) return f;
    return nullptr;
}

bool ParseInt(std::string_view s, int64_t* out) {
    return ReadTextInteger(s, INT64_MIN, INT64_MAX, out);
}

// Accepts the signed and the unsigned range of a width together, since Store keeps only the low
// bytes: for one byte, -1 and 255 are both allowed and both give FF, while 256 is refused.
bool FitsWidth(int64_t v, int width) {
    switch (width) {
        case 1:
            return v >= -128 && v <= 255;
        case 2:
            return v >= -32768 && v <= 65535;
        default:
            return v >= INT32_MIN && v <= UINT32_MAX;
    }
}

// Writes the low `width` bytes, least significant first, whatever the host's byte order. Negative
// numbers wrap to two's complement: -2 in two bytes becomes FE FF. Nothing is checked here, so
// callers test the range first where a number could be too large.
void Store(MapEvent* e, int offset, int width, int64_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < width; ++i) e->bytes[offset + i] = static_cast<uint8_t>(u >> (8 * i));
}

using Token = TextToken;
constexpr TextSyntax kMapSyntax{"#", true, false};

// Parses a name from a table, or a number in 0..255.
bool ParseNamedByte(std::string_view s, const char* const* names, int count, int64_t* out) {
    // Names are tried before numbers, and the index of the match is the value: "clearflag" among
    // the death names gives 3, the same as writing 3.
    for (int i = 0; i < count; ++i)
        if (s == names[i]) {
            *out = i;
            return true;
        }
    return ParseInt(s, out) && *out >= 0 && *out <= 255;
}

bool SplitPair(std::string_view s, int64_t* a, int64_t* b) {
    size_t colon = s.find(':');
    if (colon == std::string_view::npos) return false;
    return ParseInt(s.substr(0, colon), a) && ParseInt(s.substr(colon + 1), b);
}

// The state of one assembly. Handlers report through Error and return, so that one run collects
// the errors of many lines; whether the whole succeeded is decided at the end of AssembleMap.
struct Assembler {
    // Starts as zeros, so whatever no line sets is zero in the file. EventText relies on the same
    // rule when it leaves out fields that are zero.
    MapImage image{};
    std::vector<MapAsmMessage>* errors;
    std::vector<MapAsmMessage>* warnings;
    // The number of records filled in image.events, and the index of the next one. It becomes the
    // stored event count unless a count line gives another.
    int events = 0;
    bool haveCount = false;
    int64_t count = 0;
    int lastPosition = INT32_MIN;
    bool warnedOrder = false;
    struct RawPatch {
        int line;
        int64_t offset;
        std::vector<uint8_t> bytes;
    };
    // Kept until all lines are read, so a raw line overrides events and the count wherever it
    // stands in the text.
    std::vector<RawPatch> patches;
    // The last delayed speed change, for the warning about background steps that cancel it.
    int delayedPos = 0, delayedLine = 0;
    int64_t delayedFrames = 0;
    MapRoutineLoader loadRoutines;
    MapRoutineNames routines;
    // Routine numbers reported by the loaders. Both sets stay empty without a script line, and the
    // checks that use them then find nothing.
    std::set<int32_t> emptyRoutines;
    MapUndyingLoader loadUndying;
    std::set<int32_t> undyingRoutines;
    std::string script;
    // The source line of each record, parallel to image.events, for warnings that can only be
    // given once all events are known.
    std::vector<int> eventLine;

    void Error(int line, std::string text) { errors->push_back({line, std::move(text)}); }
    void Warn(int line, std::string text) {
        if (warnings) warnings->push_back({line, std::move(text)});
    }

    void Bitmap(int line, const std::vector<Token>& t) {
        if (t.size() != 2 || !t[1].quoted) return Error(line, "bitmap wants one quoted file name");
        if (t[1].text.size() > kMapNameSize) return Error(line, "bitmap name longer than 256 bytes");
        if (t[1].text.find('\0') != std::string::npos) return Error(line, "bitmap name holds a zero byte");
        // Clears the whole field first, so a second, shorter bitmap line leaves no tail of the
        // earlier name behind.
        std::memset(image.bitmapName, 0, kMapNameSize);
        std::memcpy(image.bitmapName, t[1].text.data(), t[1].text.size());
        if (!IsSafeRelativeName(image.bitmapName))
            Warn(line, "bitmap name is not a plain relative path; the game will refuse it");
    }
    void Script(int line, const std::vector<Token>& t) {
        if (t.size() != 2 || !t[1].quoted) return Error(line, "script wants one quoted file name");
        if (!script.empty()) return Error(line, "a second script line");
        if (t[1].text.empty() || t[1].text.find('\0') != std::string::npos ||
            !IsSafeRelativeName(t[1].text.c_str()))
            return Error(line, "script name must be a relative path without '..'");
        // Without a loader a script line is an error: the names it promises could not be resolved.
        // DisassembleMap passes a loader of its own for this reason.
        if (!loadRoutines) return Error(line, "script names need the map tool, which reads the script");
        std::string why;
        if (!loadRoutines(t[1].text, &routines, &emptyRoutines, &why))
            return Error(line, t[1].text + ": " + why);
        if (loadUndying) loadUndying(t[1].text, &undyingRoutines);
        // Set last, after the loader has succeeded. A non-empty `script` is what RoutineByName
        // takes as proof that `routines` is filled, and what makes a second script line an error.
        script = t[1].text;
    }
    void Count(int line, const std::vector<Token>& t) {
        int64_t v;
        if (t.size() != 2 || t[1].quoted || !ParseInt(t[1].text, &v) || !FitsWidth(v, 4))
            return Error(line, "count wants one 32-bit number");
        // Kept apart from the number of events, so a text can reproduce a file whose stored count
        // disagrees with its records.
        haveCount = true;
        count = v;
    }
    void Raw(int line, const std::vector<Token>& t) {
        int64_t off;
        std::vector<uint8_t> bytes;
        if (t.size() != 3 || t[1].quoted || !ParseInt(t[1].text, &off) || !ReadTextHexBytes(t[2], &bytes))
            return Error(line, "raw wants an image offset and hex bytes");
        // Offsets count from the start of the image, which lies four bytes into the file behind
        // the magic: image offset 0 is file offset 4.
        if (off < 0 || off + static_cast<int64_t>(bytes.size()) > kMapImageSize)
            return Error(line, "raw bytes fall outside the map image");
        patches.push_back({line, off, std::move(bytes)});
    }

    void Directive(int line, const std::vector<Token>& t);

    // Handles "POSITION KIND TOKEN...". The record is built in a local and copied into the image
    // at the end, so a line with an error adds no event.
    void Event(int line, const std::vector<Token>& t) {
        int64_t pos;
        if (!ParseInt(t[0].text, &pos)) return Error(line, "bad position '" + t[0].text + "'");
        if (pos < -32768 || pos > 32767) return Error(line, "position out of range -32768..32767");
        if (t.size() < 2) return Error(line, "event kind missing");
        // Keeps the write to image.events at the end within its array.
        if (events >= kMapEventMax) return Error(line, "more than 2057 events");
        MapEvent e{};
        const Kind* kind = FindKind(t[1].text);
        if (kind) {
            // Must be stored before the tokens are read: EventToken finds the condition bytes by
            // the type in the record. A generic "event" leaves it 0 until a type= token sets it.
            e.bytes[kEvType] = kind->type;
        } else if (t[1].text != "event") {
            std::vector<std::string> known{"event"};
            for (const Kind& k : kKinds) known.emplace_back(k.name);
            return Error(line, "unknown event kind '" + t[1].text + "'" + DidYouMean(t[1].text, known));
        }
        SetEvI16(&e, kEvPosition, static_cast<int16_t>(pos));
        bool ok = true;
        // Stops at the first bad token, so a line gives one error and not a chain of errors that
        // follow from it.
        for (size_t i = 2; i < t.size() && ok; ++i) ok = EventToken(line, kind, t[i].text, &e);
        if (!ok) return;
        // Reported once per map, since one misplaced event can put many later ones out of order.
        if (pos < lastPosition && !warnedOrder) {
            Warn(line, "position below the previous event's: the map would not reach it in order");
            warnedOrder = true;
        }
        lastPosition = static_cast<int>(pos);
        // This and the checks below read the finished record and not the tokens, so values set
        // through raw= or type= count too. With delay=60 at position 100, a background step at 140
        // draws the warning (40 <= 60) and one at 161 does not.
        if (e.bytes[kEvType] == kMapSpeed) {
            const int32_t value = EvI32(&e, kEvSpeedValue), delay = EvI32(&e, kEvSpeedDelay);
            // A background step sets the delay to 0, so a change still counting down happens at once.
            // Within D pixels of a delay of D frames it is still counting at a pixel a frame or more.
            if (value >= kMapCodeBase && delayedFrames > 0 && pos >= delayedPos &&
                pos - delayedPos <= delayedFrames)
                Warn(line, "this background step cancels the delay of the speed change on line " +
                               std::to_string(delayedLine) + ": that speed takes hold at once");
            if (value < kMapCodeBase) {
                // Every ordinary speed change replaces the one remembered; one without a positive
                // delay sets this to 0, which turns the warning off until the next delayed change.
                delayedFrames = delay > 0 ? delay : 0;
                delayedPos = static_cast<int>(pos);
                delayedLine = line;
            }
        }
        // An enemy running no command does nothing; nobody places one on purpose.
        if (e.bytes[kEvType] == kMapPlace && emptyRoutines.count(EvI32(&e, kEvPlaceRoutine)))
            return Error(line, "routine " + std::to_string(EvI32(&e, kEvPlaceRoutine)) + " of " + script +
                                   " has no commands");
        // The map waits for this death (a flag its loop tests, or a jump past a hold).
        const uint8_t death = e.bytes[kEvPlaceDeathEvent];
        // 2 and 4 are "setflag" and "jump" in kDeathNames. The type is tested as well because in
        // other kinds the byte at this offset has another meaning.
        if (e.bytes[kEvType] == kMapPlace && (death == 2 || death == 4) &&
            undyingRoutines.count(EvI32(&e, kEvPlaceRoutine)))
            Warn(line, "the map waits on the death of routine " + std::to_string(EvI32(&e, kEvPlaceRoutine)) +
                           " of " + script +
                           ", which has no way to die (no Vitals with life and a death routine)");
        eventLine.push_back(line);
        image.events[events++] = e;
    }

    // Events past a jump that always leaves the stage (`jump stage=N`, `jump end`) never fire,
    // unless some jump or death event moves the map beyond it.
    void WarnAfterLeaving() {
        // Finds the unconditional stage-leaving jump with the lowest position; a jump with a
        // condition may not be taken and so proves nothing about later events. Between equal
        // positions the first in the file is kept.
        int leave = -1;
        for (int i = 0; i < events; ++i) {
            const MapEvent& e = image.events[i];
            if (e.bytes[kEvType] == kMapJump && EvI32(&e, kEvJumpTarget) >= kMapCodeBase &&
                EvU8(&e, kEvJumpCondMode) == 0 &&
                (leave < 0 || EvPosition(&e) < EvPosition(&image.events[leave])))
                leave = i;
        }
        if (leave < 0) return;
        const int at = EvPosition(&image.events[leave]);
        for (int i = 0; i < events; ++i) {
            const MapEvent& e = image.events[i];
            // The position this event can move the map to. A death jump holds it times 100, so
            // deathvalue=250000 means 2500; events that move nothing get a value below every
            // position.
            const int64_t target = e.bytes[kEvType] == kMapJump ? EvI32(&e, kEvJumpTarget)
                                   : e.bytes[kEvType] == kMapPlace && e.bytes[kEvPlaceDeathEvent] == 4
                                       ? EvI32(&e, kEvPlaceDeathValue) / 100
                                       : INT64_MIN;
            // One way past the jump is enough to drop the warning altogether, even if that way has
            // a condition. Targets from kMapCodeBase up are stages, not positions.
            if (target > at && target < kMapCodeBase) return;
        }
        int first = -1, later = 0;
        for (int i = 0; i < events; ++i)
            if (EvPosition(&image.events[i]) > at) {
                // Only the first unreachable event gets a warning, with the rest as a number:
                // `later` counts the first one too, so three such events read "nor do the 2 after
                // it". Events at the jump's own position are not counted.
                if (first < 0) first = i;
                ++later;
            }
        if (first >= 0)
            Warn(
                eventLine[first],
                "this event lies past the jump on line " + std::to_string(eventLine[leave]) +
                    ", which leaves the stage: it never fires" +
                    (later > 1 ? " (nor do the " + std::to_string(later - 1) + " after it)" : std::string()));
    }

    bool RoutineByName(int line, const std::string& name, MapEvent* e) {
        if (script.empty()) {
            Error(line, "routine name '" + name + "' needs a script \"FILE\" line naming the stage's script");
            return false;
        }
        const auto found = routines.find(name);
        if (found == routines.end()) {
            std::vector<std::string> known;
            for (const auto& [routine, number] : routines) known.push_back(routine);
            Error(line, "unknown routine '" + name + "': " + script + " declares no routine of that name" +
                            DidYouMean(name, known));
            return false;
        }
        // Only the number goes into the record, so an event placed by name and one placed by
        // number give the same bytes.
        Store(e, kEvPlaceRoutine, 4, found->second);
        return true;
    }

    // Applies one token to the record. The special keys come before the table lookup because some
    // of them ("routine", "gaugesource") are table fields as well and take names in addition to
    // numbers. Returns false after reporting an error.
    bool EventToken(int line, const Kind* kind, const std::string& tok, MapEvent* e) {
        size_t eq = tok.find('=');
        std::string key = eq == std::string::npos ? tok : tok.substr(0, eq);
        std::string val = eq == std::string::npos ? std::string() : tok.substr(eq + 1);
        bool hasVal = eq != std::string::npos;
        uint8_t type = e->bytes[kEvType];
        auto bad = [&](const std::string& why) {
            Error(line, why);
            return false;
        };
        int64_t v = 0;
        // Shorthands without a value.
        if (!hasVal) {
            if (kind && kind->type == kMapJump && key == "end") {
                // The end is stored as stage 10: "stage=10" gives the same bytes, and the
                // disassembler prints both as "end".
                Store(e, kEvJumpTarget, 4, kMapCodeBase + 10);
                return true;
            }
            if (kind && kind->type == kMapSound && key == "stop") {
                // Stopping is music number 0, so "music=0" is the same event.
                Store(e, kEvSoundMode, 1, 2);
                Store(e, kEvSoundNumber, 2, 0);
                return true;
            }
            // Words that mean a forgotten value when they stand alone in a place event. A routine
            // that has one of these names cannot be placed by the bare word, but "routine=x" still
            // reaches it.
            static const char* const kFieldWords[] = {
                "routine", "x", "y", "xshift", "deathvalue", "death", "if", "unless", "cond", "raw", "type"};
            const bool field = std::find_if(std::begin(kFieldWords), std::end(kFieldWords),
                                            [&](const char* w) { return key == w; }) != std::end(kFieldWords);
            if (kind && kind->type == kMapPlace && !field && !key.empty() &&
                !std::isdigit(static_cast<unsigned char>(key[0])))
                return RoutineByName(line, key, e);
            return bad("'" + key + "' wants a value (" + key + "=...)");
        }
        if (key == "raw") {
            int64_t off;
            std::vector<uint8_t> bytes;
            size_t colon = val.find(':');
            if (colon == std::string::npos || !ParseInt(val.substr(0, colon), &off) ||
                !ReadTextHexBytes(std::string_view(val).substr(colon + 1), &bytes))
                return bad("raw wants OFFSET:HEXBYTES");
            if (off < 0 || off + static_cast<int64_t>(bytes.size()) > kMapEventSize)
                return bad("raw bytes fall outside the 28-byte event");
            // Written at once, so tokens further along the line can overwrite these bytes; the
            // disassembler therefore puts its raw overrides last. Offset and length are checked
            // just above against the record's size.
            std::memcpy(e->bytes + off, bytes.data(), bytes.size());
            return true;
        }
        // Only values that do not look like a number are names; "routine=12" and "routine=-1" go
        // on to the table lookup below.
        if (kind && kind->type == kMapPlace && key == "routine" && !val.empty() &&
            !std::isdigit(static_cast<unsigned char>(val[0])) && val[0] != '-' && val[0] != '+')
            return RoutineByName(line, val, e);
        if (key == "type") {
            if (!ParseInt(val, &v) || v < 0 || v > 255) return bad("type wants 0..255");
            // Changes the byte only. `kind` stays what the line's word named, so the later tokens
            // are still read as fields of that kind.
            e->bytes[kEvType] = static_cast<uint8_t>(v);
            return true;
        }
        if (key == "if" || key == "unless" || key == "cond") {
            int off = CondModeOffset(type);
            if (off < 0 || kind == nullptr) return bad("this event kind has no condition");
            int64_t mode, flag;
            if (key == "cond") {
                if (!SplitPair(val, &mode, &flag)) return bad("cond wants MODE:FLAG");
            } else {
                // "if=5" stores mode 1 and flag 5, "unless=5" mode 2 and flag 5; cond= writes both
                // bytes as given, for the modes that have no word.
                mode = key == "if" ? 1 : 2;
                if (!ParseInt(val, &flag)) return bad(key + " wants a flag number");
            }
            if (mode < 0 || mode > 255 || flag < 0 || flag > 255) return bad("condition bytes are 0..255");
            Store(e, off, 1, mode);
            Store(e, off + 1, 1, flag);
            return true;
        }
        if (kind && kind->type == kMapSpeed && key == "bgstep") {
            // The upper limit keeps kMapCodeBase + v within 32 signed bits; beyond it the sum
            // would wrap to a negative number and read as an ordinary speed.
            if (!ParseInt(val, &v) || v < 0 || v > INT32_MAX - kMapCodeBase)
                return bad("bgstep out of range");
            Store(e, kEvSpeedValue, 4, kMapCodeBase + v);
            return true;
        }
        if (kind && kind->type == kMapJump && key == "stage") {
            if (!ParseInt(val, &v) || v < 0 || v > INT32_MAX - kMapCodeBase) return bad("stage out of range");
            Store(e, kEvJumpTarget, 4, kMapCodeBase + v);
            return true;
        }
        if (kind && kind->type == kMapPlace && key == "death") {
            if (!ParseNamedByte(val, kDeathNames, 5, &v))
                return bad("death wants none, speed, setflag, clearflag, jump or 0..255");
            Store(e, kEvPlaceDeathEvent, 1, v);
            return true;
        }
        if (kind && kind->type == kMapFlag && (key == "set" || key == "clear")) {
            if (!ParseInt(val, &v) || v < 0 || v > 255) return bad("flag numbers are 0..255");
            // Only 0 and 1 are written here. EventText prints every non-zero value as "clear", and
            // a value such as 2 survives the round trip through a raw override.
            Store(e, kEvFlagClear, 1, key == "set" ? 0 : 1);
            Store(e, kEvFlagNumber, 1, v);
            return true;
        }
        if (kind && kind->type == kMapFlag && key == "gaugesource") {
            if (!ParseNamedByte(val, kGaugeSourceNames, 3, &v))
                return bad("gaugesource wants none, count, remaining or 0..255");
            Store(e, kEvFlagGaugeSource, 1, v);
            return true;
        }
        if (kind && kind->type == kMapSound && (key == "effect" || key == "music")) {
            if (!ParseInt(val, &v) || !FitsWidth(v, 2)) return bad(key + " wants a 16-bit sound number");
            Store(e, kEvSoundMode, 1, key == "effect" ? 1 : 2);
            Store(e, kEvSoundNumber, 2, v);
            return true;
        }
        const Field* f = FindField(kind, key);
        if (f == nullptr) return bad("unknown field '" + key + "'");
        if (!ParseInt(val, &v)) return bad("bad number '" + val + "' for " + key);
        if (!FitsWidth(v, f->width))
            return bad(key + " does not fit its " + std::to_string(8 * f->width) + " bits");
        Store(e, f->offset, f->width, v);
        return true;
    }
};

using MapDirective = void (Assembler::*)(int, const std::vector<Token>&);
// A new directive needs a member function with this signature and a row here.
constexpr TextKeyword<MapDirective> kMapDirectives[] = {
    {"bitmap", &Assembler::Bitmap},
    {"script", &Assembler::Script},
    {"count", &Assembler::Count},
    {"raw", &Assembler::Raw},
};

// Defined outside the struct because it needs the table above, which in turn needs the handlers
// declared.
void Assembler::Directive(int line, const std::vector<Token>& t) {
    const auto* d = FindTextKeyword(kMapDirectives, t[0]);
    if (d == nullptr) return Error(line, "unknown directive '" + t[0].text + "'");
    (this->*d->handler)(line, t);
}

// One event as text, without raw overrides.
std::string EventText(const MapEvent* e) {
    // Fields left at zero are mostly not printed, and bytes no field names are ignored:
    // DisassembleMap compares the result with the record and adds what is missing.
    std::string s = std::to_string(EvPosition(e));
    uint8_t type = EvType(e);
    const Kind* kind = KindOfType(type);
    auto add = [&](const std::string& tok) { s += ' ' + tok; };
    auto num = [&](const char* name, int64_t v) { add(std::string(name) + "=" + std::to_string(v)); };
    if (kind == nullptr) {
        s += " event";
        num("type", type);
        return s;
    }
    s += ' ';
    s += kind->name;
    switch (type) {
        case kMapSpeed: {
            int32_t v = EvI32(e, kEvSpeedValue);
            if (v >= kMapCodeBase)
                num("bgstep", v - kMapCodeBase);
            else
                num("value", v);
            if (EvI32(e, kEvSpeedDelay) != 0) num("delay", EvI32(e, kEvSpeedDelay));
            break;
        }
        case kMapJump: {
            int32_t t = EvI32(e, kEvJumpTarget);
            if (t == kMapCodeBase + 10)
                add("end");
            else if (t >= kMapCodeBase)
                num("stage", t - kMapCodeBase);
            else
                num("target", t);
            if (EvI16(e, kEvJumpRepeat) != 0) num("repeat", EvI16(e, kEvJumpRepeat));
            break;
        }
        case kMapPlace: {
            num("routine", EvI32(e, kEvPlaceRoutine));
            num("x", EvI32(e, kEvPlaceX));
            num("y", EvI32(e, kEvPlaceY));
            if (EvI16(e, kEvPlaceXShift) != 0) num("xshift", EvI16(e, kEvPlaceXShift));
            uint8_t d = EvU8(e, kEvPlaceDeathEvent);
            // The temporary string behind c_str() lives until the end of the full expression, by
            // which time its text has been copied into the token.
            if (d != 0) add(std::string("death=") + (d < 5 ? kDeathNames[d] : std::to_string(d).c_str()));
            if (EvI32(e, kEvPlaceDeathValue) != 0) num("deathvalue", EvI32(e, kEvPlaceDeathValue));
            break;
        }
        case kMapBackground:
            num("shadow", EvI32(e, kEvBgShadowScale));
            if (EvU8(e, kEvBgHide) != 0) num("hide", EvU8(e, kEvBgHide));
            break;
        case kMapFlag: {
            num(EvU8(e, kEvFlagClear) == 0 ? "set" : "clear", EvU8(e, kEvFlagNumber));
            uint8_t src = EvU8(e, kEvFlagGaugeSource);
            if (src != 0)
                add(std::string("gaugesource=") +
                    (src < 3 ? kGaugeSourceNames[src] : std::to_string(src).c_str()));
            if (EvU8(e, kEvFlagGaugeTest) != 0) num("gaugetest", EvU8(e, kEvFlagGaugeTest));
            break;
        }
        case kMapSound: {
            uint8_t mode = EvU8(e, kEvSoundMode);
            int16_t n = EvI16(e, kEvSoundNumber);
            // The stop test must come before the music one, as both have mode 2. Any other mode is
            // given by its bare fields, so it still reads back.
            if (mode == 1)
                num("effect", n);
            else if (mode == 2 && n == 0)
                add("stop");
            else if (mode == 2)
                num("music", n);
            else {
                num("mode", mode);
                num("number", n);
            }
            break;
        }
    }
    int off = CondModeOffset(type);
    if (off >= 0) {
        uint8_t mode = EvU8(e, off), flag = EvU8(e, off + 1);
        // Modes 1 and 2 have words. The last case also keeps a flag number left behind without a
        // mode: mode 0 with flag 5 becomes "cond=0:5", and only two zeros print nothing.
        if (mode == 1)
            num("if", flag);
        else if (mode == 2)
            num("unless", flag);
        else if (mode != 0 || flag != 0)
            add("cond=" + std::to_string(mode) + ":" + std::to_string(flag));
    }
    return s;
}

bool IsZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

}  // namespace

bool AssembleMap(std::string_view text, std::vector<uint8_t>* out, std::vector<MapAsmMessage>* errors,
                 std::vector<MapAsmMessage>* warnings, const MapRoutineLoader& loadRoutines,
                 const MapUndyingLoader& loadUndying) {
    Assembler a;
    a.loadRoutines = loadRoutines;
    a.loadUndying = loadUndying;
    a.errors = errors;
    a.warnings = warnings;
    // Success is judged by the errors added from here on, so a caller may pass a list that already
    // holds messages.
    size_t before = errors->size();
    std::vector<Token> tokens;
    for (const TextLine& line : SplitTextLines(text)) {
        std::string err;
        if (!TokenizeTextLine(line.text, kMapSyntax, &tokens, &err)) {
            a.Error(line.number, err);
        } else if (!tokens.empty()) {
            const std::string& first = tokens[0].text;
            // A sign counts as numeric because positions may be negative. A quoted first word is
            // never a position, whatever it holds.
            bool numeric =
                !first.empty() && !tokens[0].quoted &&
                (std::isdigit(static_cast<unsigned char>(first[0])) || first[0] == '-' || first[0] == '+');
            if (numeric)
                a.Event(line.number, tokens);
            else
                a.Directive(line.number, tokens);
        }
    }
    a.WarnAfterLeaving();
    // A count above the signed range wraps when stored: 4294967295 becomes -1. The warning below
    // tests the unwrapped number.
    a.image.eventCount = static_cast<int32_t>(a.haveCount ? a.count : a.events);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&a.image);
    // Comes after the count is stored, so a raw line can override that too. Raw has already
    // checked each range.
    for (const auto& p : a.patches) std::memcpy(bytes + p.offset, p.bytes.data(), p.bytes.size());
    if (a.haveCount && (a.count < 0 || a.count > kMapEventMax))
        a.Warn(0, "count outside 0..2057: the game clamps it");
    // On failure `out` is left as it was.
    if (errors->size() != before) return false;
    out->resize(kMapFileSize);
    int32_t magic = kMapMagic;
    std::memcpy(out->data(), &magic, 4);
    std::memcpy(out->data() + 4, &a.image, kMapImageSize);
    return true;
}

bool DisassembleMap(const uint8_t* data, size_t size, std::string* out, std::string* error,
                    const std::string& script, const MapRoutineNames* names) {
    std::map<int32_t, std::string> nameOf;
    // Turns the names around to look them up by number. emplace keeps the first name met, so a
    // number with two names is printed with just one of them.
    if (names)
        for (const auto& [name, number] : *names) nameOf.emplace(number, name);
    // The Script handler would refuse such a name and the text would not assemble, so routines are
    // printed by number instead.
    if (!script.empty() && !IsSafeRelativeName(script.c_str())) nameOf.clear();
    // The exact size is what makes the fixed-length copies below stay inside `data`.
    if (size != static_cast<size_t>(kMapFileSize)) {
        *error =
            "not a map file: " + std::to_string(size) + " bytes instead of " + std::to_string(kMapFileSize);
        return false;
    }
    int32_t magic;
    std::memcpy(&magic, data, 4);
    if (magic != kMapMagic) {
        *error = "not a map file: wrong magic";
        return false;
    }
    MapImage img;
    std::memcpy(&img, data + 4, kMapImageSize);
    std::string s = "# stage map\n";
    // A name may fill the whole field without a closing zero, so the search is bounded.
    size_t nameLen = strnlen(img.bitmapName, kMapNameSize);
    s += "bitmap " + QuoteText(std::string_view(img.bitmapName, nameLen)) + "\n";
    if (!nameOf.empty()) s += "script " + QuoteText(script) + "\n";
    int shown = std::clamp(img.eventCount, 0, kMapEventMax);
    // Records beyond the stored count can still hold bytes. With a count of 3 and data in the
    // sixth record, six events are printed and a "count 3" line preserves the stored number.
    for (int i = kMapEventMax; i > shown; --i)
        if (!IsZero(img.events[i - 1].bytes, kMapEventSize)) {
            shown = i;
            break;
        }
    if (img.eventCount != shown) s += "count " + std::to_string(img.eventCount) + "\n";
    s += "\n";
    for (int i = 0; i < shown; ++i) {
        const MapEvent* e = &img.events[i];
        std::string line = EventText(e);
        // Re-assemble the line to find the bytes the named fields did not reproduce.
        std::vector<uint8_t> bytes;
        std::vector<MapAsmMessage> errs;
        MapEvent back{};
        // The first event record starts at byte 8 of the assembled file. No loader is passed,
        // which is why EventText writes routine numbers and the name is put in only after the
        // comparison.
        if (AssembleMap(line, &bytes, &errs, nullptr)) std::memcpy(&back, bytes.data() + 8, kMapEventSize);
        for (int b = 0; b < kMapEventSize;) {
            if (back.bytes[b] == e->bytes[b]) {
                ++b;
                continue;
            }
            int run = b;
            while (run < kMapEventSize && back.bytes[run] != e->bytes[run]) ++run;
            // Each run of neighbouring differing bytes becomes one token, with offsets counted
            // from the start of the record: if bytes 5 and 6 differ, the token is "raw=5:" and two
            // bytes in hex.
            line += " raw=" + std::to_string(b) + ":" + TextHexBytes(e->bytes + b, run - b);
            b = run;
        }
        // The name stands for the same number, so the bytes found above still hold.
        const std::string numbered = "place routine=" + std::to_string(EvI32(e, kEvPlaceRoutine)) + " ";
        // The trailing space in the pattern keeps routine 1 from matching the start of
        // "routine=12".
        const size_t at = line.find(numbered);
        if (e->bytes[kEvType] == kMapPlace && at != std::string::npos &&
            nameOf.count(EvI32(e, kEvPlaceRoutine)))
            line.replace(at, numbered.size(), "place " + nameOf[EvI32(e, kEvPlaceRoutine)] + " ");
        s += line + "\n";
    }
    // Whatever else differs (the unused word, bytes after the bitmap name) as image-level overrides.
    std::vector<uint8_t> bytes;
    std::vector<MapAsmMessage> errs;
    // Hands back the names already known without reading the script. It reports no empty routines,
    // so a map that places one can still be disassembled.
    const MapRoutineLoader same = [&](const std::string&, MapRoutineNames* loaded, std::set<int32_t>*,
                                      std::string*) {
        if (names) *loaded = *names;
        return true;
    };
    if (!AssembleMap(s, &bytes, &errs, nullptr, same)) {
        *error = "internal: disassembly does not assemble: " + (errs.empty() ? std::string() : errs[0].text);
        return false;
    }
    // Both pointers skip the magic, which gives the offsets that raw lines count in.
    const uint8_t* want = data + 4;
    const uint8_t* got = bytes.data() + 4;
    std::string raws;
    for (int b = 0; b < kMapImageSize;) {
        if (want[b] == got[b]) {
            ++b;
            continue;
        }
        // A raw line holds at most 64 bytes: a difference of 150 bytes in a row is written as
        // lines of 64, 64 and 22.
        int run = b;
        while (run < kMapImageSize && want[run] != got[run] && run - b < 64) ++run;
        raws += "raw " + std::to_string(b) + " " + TextHexBytes(want + b, run - b) + "\n";
        b = run;
    }
    if (!raws.empty()) s += "\n" + raws;
    *out = std::move(s);
    return true;
}
