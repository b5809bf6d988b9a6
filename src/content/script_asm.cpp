// Assembler, disassembler and linter of the script text form. The operand layouts come from the
// shared opcode table, so the three can never disagree with the game about where a field lives.
// The disassembler writes helpers only where they read back to the same number and ends with
// byte patches for whatever the structured text does not carry, so round trips are exact.
#include "content/script_asm.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "content/byte_order.h"
#include "content/near_name.h"
#include "content/script_format.h"
#include "content/script_operands.h"
#include "content/text_reader.h"

namespace {

// Names declared by the script with their numbers. The three kinds have separate tables, so a
// routine and a frame may share a name; the field being filled decides which table is searched.
// Lookups here are case-sensitive, unlike those of keywords and helpers.
struct Symbols {
    std::map<std::string, int32_t> routines, frames, sounds;
};

std::string Lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// Numbers beyond 2^33 are no operand; they read as unknown values.
bool ParseInt(const std::string& s, int64_t* out) {
    // The limit lies beyond the 32-bit range on purpose: a number such as 5000000000 still parses,
    // and EvalValue can then call it out of range instead of unknown.
    constexpr int64_t kLimit = int64_t{1} << 33;
    return ReadTextInteger(s, -kLimit, kLimit, out);
}
// A number written as a word (a quoted "5" is a string).
bool ParseInt(const TextToken& t, int64_t* out) {
    return !t.quoted && ParseInt(t.text, out);
}

// A name starts with a letter or underscore, so it cannot be taken for a decimal number; dots are
// allowed after the first character.
bool IsIdent(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char ch : s)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.')) return false;
    return true;
}

// Splits "name(a, b)" into name and arguments; a bare token has no arguments.
bool SplitCall(const std::string& s, std::string* name, std::vector<std::string>* args, bool* isCall) {
    // Whitespace inside the parentheses is dropped, so "f(1, 2)" gives "1" and "2".
    size_t open = s.find('(');
    args->clear();
    if (open == std::string::npos) {
        *name = s;
        *isCall = false;
        return true;
    }
    // The string holds at least the '(', so back() is valid; the test also ensures that ')'
    // follows it, which keeps the length below from wrapping. For "f(a,b)" open is 1 and the inner
    // part is 6 - 1 - 2 = 3 characters.
    if (s.back() != ')') return false;
    *name = s.substr(0, open);
    *isCall = true;
    std::string inner = s.substr(open + 1, s.size() - open - 2);
    std::string cur;
    for (char ch : inner) {
        if (ch == ',') {
            args->push_back(cur);
            cur.clear();
        } else if (!std::isspace(static_cast<unsigned char>(ch))) {
            cur += ch;
        }
    }
    // "f()" yields no arguments, but after a comma an empty last piece still counts: "f(1,)"
    // yields "1" and "", and the empty one is refused later as a bad argument.
    if (!cur.empty() || !args->empty()) args->push_back(cur);
    return true;
}

// A signed field: -max..max, negatives stored as bias minus the value.
bool Biased(int64_t v, int32_t max, int32_t bias, int32_t* out) {
    // With a maximum of 4999 and a bias of 5000, 7 stays 7, -3 becomes 5003 and -4999 becomes
    // 9999, so the result still fits a field of 0..9999.
    if (v < -max || v > max) return false;
    *out = static_cast<int32_t>(v < 0 ? bias - v : v);
    return true;
}
// Small signed: -4999..4999, negatives as 5000 minus the value.
bool SmallSigned(int64_t v, int32_t* out) {
    return Biased(v, kSignedMax, kSignedBias, out);
}
// A drawn range read through "5000 or more is negative": both bounds on one side of zero.
bool DrawnRange(int64_t lo, int64_t hi, int32_t* a, int32_t* b, std::string* err) {
    // The caller gets two stored fields, not the signed bounds themselves. Zero may serve as the
    // end of either side, but the two sides are encoded differently, so a range cannot span both.
    if (lo > hi) {
        *err = "random range upper bound below lower bound";
        return false;
    }
    if (lo >= 0) {
        if (hi > kSignedMax) {
            *err = "random range above 4999";
            return false;
        }
        *a = static_cast<int32_t>(lo);
        *b = static_cast<int32_t>(hi);
        return true;
    }
    // Reached when lo is negative. An upper bound of 0 is still accepted here and is stored as
    // 5000, the negative side's own zero.
    if (hi > 0) {
        *err = "random range crosses zero (draw 0..hi or lo..0)";
        return false;
    }
    // Negation turns the order round, so the fields are filled crosswise to keep the first the
    // smaller: -20..-5 is stored as 5005 and 5020. DecodeHelper swaps them back.
    if (lo < -kSignedMax) {
        *err = "random range below -4999";
        return false;
    }
    *a = static_cast<int32_t>(kSignedBias - hi);
    *b = static_cast<int32_t>(kSignedBias - lo);
    return true;
}
// Packs two decimal fields above a helper's base. The range check is what stops one field from
// carrying into the other or into the next helper's band, so most forms in EncodeHelper go through
// here.
bool Pair(int64_t a, int64_t b, int32_t base, int32_t* out, std::string* err) {
    if (a < 0 || a > kFieldMax || b < 0 || b > kFieldMax) {
        *err = "helper fields must be 0..9999";
        return false;
    }
    *out = static_cast<int32_t>(base + a * kFieldStride + b);
    return true;
}

// Must agree with the elements EncodeHelper reads from `args`: EvalValue checks the count against
// this and EncodeHelper indexes without checking. A new form taking other than two arguments needs
// its own case.
int ArgumentCount(HelperForm form) {
    switch (form) {
        case HelperForm::kConst:
            return 0;
        case HelperForm::kLow:
        case HelperForm::kHigh:
        case HelperForm::kAt:
        case HelperForm::kAbs:
            return 1;
        default:
            return 2;
    }
}

// The code of helper `h` with arguments `args` (as many as the form takes).
bool EncodeHelper(const OperandHelper& h, const std::vector<int64_t>& args, int32_t* out, std::string* err) {
    const std::string name = h.name;
    const int32_t base = h.base;
    int32_t a, b;
    // Checks the plain order of two bounds. It runs before a bias is applied, because stored
    // negatives sort the other way round.
    auto ordered = [&] {
        if (args[0] <= args[1]) return true;
        *err = "random range upper bound below lower bound";
        return false;
    };
    // Writes a code that DecodeHelper can turn back into text. The two switches must be changed
    // together, as FormatFieldValue drops to a bare number when they disagree.
    switch (h.form) {
        case HelperForm::kConst:
            return *out = base, true;
        case HelperForm::kLow:
            return Pair(0, args[0], base, out, err);
        case HelperForm::kHigh:
            return Pair(args[0], 0, base, out, err);
        case HelperForm::kPair:
            return Pair(args[0], args[1], base, out, err);
        case HelperForm::kRange:
            return ordered() && Pair(args[0], args[1], base, out, err);
        case HelperForm::kRelRange:
            // The offset moves relative bounds up so that negative ones can be stored in unsigned
            // fields; a bound that stays outside 0..9999 after the shift is refused by Pair.
            return ordered() && Pair(args[0] + kRelRndOffset, args[1] + kRelRndOffset, base, out, err);
        case HelperForm::kSwapped:
            return Pair(args[1], args[0], base, out, err);
        case HelperForm::kDrawn:
            // No Pair is needed here, since DrawnRange already limits both fields to 0..9999.
            if (!DrawnRange(args[0], args[1], &a, &b, err)) return false;
            return *out = base + a * kFieldStride + b, true;
        case HelperForm::kSignedRange:
            if (!ordered()) return false;
            if (!SmallSigned(args[0], &a) || !SmallSigned(args[1], &b))
                return *err = name + "() bounds must be -4999..4999", false;
            return Pair(a, b, base, out, err);
        case HelperForm::kSignedPair:
            if (!SmallSigned(args[0], &a) || !SmallSigned(args[1], &b))
                return *err = name + "() takes -4999..4999", false;
            return Pair(a, b, base, out, err);
        case HelperForm::kAt:
            // The sign picks the field: at(5) is stored with fields 0 and 5, at(-5) with 5 and 0.
            // Decoding subtracts the first from the second.
            if (args[0] < -kFieldMax || args[0] > kFieldMax)
                return *err = name + "() takes -9999..9999", false;
            return Pair(args[0] < 0 ? -args[0] : 0, args[0] < 0 ? 0 : args[0], base, out, err);
        case HelperForm::kAbs:
            // The value takes up the whole band above the base instead of two fields, so it must
            // stay below the distance to the next band.
            if (args[0] < 0 || args[0] >= kBandStep) return *err = name + "() takes 0..99999999", false;
            return *out = static_cast<int32_t>(base + args[0]), true;
        case HelperForm::kFan:
            // The start is capped at 999 rather than 9999, which keeps the code within the smaller
            // band that DecodeHelper relies on when it splits the fields.
            if (args[0] < 0 || args[0] > kFanStartMax || args[1] < 0 || args[1] > kFieldMax)
                return *err = name + "() takes a start 0..999 and a step 0..9999", false;
            return *out = static_cast<int32_t>(base + args[0] * kFieldStride + args[1]), true;
        case HelperForm::kSpin:
            // Turns of 0..359 are stored as they are and negative ones as 360 minus the turn: -1
            // becomes 361 and -9639 becomes 9999, the largest field value.
            if (args[1] < kSpinTurnMin || args[1] > kSpinTurnWrap - 1)
                return *err = name + "() per-frame turn must be -9639..359", false;
            return Pair(args[0], args[1] < 0 ? kSpinTurnWrap - args[1] : args[1], base, out, err);
        case HelperForm::kSpinRange: {
            if (!ordered()) return false;
            // Spin bounds use their own narrower range, bias and stride, so this form is packed
            // directly instead of through Pair and read back by SplitSpinOperand.
            if (!Biased(args[0], kSpinMax, kSpinBias, &a) || !Biased(args[1], kSpinMax, kSpinBias, &b))
                return *err = name + "() takes -499..499", false;
            return *out = base + a * kSpinStride + b, true;
        }
    }
    return false;
}

// The helper text of `value` read by row `h`; it may not read back to the same number.
std::string DecodeHelper(const OperandHelper& h, int32_t value) {
    const std::string name = h.name;
    const OperandFields f = SplitOperand(value, h.base == 0 ? 1 : h.base);
    const int32_t r = h.base == 0 ? value : value % h.base;
    auto call = [&](int64_t x) { return name + "(" + std::to_string(x) + ")"; };
    auto call2 = [&](int64_t x, int64_t y) {
        return name + "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    };
    switch (h.form) {
        case HelperForm::kConst:
            return name;
        case HelperForm::kLow:
        case HelperForm::kAbs:
            return call(r);
        case HelperForm::kHigh:
            return call(f.a);
        case HelperForm::kPair:
        case HelperForm::kRange:
        case HelperForm::kFan:  // below twice its base, so the fields are those of its own band
            return call2(f.a, f.b);
        case HelperForm::kRelRange:
            return call2(f.a - kRelRndOffset, f.b - kRelRndOffset);
        case HelperForm::kSwapped:
            return call2(f.b, f.a);
        case HelperForm::kDrawn: {
            // Ranges read back only when they sit on one side of zero.
            const int32_t lo = FromSigned(f.a), hi = FromSigned(f.b);
            // A negative range was stored with its bounds crossed over, so fields 5005 and 5020
            // print as -20 and -5. A mixed pair prints in field order, which the encoder then
            // refuses, and the value ends up as a plain number.
            return f.a >= kSignedBias && f.b >= kSignedBias ? call2(hi, lo) : call2(lo, hi);
        }
        case HelperForm::kSignedRange:
        case HelperForm::kSignedPair:
            return call2(FromSigned(f.a), FromSigned(f.b));
        case HelperForm::kAt:
            return call(f.b - f.a);
        case HelperForm::kSpin:
            // The inverse of the wrap in EncodeHelper: 359 stays 359 and 361 gives 360 - 361 = -1.
            return call2(f.a, f.b < kSpinTurnWrap ? f.b : kSpinTurnWrap - f.b);
        case HelperForm::kSpinRange: {
            const OperandFields s = SplitSpinOperand(value, h.base);
            return call2(s.a, s.b);
        }
    }
    return "";
}

// Evaluates one operand value text for `field`.
bool EvalValue(const FieldDesc& field, const std::string& text, const Symbols& syms, int32_t* out,
               std::string* err) {
    // The forms are tried in a fixed order: a number, then a declared name if the field refers to
    // a routine, frame or sound, then a helper. A declared name therefore hides a helper without
    // arguments that is spelt the same.
    int64_t n;
    if (ParseInt(text, &n)) {
        // Signed and unsigned spellings are both accepted and end in the same 32 bits: 4294967295
        // is stored as -1.
        if (n < INT32_MIN || n > UINT32_MAX) {
            *err = "number out of range: " + text;
            return false;
        }
        *out = static_cast<int32_t>(static_cast<uint32_t>(n));
        return true;
    }
    std::string name;
    std::vector<std::string> argText;
    bool isCall;
    // `name`, `argText` and `isCall` are used below only after this succeeds; on failure not all
    // of them are set.
    if (!SplitCall(text, &name, &argText, &isCall)) {
        *err = "bad value: " + text;
        return false;
    }
    std::vector<int64_t> args;
    for (const std::string& a : argText) {
        int64_t v;
        if (!ParseInt(a, &v)) {
            *err = "bad helper argument: " + a;
            return false;
        }
        args.push_back(v);
    }
    // Parentheses mark a helper call, so "x(1)" is never looked up among the declared names.
    if (!isCall) {
        const std::map<std::string, int32_t>* table = nullptr;
        if (field.code == FieldCode::kRoutine) table = &syms.routines;
        if (field.code == FieldCode::kFrame) table = &syms.frames;
        if (field.code == FieldCode::kSound) table = &syms.sounds;
        if (table) {
            auto it = table->find(name);
            if (it != table->end()) {
                *out = it->second;
                return true;
            }
        }
    }
    // Helper names ignore case. They are looked up per field code, so the same word may mean
    // different numbers in different fields.
    const std::string h = Lower(name);
    if (const OperandHelper* row = FindOperandHelper(field.code, h)) {
        const size_t k = static_cast<size_t>(ArgumentCount(row->form));
        // A constant helper must be written bare; "name()" has zero arguments as well, hence the
        // separate test of isCall.
        if (args.size() != k || (k == 0 && isCall))
            return *err = h + " takes " + std::to_string(k) + " argument" + (k == 1 ? "" : "s"), false;
        return EncodeHelper(*row, args, out, err);
    }
    // Collected just for the suggestion in the error: the declared names that would have been
    // valid here, then the helpers of this field.
    std::vector<std::string> known;
    if (!isCall) {
        const std::map<std::string, int32_t>* table = field.code == FieldCode::kRoutine ? &syms.routines
                                                      : field.code == FieldCode::kFrame ? &syms.frames
                                                      : field.code == FieldCode::kSound ? &syms.sounds
                                                                                        : nullptr;
        if (table)
            for (const auto& [known_name, number] : *table) known.push_back(known_name);
    }
    for (const OperandHelper* row = OperandHelpersBegin(); row != OperandHelpersEnd(); ++row)
        if (row->code == field.code) known.emplace_back(row->name);
    if (!isCall && (field.code == FieldCode::kRoutine || field.code == FieldCode::kFrame ||
                    field.code == FieldCode::kSound))
        *err = "unknown name '" + text + "'" + DidYouMean(name, known);
    else
        *err = "unknown value '" + text + "' for " + field.name + DidYouMean(name, known);
    return false;
}

// Writes the low bytes of `v` in little-endian order, whatever the host's order. The value is cut
// to the field's size without notice, so FitsType has to be asked first. Array elements lie side
// by side from the field's offset: element 2 of a 16-bit field is 4 bytes in.
void Store(uint8_t* rec, const FieldDesc& f, int index, int32_t v) {
    int size = FieldSize(f.type);
    uint8_t* p = rec + f.offset + index * size;
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// The counterpart of Store. Signed types are sign-extended, so a byte of 255 written to a signed
// 8-bit field comes back as -1, while an unsigned field returns 255.
int32_t Fetch(const uint8_t* rec, const FieldDesc& f, int index) {
    int size = FieldSize(f.type);
    const uint8_t* p = rec + f.offset + index * size;
    switch (f.type) {
        case FieldType::kI8:
            return static_cast<int8_t>(p[0]);
        case FieldType::kU8:
            return p[0];
        case FieldType::kI16:
            return static_cast<int16_t>(GetLe16(p));
        case FieldType::kI32:
            return static_cast<int32_t>(GetLe32(p));
    }
    return 0;
}

// Narrow fields accept both the signed and the unsigned spelling of a bit pattern: -1 and 255
// store the same byte, and 256 is refused. Signed and unsigned 8-bit fields share the range for
// that reason.
bool FitsType(FieldType t, int32_t v) {
    switch (t) {
        case FieldType::kI8:
            return v >= -128 && v <= 255;
        case FieldType::kU8:
            return v >= -128 && v <= 255;
        case FieldType::kI16:
            return v >= -32768 && v <= 65535;
        case FieldType::kI32:
            return true;
    }
    return true;
}

// A tokenised source line; lines without tokens are not kept, so tokens[0] exists for the
// statement handlers.
struct Line {
    int number;
    std::vector<TextToken> tokens;
};

// '#' and ';' start comments; "f(a, b)" is one word.
constexpr TextSyntax kScriptSyntax{"#;", true, true};

}  // namespace

// A light scan that works on scripts that do not assemble: lines that fail to tokenise or are not
// a complete `routine N NAME` are passed over silently. When a name appears twice the first number
// is kept, whereas full assembly reports two different numbers as an error.
std::map<std::string, int32_t> ScriptRoutineNames(const std::string& text) {
    std::map<std::string, int32_t> names;
    std::vector<TextToken> t;
    for (const TextLine& line : SplitTextLines(text)) {
        std::string err;
        int64_t n;
        if (TokenizeTextLine(line.text, kScriptSyntax, &t, &err) && t.size() == 3 && !t[0].quoted &&
            Lower(t[0].text) == "routine" && ParseInt(t[1], &n) && n >= 0 && n < kRoutineCount &&
            !t[2].quoted && IsIdent(t[2].text))
            names.emplace(t[2].text, static_cast<int32_t>(n));
    }
    return names;
}

// Declared ahead because the two queries below need it, while its definition needs the
// ScriptAssembler that follows them.
static ScriptAsmResult Assemble(const std::string& text, const std::string& fileName,
                                const FrameTableLoader& loadFrames, bool skipFrameTables);

// A script with errors gives an empty set, the same answer as one whose routines all hold
// commands; callers that need to tell them apart must assemble it themselves.
std::set<int32_t> ScriptEmptyRoutines(const std::string& text) {
    std::set<int32_t> empty;
    // Which routines hold commands does not depend on the frames, so their tables are not needed.
    const ScriptAsmResult r = Assemble(text, "", {}, true);
    if (!r.errors.empty() || r.file.size() != static_cast<size_t>(kScriptFileSize)) return empty;
    auto img = std::make_unique<ScriptImage>();
    // The four bytes skipped are the magic that precedes the image in the file.
    std::memcpy(static_cast<void*>(img.get()), r.file.data() + 4, sizeof(ScriptImage));
    // A routine reaches from its own start to the start of the next one, and index kRoutineCount
    // gives the end of the last. Routine 0 is left out, in line with LintScript, which does not
    // treat a reference to 0 as naming a routine.
    for (int32_t k = 1; k < kRoutineCount; ++k)
        if (RoutineStart(img.get(), k + 1) <= RoutineStart(img.get(), k)) empty.insert(k);
    return empty;
}

// Assembles without frame tables in the same way as ScriptEmptyRoutines and leaves the analysis to
// UndyingRoutines. A script with errors yields an empty set.
std::set<int32_t> ScriptUndyingRoutines(const std::string& text) {
    const ScriptAsmResult r = Assemble(text, "", {}, true);
    if (!r.errors.empty() || r.file.size() != static_cast<size_t>(kScriptFileSize)) return {};
    auto img = std::make_unique<ScriptImage>();
    std::memcpy(static_cast<void*>(img.get()), r.file.data() + 4, sizeof(ScriptImage));
    return UndyingRoutines(*img);
}

namespace {

// One pass over the lines: the statements by keyword, anything else a command.
struct ScriptAssembler {
    // Assemble owns what these pointers refer to and sets them before the first line is handled;
    // the struct must not outlive that call.
    ScriptAsmResult* res = nullptr;
    const std::string* fileName = nullptr;
    ScriptImage* image = nullptr;
    Symbols syms;
    // The command index at which each routine was declared, or -1. Undeclared routines are filled
    // in after the last line, when their neighbours are known.
    std::vector<int32_t> declared = std::vector<int32_t>(kRoutineCount, -1);
    // -1 until an `end` line is met; without one the routines end after the last command.
    int32_t endIndex = -1;
    // The index the next command will take. It never goes down, so a finished command record is
    // not written a second time.
    int32_t cur = 0;
    // A negative count means that none was given, and the highest sound number plus one is used
    // instead.
    int64_t soundCount = -1;
    int32_t maxSound = -1;
    // Raw bytes for the image, kept until the rest is written. The offset counts from the start of
    // the image, so the file's magic is not included.
    struct Patch {
        int line;
        int64_t offset;
        std::vector<uint8_t> bytes;
    };
    std::vector<Patch> patches;
    const FrameTableLoader* loadFrames = nullptr;
    bool skipFrameTables = false;
    FrameTable table;
    std::string tableName;
    // 0 while no `frames` line has been accepted. It is set before the table is loaded, so later
    // frame lines can tell a missing line from a table that could not be read.
    int tableLine = 0;
    bool tableRead = false;  // a table that failed is reported once, not at every frame from it

    // Errors are gathered and assembly goes on, so one run reports as much as possible; a single
    // entry is enough to keep the file from being produced.
    void Fail(int line, const std::string& msg) { res->errors.push_back(TextErrorAt(*fileName, line, msg)); }

    // Names first, so that they may be used before they are declared: `routine N NAME`,
    // `frame N NAME X Y W H`, `sound N NAME "FILE"`.
    void DeclareName(const Line& l) {
        // Runs over all lines before the statements do. A malformed line is left alone here,
        // because the second pass reports it with the proper message; reporting it here too would
        // give the error twice.
        const std::vector<TextToken>& t = l.tokens;
        const std::string kw = t[0].quoted ? "" : Lower(t[0].text);
        int64_t n, number;
        if ((kw != "routine" && kw != "frame" && kw != "sound") || t.size() < 3 || !ParseInt(t[1], &n) ||
            t[2].quoted || !IsIdent(t[2].text))
            return;
        // A third word that reads as a number is the X coordinate and no name. In `frame N SPRITE`
        // the third word is the sprite, so a sprite name that is a valid identifier also becomes
        // the frame's name.
        if (kw == "frame" && ParseInt(t[2], &number)) return;
        std::map<std::string, int32_t>& table = kw == "routine" ? syms.routines
                                                : kw == "frame" ? syms.frames
                                                                : syms.sounds;
        const std::string& name = t[2].text;
        // Repeating a name with the same number is accepted here; a different number would make
        // references ambiguous.
        if (table.count(name) && table[name] != static_cast<int32_t>(n))
            return Fail(l.number, "name '" + name + "' declared twice");
        table[name] = static_cast<int32_t>(n);
    }

    void Sheet(const Line& l) {
        const std::vector<TextToken>& t = l.tokens;
        if (t.size() != 2 || !t[1].quoted) return Fail(l.number, "sheet takes one quoted file name");
        const std::string& name = t[1].text;
        // A name of exactly 250 bytes is allowed, the same bound DisassembleScript uses when it
        // decides whether to write a sheet line.
        if (name.size() > kSheetNameMax) return Fail(l.number, "sheet name longer than 250 characters");
        std::memcpy(image->sheetName, name.data(), name.size());
        // Source lines are recorded as statements succeed, so that LintScript can later point at
        // them; 0 stays for whatever had no line.
        res->sheetLine = l.number;
    }

    void Sound(const Line& l) {
        const std::vector<TextToken>& t = l.tokens;
        // The file name is the last word: index 3 when the optional name is there, otherwise 2.
        // The token count is tested before t[q] is read.
        const size_t q = t.size() == 4 ? 3 : 2;
        int64_t n;
        if ((t.size() != 3 && t.size() != 4) || !ParseInt(t[1], &n) || !t[q].quoted)
            return Fail(l.number, "sound takes a number, an optional name and a quoted file name");
        if (n < 0 || n >= kSoundNameCount) return Fail(l.number, "sound number outside 0..255");
        const std::string& name = t[q].text;
        // One byte stricter than the sheet name. DisassembleScript applies the same limit, so the
        // sound lines it writes are accepted here.
        if (name.size() >= kSheetNameMax)
            return Fail(l.number, "sound file name must be shorter than 250 characters");
        // Cleared first, so that a second line for the same number with a shorter file name leaves
        // no tail of the longer one.
        std::memset(image->sounds[n].name, 0, sizeof image->sounds[n].name);
        std::memcpy(image->sounds[n].name, name.data(), name.size());
        if (n > maxSound) maxSound = static_cast<int32_t>(n);
        res->soundLine[n] = l.number;
    }

    void SoundCount(const Line& l) {
        const std::vector<TextToken>& t = l.tokens;
        int64_t n;
        // The count is not held to 0..256 here; LintScript reports one that is too large, and an
        // existing file with an odd count can still go through text.
        if (t.size() != 2 || !ParseInt(t[1], &n) || n < INT32_MIN || n > INT32_MAX)
            return Fail(l.number, "soundcount takes a number");
        soundCount = n;
        res->soundCountLine = l.number;
    }

    // `frames "FILE"`: the frame table that later `frame N [NAME] SPRITE` lines take rectangles from.
    void Frames(const Line& l) {
        const std::vector<TextToken>& t = l.tokens;
        // The form of the line is checked even when tables are skipped, so a malformed `frames`
        // line is an error in both modes.
        if (t.size() != 2 || !t[1].quoted || !IsInsideFolder(t[1].text))
            return Fail(l.number, "frames takes one quoted file name, a relative path without '..'");
        if (skipFrameTables) return;
        if (tableLine) return Fail(l.number, "a second frames line: a script draws from one sheet");
        std::vector<std::string> why;
        tableName = t[1].text;
        tableLine = l.number;
        // The loader may be an empty function, which counts as a table that cannot be read. The
        // generic message is added just when the loader gave no reason of its own. Messages are
        // passed on even if it reports success, and they then stop the assembly like other errors.
        tableRead = *loadFrames && (*loadFrames)(tableName, &table, &why);
        if (!tableRead && why.empty()) Fail(l.number, "cannot read the frame table \"" + tableName + "\"");
        res->errors.insert(res->errors.end(), why.begin(), why.end());
    }

    // `frame N [NAME] SPRITE`: a frame by its sprite's name in the frame table.
    void FrameByName(const Line& l) {
        const std::vector<TextToken>& t = l.tokens;
        int64_t n;
        // The number is checked before the skip, so the frame-less mode still catches a bad one.
        // The sprite is the last word whether or not a name stands before it.
        if (!ParseInt(t[1], &n) || n < 0 || n >= kFrameCount)
            return Fail(l.number, "frame number outside 0..999");
        if (skipFrameTables) return;
        const std::string& sprite = t.back().text;
        if (!tableLine)
            return Fail(l.number, "frame " + std::to_string(n) + " takes '" + sprite +
                                      "' from a frame table, but no frames line comes before it");
        // The failed table has been reported at its own line; saying so again for each frame that
        // wants a sprite would bury that message.
        if (!tableRead) return;
        const auto found = table.index.find(sprite);
        if (found == table.index.end()) {
            // Built just for the suggestion, from the sprite names in the table.
            std::vector<std::string> known;
            for (const auto& [name, rect] : table.frames) known.push_back(name);
            return Fail(l.number, "'" + sprite + "' is not in the frame table \"" + tableName + "\"" +
                                      DidYouMean(sprite, known));
        }
        const FrameRect& r = table.frames[found->second].second;
        SetFrame(l.number, n, {r.x, r.y, r.width, r.height});
    }

    // `frame N [NAME] X Y W H`: one rectangle of the sheet. Frames from elsewhere (a frame table)
    // go through SetFrame too, so that the linter finds their lines.
    void Frame(const Line& l) {
        const std::vector<TextToken>& t = l.tokens;
        // The word count tells the forms apart: 3 or 4 words name a sprite, 6 or 7 give a
        // rectangle, the larger count of each pair having the optional frame name. Five words fit
        // neither and are refused below.
        if (t.size() == 3 || t.size() == 4) return FrameByName(l);
        const size_t first = t.size() == 7 ? 3 : 2;
        int64_t n, v[4];
        // `ok` guards both the loop and the use of n: once one word fails to parse, nothing
        // further is read and n is not touched.
        bool ok = (t.size() == 6 || t.size() == 7) && ParseInt(t[1], &n);
        for (int i = 0; ok && i < 4; ++i)
            ok = ParseInt(t[first + i], &v[i]) && v[i] >= INT32_MIN && v[i] <= INT32_MAX;
        if (!ok) return Fail(l.number, "frame takes a number, an optional name and x y width height");
        SetFrame(l.number, n, v);
    }
    // Both frame forms end here, so the bounds check, the narrowing to 32 bits and the line record
    // are in one place. Callers must pass coordinates that fit an int32_t.
    void SetFrame(int line, int64_t n, const int64_t (&rect)[4]) {
        if (n < 0 || n >= kFrameCount) return Fail(line, "frame number outside 0..999");
        image->frames[n].srcX = static_cast<int32_t>(rect[0]);
        image->frames[n].srcY = static_cast<int32_t>(rect[1]);
        image->frames[n].width = static_cast<int32_t>(rect[2]);
        image->frames[n].height = static_cast<int32_t>(rect[3]);
        res->frameLine[n] = line;
    }

    // The routine begins at the next command to be written. Its name was already taken by
    // DeclareName. Numbers may come in an order that makes the starts run backwards; that is left
    // for LintScript to report.
    void Routine(const Line& l) {
        const std::vector<TextToken>& t = l.tokens;
        int64_t n;
        if (t.size() < 2 || t.size() > 3 || !ParseInt(t[1], &n))
            return Fail(l.number, "routine takes a number and an optional name");
        if (n < 0 || n >= kRoutineCount) return Fail(l.number, "routine number outside 0..255");
        if (declared[n] >= 0) return Fail(l.number, "routine " + std::to_string(n) + " declared twice");
        declared[n] = cur;
        res->routineLine[n] = l.number;
    }

    // Marks where the last routine stops. Commands may still follow: they are stored in the image
    // but lie outside all routines, which is how a disassembly keeps leftovers after the end.
    void End(const Line& l) {
        if (l.tokens.size() != 1) return Fail(l.number, "end takes nothing");
        endIndex = cur;
    }

    // Moves forward and leaves the skipped commands zero. Going back is refused, since it would
    // write over finished commands. 4001 is accepted although the last index is 4000, so that
    // `end` or a routine start can stand just behind a full table.
    void At(const Line& l) {
        const std::vector<TextToken>& t = l.tokens;
        int64_t n;
        if (t.size() != 2 || !ParseInt(t[1], &n) || n < cur || n > kCommandCount)
            return Fail(l.number, "at takes a command index not below the current one and at most 4001");
        cur = static_cast<int32_t>(n);
    }

    void PatchBytes(const Line& l) {
        const std::vector<TextToken>& t = l.tokens;
        Patch p{l.number, 0, {}};
        const bool ok = t.size() == 3 && ParseInt(t[1], &p.offset) && ReadTextHexBytes(t[2], &p.bytes);
        // The offset comes out of ParseInt and so stays within 2^33, which means that the sum
        // cannot overflow. This check is what allows Assemble to copy the bytes without testing
        // again.
        if (!ok || p.offset < 0 || p.offset + static_cast<int64_t>(p.bytes.size()) > kScriptImageSize)
            return Fail(l.number, "patch takes an image offset and hex bytes inside the image");
        patches.push_back(std::move(p));
    }

    void Command(const Line& l) {
        const std::vector<TextToken>& t = l.tokens;
        if (cur >= kCommandCount) return Fail(l.number, "more than 4001 commands");
        uint8_t* rec = image->commands[cur].bytes;
        const OpcodeDesc* desc = nullptr;
        size_t firstField = 1;
        int64_t n;
        // `op N` writes an opcode by number, also one the table does not know; such a command has
        // no field descriptions and therefore takes no operands.
        if (!t[0].quoted && Lower(t[0].text) == "op") {
            if (t.size() < 2 || !ParseInt(t[1], &n) || n < INT32_MIN || n > INT32_MAX)
                return Fail(l.number, "op takes an opcode number");
            desc = FindOpcode(static_cast<int32_t>(n));
            firstField = 2;
        } else {
            if (!t[0].quoted) desc = FindOpcodeByName(t[0].text.data(), static_cast<int>(t[0].text.size()));
            if (desc == nullptr) {
                // Gathers the names the table gives for opcodes below kOpLimit, for the
                // suggestion.
                std::vector<std::string> known;
                for (int32_t op = 0; op < kOpLimit; ++op)
                    if (const char* name = OpcodeName(op)) known.emplace_back(name);
                return Fail(l.number, "unknown command '" + TextTokenShown(t[0]) + "'" +
                                          (t[0].quoted ? "" : DidYouMean(t[0].text, known)));
            }
            n = desc->opcode;
        }
        const int32_t op = static_cast<int32_t>(n);
        // The opcode fills the first four bytes; the operands are stored at the offsets from the
        // table. Operands that are not written stay zero from the cleared image.
        std::memcpy(rec, &op, 4);
        // A bad operand is reported on its own and the command still takes its slot, so the
        // indexes and source lines of later commands do not shift.
        for (size_t i = firstField; i < t.size(); ++i) Operand(l.number, desc, t[i], rec);
        res->commandLine[cur] = l.number;
        ++cur;
    }

    void Operand(int line, const OpcodeDesc* desc, const TextToken& tok, uint8_t* rec) {
        // The first '=' separates the name from the value. A quoted word is never an operand, even
        // if it contains one.
        const size_t eq = tok.quoted ? std::string::npos : tok.text.find('=');
        if (eq == std::string::npos || desc == nullptr)
            return Fail(line, desc ? "operand '" + TextTokenShown(tok) + "' needs name=value"
                                   : "this opcode has no operands");
        // Operand names ignore case, as the written one is lowered before it is compared with the
        // table.
        const std::string fname = Lower(tok.text.substr(0, eq));
        const FieldDesc* f = nullptr;
        for (int k = 0; k < desc->fieldCount; ++k)
            if (fname == desc->fields[k].name) f = &desc->fields[k];
        if (f == nullptr) {
            std::vector<std::string> known;
            for (int k = 0; k < desc->fieldCount; ++k) known.emplace_back(desc->fields[k].name);
            return Fail(
                line, std::string(desc->name) + " has no operand '" + fname + "'" + DidYouMean(fname, known));
        }
        std::vector<std::string> parts;
        const std::string value = tok.text.substr(eq + 1);
        // Only a field with several elements is split at commas, and only at those outside
        // parentheses: "f(1,2),5" gives "f(1,2)" and "5". A single field passes its text on whole,
        // so commas inside a helper call survive.
        if (f->count > 1) {
            std::string part;
            int depth = 0;
            for (char ch : value) {
                if (ch == '(') ++depth;
                if (ch == ')') --depth;
                if (ch == ',' && depth == 0) {
                    parts.push_back(part);
                    part.clear();
                } else {
                    part += ch;
                }
            }
            parts.push_back(part);
        } else {
            parts.push_back(value);
        }
        // Fewer values than elements are fine; the rest keep their zeros. DisassembleScript
        // depends on this when it drops trailing zeros.
        if (parts.size() > f->count)
            return Fail(line,
                        std::string(f->name) + " takes at most " + std::to_string(f->count) + " values");
        // A value that fails is skipped rather than ending the loop, so all bad elements of a list
        // are reported together.
        for (size_t k = 0; k < parts.size(); ++k) {
            int32_t v;
            std::string err;
            if (!EvalValue(*f, parts[k], syms, &v, &err)) {
                Fail(line, err);
                continue;
            }
            // Store would silently drop the high bytes, so the size is checked before it is
            // called.
            if (!FitsType(f->type, v)) {
                Fail(line, "value " + parts[k] + " does not fit " + f->name);
                continue;
            }
            Store(rec, *f, static_cast<int>(k), v);
            // Leaving count out is the ordinary way to fire one; writing 0 looks like "none".
            if (desc->opcode == kOpLaunch && std::string_view(f->name) == "count" && v == 0)
                res->warnings.push_back(TextErrorAt(*fileName, line,
                                                    "warning: Launch count=0 launches one child "
                                                    "(leave count out, or write count=1)"));
        }
    }
};

// The statements; a line whose first word is none of these is a command.
using ScriptStatement = void (ScriptAssembler::*)(const Line&);
// Searched before the opcode names, so a statement keyword would hide a command spelt the same. A
// new statement needs a handler taking a Line and a row here; anything not listed reaches Command
// and is reported there if unknown.
constexpr TextKeyword<ScriptStatement> kScriptStatements[] = {
    {"sheet", &ScriptAssembler::Sheet},
    {"sound", &ScriptAssembler::Sound},
    {"soundcount", &ScriptAssembler::SoundCount},
    {"frame", &ScriptAssembler::Frame},
    {"frames", &ScriptAssembler::Frames},
    {"routine", &ScriptAssembler::Routine},
    {"end", &ScriptAssembler::End},
    {"at", &ScriptAssembler::At},
    {"patch", &ScriptAssembler::PatchBytes},
};

}  // namespace

// The full form, which loads frame tables; the queries on routines above use the same code without
// them.
ScriptAsmResult AssembleScript(const std::string& text, const std::string& fileName,
                               const FrameTableLoader& loadFrames) {
    return Assemble(text, fileName, loadFrames, false);
}

// Works in stages whose order matters: tokenise, collect names, run the statements, fill in
// routine starts and sound count, settle the sheet name, apply patches, and build the file if no
// error was recorded.
static ScriptAsmResult Assemble(const std::string& text, const std::string& fileName,
                                const FrameTableLoader& loadFrames, bool skipFrameTables) {
    ScriptAsmResult res;
    auto image = std::make_unique<ScriptImage>();
    // Zero is the meaning of everything a script leaves out, and it makes the result depend on the
    // text alone, with no stray memory in unused bytes.
    std::memset(static_cast<void*>(image.get()), 0, sizeof(ScriptImage));
    // One entry per command, frame, sound and routine, with 0 for "no source line".
    res.commandLine.assign(kCommandCount, 0);
    res.frameLine.assign(kFrameCount, 0);
    res.soundLine.assign(kSoundNameCount, 0);
    res.routineLine.assign(kRoutineCount, 0);
    ScriptAssembler a;
    a.res = &res;
    a.fileName = &fileName;
    a.image = image.get();
    a.loadFrames = &loadFrames;
    a.skipFrameTables = skipFrameTables;

    // The lines are tokenised once and kept for both passes. One that does not tokenise is
    // reported here and takes part in neither.
    std::vector<Line> lines;
    for (const TextLine& line : SplitTextLines(text)) {
        Line l{line.number, {}};
        std::string err;
        if (!TokenizeTextLine(line.text, kScriptSyntax, &l.tokens, &err))
            a.Fail(line.number, err);
        else if (!l.tokens.empty())
            lines.push_back(std::move(l));
    }
    // Names are collected first, since a command may refer to a routine, frame or sound declared
    // further down.
    for (const Line& l : lines) a.DeclareName(l);
    for (const Line& l : lines) {
        const auto* statement = FindTextKeyword(kScriptStatements, l.tokens[0], true);
        if (statement)
            (a.*statement->handler)(l);
        else
            a.Command(l);
    }

    // Runs backwards so that an undeclared routine takes the start of the next declared one and is
    // therefore empty. With routine 3 at 10, routine 5 at 20 and the end at 30, routines 6 and up
    // start at 30, 5 and 4 at 20, and 3 and below at 10, so routine 3 holds 10 commands and
    // routine 4 none.
    int32_t next = a.endIndex >= 0 ? a.endIndex : a.cur;
    image->routineEnd = next;
    for (int k = kRoutineCount - 1; k >= 0; --k) {
        if (a.declared[k] >= 0) next = a.declared[k];
        image->routines[k].firstCommand = next;
    }
    // With sounds 1 and 7 and no count given, the count becomes 8; a script without sounds gets -1
    // + 1 = 0.
    if (a.soundCount < 0) a.soundCount = a.maxSound + 1;
    image->soundCount = static_cast<int32_t>(a.soundCount);

    // The table knows its sheet: a script without a sheet line takes it, one naming another is wrong.
    const size_t sheetLen = strnlen(image->sheetName, kSheetNameMax);
    // A table whose sheet name is too long for the field fails this test and lands in the mismatch
    // error below instead of being cut. The script's own sheet name is compared exactly, including
    // case.
    if (a.tableRead && sheetLen == 0 && a.table.sheet.size() <= static_cast<size_t>(kSheetNameMax))
        std::memcpy(image->sheetName, a.table.sheet.data(), a.table.sheet.size());
    else if (a.tableRead && std::string(image->sheetName, sheetLen) != a.table.sheet)
        a.Fail(a.tableLine, "the frame table \"" + a.tableName + "\" is for the sheet \"" + a.table.sheet +
                                "\", but the script draws from \"" + std::string(image->sheetName, sheetLen) +
                                "\"");

    // Patches go in last and on raw bytes, so they win over the statements wherever they stand in
    // the text. Where two overlap, the later line wins.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(image.get());
    for (const auto& p : a.patches) std::memcpy(bytes + p.offset, p.bytes.data(), p.bytes.size());

    // Turned round from name to number into number to name, the form ScriptNamesTable writes.
    for (const auto& [name, number] : a.syms.routines) res.routineNames[number] = name;
    // An empty file is therefore the sign of failure. Warnings do not prevent it from being built.
    if (res.errors.empty()) {
        res.file.resize(kScriptFileSize);
        std::memcpy(res.file.data(), &kScriptMagic, 4);
        std::memcpy(res.file.data() + 4, bytes, kScriptImageSize);
    }
    return res;
}

std::string FormatFieldValue(const FieldDesc& field, int32_t value) {
    // Zero stays a number: the launch direction's `parent` row (base 0) would read it back too.
    if (value == 0) return "0";
    // Only a helper that reads back to the very same number is written (ahead and behind share
    // their band, so each row that holds the value is tried).
    Symbols none;
    // The rows are tried in table order and the first one that reads back exactly is taken.
    // Evaluating with no declared names makes the check depend on helpers alone; if no row passes,
    // the plain number is written, which always reads back.
    for (const OperandHelper* h = OperandHelpersBegin(); h != OperandHelpersEnd(); ++h) {
        if (h->code != field.code || value < h->base || value > h->last) continue;
        const std::string text = DecodeHelper(*h, value);
        int32_t back;
        std::string err;
        if (EvalValue(field, text, none, &back, &err) && back == value) return text;
    }
    return std::to_string(value);
}

bool DisassembleScript(const std::vector<uint8_t>& file, std::string* text, std::string* error) {
    // The length is checked for the magic first and in full afterwards, so a foreign file is
    // called that rather than a script of the wrong size.
    if (file.size() < 4) return *error = "file shorter than its magic", false;
    int32_t magic;
    std::memcpy(&magic, file.data(), 4);
    if (magic != kScriptMagic) return *error = "not a script file (wrong magic)", false;
    if (file.size() != static_cast<size_t>(kScriptFileSize))
        return *error = "script file is " + std::to_string(file.size()) + " bytes, not " +
                        std::to_string(kScriptFileSize),
               false;
    auto image = std::make_unique<ScriptImage>();
    // Copied into a real ScriptImage, which gives the struct its alignment; the original bytes in
    // `file` are still needed for the comparison at the end.
    std::memcpy(static_cast<void*>(image.get()), file.data() + 4, kScriptImageSize);
    const ScriptImage& img = *image;

    // A name with a line break cannot be written on one line; the byte patches carry it instead.
    auto oneLine = [](const char* s, size_t n) {
        return std::memchr(s, '\n', n) == nullptr && std::memchr(s, '\r', n) == nullptr;
    };
    std::string out = "# script image\n";
    // Measuring one byte past the limit tells a name of 250 bytes from a longer one. Names that do
    // not qualify are left out here and carried by the patches.
    size_t sheetLen = strnlen(img.sheetName, kSheetNameMax + 1);
    if (sheetLen > 0 && sheetLen <= static_cast<size_t>(kSheetNameMax) && oneLine(img.sheetName, sheetLen))
        out += "sheet " + QuoteText(std::string_view(img.sheetName, sheetLen)) + "\n";
    // Written even where the assembler would work out the same count, because the count in a file
    // need not match its highest named sound.
    out += "soundcount " + std::to_string(img.soundCount) + "\n";
    for (int n = 0; n < kSoundNameCount; ++n) {
        size_t len = strnlen(img.sounds[n].name, sizeof img.sounds[n].name);
        if (len > 0 && len < static_cast<size_t>(kSheetNameMax) && oneLine(img.sounds[n].name, len))
            out += "sound " + std::to_string(n) + " " + QuoteText(std::string_view(img.sounds[n].name, len)) +
                   "\n";
    }
    for (int i = 0; i < kFrameCount; ++i) {
        const SpriteFrame& f = img.frames[i];
        // All-zero frames are left out, as the assembler starts from zeros. A frame with just one
        // non-zero field is written in full.
        if (f.srcX || f.srcY || f.width || f.height)
            out += "frame " + std::to_string(i) + " " + std::to_string(f.srcX) + " " +
                   std::to_string(f.srcY) + " " + std::to_string(f.width) + " " + std::to_string(f.height) +
                   "\n";
    }

    // Which command indexes lie inside a routine, and where routines start.
    std::vector<int32_t> start(kRoutineCount + 1);
    // One entry more than there are routines: the last is the end of routine 255, so start[k + 1]
    // is valid for each routine.
    for (int k = 0; k <= kRoutineCount; ++k) start[k] = RoutineStart(&img, k);
    int32_t last = -1;
    static const uint8_t zero[kCommandSize] = {};
    // Finds the last command with a non-zero byte; -1 when the table is blank.
    for (int i = 0; i < kCommandCount; ++i)
        if (std::memcmp(img.commands[i].bytes, zero, kCommandSize) != 0) last = i;
    // The walk has to reach the last command that holds something and also the furthest start or
    // end within the table, which may lie behind it. Starts outside the table are ignored here and
    // restored by patches.
    int32_t limit = last + 1;
    for (int k = 0; k <= kRoutineCount; ++k)
        if (start[k] >= 0 && start[k] <= kCommandCount && start[k] > limit) limit = start[k];

    int32_t cur = 0;
    bool endWritten = false;
    // The limit itself is included because a routine start or the end may sit just behind the last
    // command.
    for (int32_t idx = 0; idx <= limit; ++idx) {
        bool inside = false;
        for (int k = 0; k < kRoutineCount; ++k)
            if (start[k] <= idx && idx < start[k + 1]) inside = true;
        bool declares = false;
        // Empty routines get no line, since the assembler gives an undeclared routine the next
        // one's start. A start that this rule does not reproduce is mended by a patch.
        for (int k = 0; k < kRoutineCount; ++k)
            if (start[k] == idx && start[k + 1] != idx) declares = true;
        bool ends = start[kRoutineCount] == idx;
        if (declares || ends) {
            // `cur` follows the index the assembler will have reached at this point of the text;
            // an `at` line is needed only where the two differ.
            if (cur != idx) out += "at " + std::to_string(idx) + "\n";
            cur = idx;
            if (ends) {
                out += "end\n";
                endWritten = true;
            }
            for (int k = 0; k < kRoutineCount; ++k)
                if (start[k] == idx && start[k + 1] != idx) out += "routine " + std::to_string(k) + "\n";
        }
        // The index behind the table can carry `end` but has no command record to read.
        if (idx >= kCommandCount) break;
        const ScriptCommand* c = &img.commands[idx];
        bool empty = std::memcmp(c->bytes, zero, kCommandSize) == 0;
        // A blank command between routines is skipped and bridged by `at`. Inside a routine it is
        // still one of its commands, so it is written out.
        if (empty && !inside) continue;
        if (cur != idx) out += "at " + std::to_string(idx) + "\n";
        int32_t op = CmdOpcode(c);
        const OpcodeDesc* d = FindOpcode(op);
        std::string line = d ? std::string("    ") + d->name : "    op " + std::to_string(op);
        if (d) {
            for (int k = 0; k < d->fieldCount; ++k) {
                // Trailing zeros are dropped but inner ones must stay to hold their place: 5, 0,
                // 7, 0 is written as "5,0,7". A field that is zero throughout is not written.
                const FieldDesc& f = d->fields[k];
                int used = 0;
                for (int j = 0; j < f.count; ++j)
                    if (Fetch(c->bytes, f, j) != 0) used = j + 1;
                if (used == 0) continue;
                line += " " + std::string(f.name) + "=";
                for (int j = 0; j < used; ++j) {
                    if (j) line += ",";
                    // Lists of plain values are written as bare numbers; the rest go through
                    // FormatFieldValue, which prefers a helper when it is exact.
                    line += f.count > 1 && f.code == FieldCode::kPlain
                                ? std::to_string(Fetch(c->bytes, f, j))
                                : FormatFieldValue(f, Fetch(c->bytes, f, j));
                }
            }
        }
        out += line + "\n";
        cur = idx + 1;
    }
    // The end lay outside the indexes walked. The line then stands at the current position, and
    // the real value comes back through a patch.
    if (!endWritten) out += "end\n";

    // Whatever the text above does not carry goes into byte patches.
    ScriptAsmResult back = AssembleScript(out, "(disassembly)");
    // The text is assembled to find out what it really produces. If that fails, the caller gets an
    // error instead of text that could not be read back.
    if (!back.errors.empty()) return *error = "internal: " + back.errors[0], false;
    const uint8_t* want = file.data() + 4;
    const uint8_t* got = back.file.data() + 4;
    std::string patches;
    // Compares the wanted image with the reassembled one and writes the differing stretches, so
    // fields and padding the text cannot express survive.
    for (int i = 0; i < kScriptImageSize;) {
        if (want[i] == got[i]) {
            ++i;
            continue;
        }
        int j = i;
        int same = 0;
        // A stretch goes on across short runs of equal bytes and stops after 8 of them or at 64
        // bytes; the equal tail is then cut off. Differences at 100 and 104 make one patch of five
        // bytes at 100: the scan stops at 113 and steps back by 8 to 105. The first byte differs,
        // so the loop always moves on.
        while (j < kScriptImageSize && same < 8 && j - i < 64) {
            same = want[j] == got[j] ? same + 1 : 0;
            ++j;
        }
        j -= same;
        patches += "patch " + std::to_string(i) + " " + TextHexBytes(want + i, j - i);
        patches += "\n";
        i = j;
    }
    // Order in the text does not matter for patches, as the assembler applies them after
    // everything else.
    if (!patches.empty()) out += "# bytes the text above does not describe\n" + patches;
    *text = out;
    return true;
}

// Returns findings as text and changes nothing. It works on an image without source as well:
// `commandLine` and `source` may be null, and messages then name the command index or just the
// file.
std::vector<std::string> LintScript(const ScriptImage& img, const std::string& fileName,
                                    const std::vector<int>* commandLine, const ScriptAsmResult* source) {
    std::vector<std::string> out;
    auto where = [&](int idx) {
        if (commandLine && idx >= 0 && idx < static_cast<int>(commandLine->size()) && (*commandLine)[idx] > 0)
            return fileName + ":" + std::to_string((*commandLine)[idx]) + ": ";
        return fileName + ": command " + std::to_string(idx) + ": ";
    };
    // "file:line: " at a known source line, else "file: ".
    auto at = [&](int line) {
        return line > 0 ? fileName + ":" + std::to_string(line) + ": " : fileName + ": ";
    };
    // Looks up one of the line vectors of ScriptAsmResult, chosen by member pointer. It returns 0,
    // meaning no line is known, when there is no source or the index is out of range; the `at`
    // helper then leaves the number out.
    auto lineOf = [&](const std::vector<int> ScriptAsmResult::*lines, int n) {
        if (!source || n < 0 || n >= static_cast<int>((source->*lines).size())) return 0;
        return (source->*lines)[n];
    };
    std::vector<int32_t> start(kRoutineCount + 1);
    for (int k = 0; k <= kRoutineCount; ++k) start[k] = RoutineStart(&img, k);
    // The three findings exclude one another, so a start outside the table is not also reported as
    // a wrong order. A length of 0 is no finding: that is an unused routine.
    for (int k = 0; k < kRoutineCount; ++k) {
        int32_t len = start[k + 1] - start[k];
        if (start[k] < 0 || start[k] > kCommandCount)
            out.push_back(at(lineOf(&ScriptAsmResult::routineLine, k)) + "routine " + std::to_string(k) +
                          " starts outside the command table");
        else if (len < 0)
            // At the later of the two declarations: that is where the order went wrong.
            out.push_back(at(std::max(lineOf(&ScriptAsmResult::routineLine, k),
                                      lineOf(&ScriptAsmResult::routineLine, k + 1))) +
                          "routine " + std::to_string(k + 1) + " starts before routine " + std::to_string(k));
        else if (len > kCmdLinkCapacity)
            out.push_back(where(start[k]) + "routine " + std::to_string(k) + " has " + std::to_string(len) +
                          " commands; a command list holds 254");
    }
    if (start[kRoutineCount] < 0 || start[kRoutineCount] > kCommandCount)
        out.push_back(fileName + ": end of the routines outside the command table");
    if (img.soundCount > kSoundNameCount)
        out.push_back(at(source ? source->soundCountLine : 0) + "soundcount " +
                      std::to_string(img.soundCount) + " above 256");
    // Starts at 1 because an operand of 0 is not checked as a sound either. Both limits are
    // needed, since the count in the image may be larger than the table. Unnamed entries are
    // skipped here and reported where a command plays them.
    for (int n = 1; n < kSoundNameCount && n < img.soundCount; ++n) {
        char path[256];
        if (strnlen(img.sounds[n].name, sizeof img.sounds[n].name) == 0) continue;
        if (!ScriptNamePath("Sound/", img.sounds[n].name, sizeof img.sounds[n].name, path))
            out.push_back(at(lineOf(&ScriptAsmResult::soundLine, n)) + "sound " + std::to_string(n) +
                          " has an unsafe or overlong name");
    }
    {
        char path[256];
        if (img.sheetName[0] == '\0')
            out.push_back(fileName + ": no sheet name");
        else if (!ScriptNamePath("data/", img.sheetName, sizeof img.sheetName, path))
            out.push_back(at(source ? source->sheetLine : 0) +
                          "sheet name is unsafe or longer than 250 characters");
    }

    // A routine counts as existing when it holds at least one command. The tests run in this order
    // so that `start` is not indexed out of bounds.
    auto routineExists = [&](int32_t r) {
        return r >= 0 && r < kRoutineCount && start[r] >= 0 && start[r + 1] > start[r];
    };
    // Commands behind the end belong to no routine and are not checked. An end outside the table
    // would run the loop past the array, so it is replaced by the table's size.
    int32_t lastUsed = start[kRoutineCount];
    if (lastUsed < 0 || lastUsed > kCommandCount) lastUsed = kCommandCount;
    for (int idx = 0; idx < lastUsed; ++idx) {
        const ScriptCommand* c = &img.commands[idx];
        int32_t op = CmdOpcode(c);
        const OpcodeDesc* d = FindOpcode(op);
        // Without a description there are no fields to look at, so the remaining checks are
        // skipped for this command.
        if (d == nullptr) {
            out.push_back(where(idx) + "opcode " + std::to_string(op) +
                          " is not a command (ends the frame's run)");
            continue;
        }
        for (int k = 0; k < d->fieldCount; ++k) {
            const FieldDesc& f = d->fields[k];
            for (int j = 0; j < f.count; ++j) {
                int32_t v = Fetch(c->bytes, f, j);
                std::string label = std::string(d->name) + " " + f.name;
                // Zero is not treated as a reference to a routine, so a field that was left out
                // gives no finding.
                if (f.code == FieldCode::kRoutine && v != 0 && !routineExists(v))
                    out.push_back(where(idx) + label + " names routine " + std::to_string(v) +
                                  ", which is empty");
                // Zero is an ordinary frame number here, unlike in the routine and sound checks,
                // so frame 0 needs a size too. The range test comes first because `frames` is
                // indexed with the value.
                if (f.code == FieldCode::kFrame) {
                    if (v < 0 || v >= kFrameCount)
                        out.push_back(where(idx) + label + " frame " + std::to_string(v) + " outside 0..999");
                    else if (img.frames[v].width <= 0 || img.frames[v].height <= 0)
                        out.push_back(where(idx) + label + " frame " + std::to_string(v) + " has no size");
                }
                // The bounds are tested before the name is read. A sound with a name is still not
                // loaded if its number is at or above the sound count.
                if (f.code == FieldCode::kSound && v != 0 &&
                    (v < 0 || v >= kSoundNameCount || v >= img.soundCount || img.sounds[v].name[0] == '\0'))
                    out.push_back(where(idx) + label + " plays sound " + std::to_string(v) +
                                  ", which is not loaded");
                // Random ranges whose upper bound lies below the lower one.
                int32_t a = -1, b = -1;
                // Finds the helper row that the value falls under and asks for its draw bounds.
                // This catches numbers written by hand, since the assembler's own range helpers
                // refuse reversed bounds.
                const OperandHelper* h = OperandHelperFor(f.code, v);
                const bool draws = h && OperandDrawBounds(*h, v, &a, &b);
                if (draws && b < a)
                    out.push_back(where(idx) + label + " random range " + std::to_string(a) + ".." +
                                  std::to_string(b) + " has its upper bound below the lower");
            }
        }
        // A jump continues after command `pos` of its routine: beyond the last one there is nothing.
        if (op == kOpJump && routineExists(CmdI32(c, 8))) {
            // pos is compared with the length of the target routine: in one of 10 commands 0..9
            // are accepted and 10 is reported. A jump to an empty routine has no position to
            // check.
            const int32_t r = CmdI32(c, 8), pos = CmdI32(c, 4), len = start[r + 1] - start[r];
            if (pos < 0 || pos >= len)
                out.push_back(where(idx) + "Jump pos " + std::to_string(pos) +
                              " is past the end of routine " + std::to_string(r) + ", which has " +
                              std::to_string(len) + " commands");
        }
        // Aim modes outside the ones the game steers by leave the object flying straight; the mode
        // is also stored in a signed byte, so large values come back as other modes.
        auto aimMode = [&](const char* label, int32_t mode) {
            if (mode != 0 && mode != 1 && mode != 2 && mode != 3 && mode != 4 && mode != 5 && mode != 11)
                out.push_back(where(idx) + label + " aim mode " + std::to_string(mode) +
                              " is none of 0, 1, 2, 3, 4, 5, 11");
        };
        // Tells whether a number lies in the band of the named helper, the same base and last that
        // FormatFieldValue uses. A helper the table does not have gives false.
        auto readAs = [](FieldCode code, std::string_view helper, int32_t v) {
            const OperandHelper* h = FindOperandHelper(code, helper);
            return h && v >= h->base && v <= h->last;
        };
        // An aim value carries its mode in the low field, so the remainder by the field stride
        // takes it out; the same holds for the launch direction and timer below.
        if (op == kOpMove && readAs(FieldCode::kMoveDir, "aim", CmdI32(c, 24)))
            aimMode("Move dir", CmdI32(c, 24) % kFieldStride);
        if (op == kOpLaunch && readAs(FieldCode::kLaunchDir, "aim", CmdI32(c, 20)))
            aimMode("Launch dir", CmdI32(c, 20) % kFieldStride);
        if (op == kOpLaunch && readAs(FieldCode::kLaunchTimer, "aimafter", CmdI32(c, 28)))
            aimMode("Launch timer", CmdI32(c, 28) % kFieldStride);
        // Counts the game reads as "none": a negative Launch fires nothing, a negative InsertRepeat
        // inserts nothing, a negative Jump never jumps, and past 32767 the Jump's 16-bit loop
        // counter wraps before reaching it.
        if (op == kOpLaunch && CmdI32(c, 12) < 0)
            out.push_back(where(idx) + "Launch count " + std::to_string(CmdI32(c, 12)) +
                          " is negative; nothing is launched");
        // Zero is reported as well, unlike for Launch above, where a count of zero still launches
        // one child.
        if (op == kOpInsertRepeat && CmdI32(c, 12) <= 0)
            out.push_back(where(idx) + "InsertRepeat count " + std::to_string(CmdI32(c, 12)) +
                          " is not positive; nothing is inserted");
        if (op == kOpJump && (CmdI32(c, 12) < 0 || CmdI32(c, 12) > 32767))
            out.push_back(where(idx) + "Jump count " + std::to_string(CmdI32(c, 12)) + " outside 0..32767");
        if (op == kOpBranch && CmdI16(c, 6) == 4 && CmdU8(c, 4) > 1)
            out.push_back(where(idx) + "Branch flag bank " + std::to_string(CmdU8(c, 4)) +
                          " is neither 0 nor 1");
    }
    return out;
}

// One "number name" line for each named routine, in rising order of number because the map is
// sorted by it.
std::string ScriptNamesTable(const std::map<int32_t, std::string>& routineNames) {
    std::string out;
    for (const auto& [number, name] : routineNames) out += std::to_string(number) + " " + name + "\n";
    return out;
}

// Needs the size of the sheet picture, which the script image does not hold, so it stands apart
// from LintScript. `frameLine` may be null; the messages then name the file without a line.
std::vector<std::string> LintFramesInSheet(const ScriptImage& img, const std::string& fileName,
                                           const std::vector<int>* frameLine, int64_t width, int64_t height) {
    std::vector<std::string> out;
    for (int n = 0; n < kFrameCount; ++n) {
        const SpriteFrame& f = img.frames[n];
        // Frames without a size draw no part of the sheet; LintScript reports them where a command
        // uses them.
        if (f.width <= 0 || f.height <= 0) continue;
        // Widened to 64 bits, so that adding the width to a coordinate near the 32-bit limit
        // cannot overflow.
        const int64_t x = f.srcX, y = f.srcY;
        // Touching the edge is allowed: on a sheet 256 wide a frame at x 240 may be 16 wide,
        // ending at 256, but not 17.
        if (x >= 0 && y >= 0 && x + f.width <= width && y + f.height <= height) continue;
        const bool known = frameLine && n < static_cast<int>(frameLine->size()) && (*frameLine)[n] > 0;
        out.push_back((known ? fileName + ":" + std::to_string((*frameLine)[n]) : fileName) + ": frame " +
                      std::to_string(n) + " (" + std::to_string(x) + "," + std::to_string(y) + " " +
                      std::to_string(f.width) + "x" + std::to_string(f.height) + ") reaches outside the " +
                      std::to_string(width) + "x" + std::to_string(height) + " sheet");
    }
    return out;
}
