// Assembler and disassembler for parts tables. The disassembly names every byte that is not zero,
// so assembling it gives the same 280,520 bytes back.
#include "content/parts_table_format.h"

#include <cstring>
#include <sstream>

#include "content/byte_order.h"
#include "content/text_reader.h"

namespace {

// '#' at the start of a word starts a comment.
constexpr TextSyntax kPartsSyntax{"#", false, false};

// strnlen ends the string at its first zero byte and never reads beyond the field. Bytes after
// that zero are left to EmitBytes.
std::string Quote(const char* field, size_t size) {
    return QuoteText(std::string_view(field, strnlen(field, size)), true);
}

// "NAME OFFSET HEX" lines for the non-zero bytes of field[from..size).
void EmitBytes(std::ostringstream& o, const std::string& prefix, const uint8_t* field, size_t from,
               size_t size) {
    // first == size means that no non-zero byte was found, and then nothing is written. Otherwise
    // one line covers the run from the first to the last non-zero byte, zeros between them
    // included: bytes set at 10 and 13 give offset 10 and four bytes. The offset counts from the
    // start of the field, not from `from`, as StringBytes and Raw expect.
    size_t first = size, last = 0;
    for (size_t i = from; i < size; ++i)
        if (field[i]) {
            if (first == size) first = i;
            last = i;
        }
    if (first == size) return;
    o << prefix << ' ' << first << ' ' << TextHexBytes(field + first, last - first + 1) << '\n';
}

// State shared by the statement handlers during one assembly. AssemblePartsTable sets line before
// it handles each line, so Err can attach the right number. Both pointers belong to the caller.
struct PartsReader {
    PartsTableFile* out;
    std::vector<PartsTextError>* errors;
    int line = 0;
    // Marks numbers already given by `part`. Raw neither checks nor sets it, so `raw` lines may
    // come before or after the `part` line, or without one.
    bool seen[kPartCount] = {};
    void Err(const std::string& m) { errors->push_back({line, m}); }
};
using PartsStatement = void (*)(PartsReader&, const std::string& op, const std::vector<TextToken>& w);

// Both numbers are read before either is stored, so a bad line changes nothing. The range limits
// make the casts to int32_t lossless.
void Header(PartsReader& r, const std::string&, const std::vector<TextToken>& w) {
    int64_t a, b;
    if (w.size() != 3 || !ReadTextInteger(w[1], INT32_MIN, INT32_MAX, &a) ||
        !ReadTextInteger(w[2], INT32_MIN, INT32_MAX, &b))
        return r.Err("expected: header A B");
    r.out->unused0 = static_cast<int32_t>(a);
    r.out->unused1 = static_cast<int32_t>(b);
}

// `sheet "NAME"` and `text "TEXT"`: the two 256-byte strings.
void String(PartsReader& r, const std::string& op, const std::vector<TextToken>& w) {
    if (w.size() != 2 || !w[1].quoted) return r.Err("expected: " + op + " \"STRING\"");
    const std::string& s = w[1].text;
    // A string of 255 bytes leaves the last byte of the field for the terminator. A zero inside
    // the string is refused because Quote would stop there when the table is turned back into
    // text.
    if (s.size() > 255 || s.find('\0') != std::string::npos)
        return r.Err(op + " string longer than 255 bytes or holding a zero byte");
    // No terminator is copied; it comes from the table having been cleared at the start.
    std::memcpy(op == "sheet" ? r.out->sheetName : r.out->text, s.data(), s.size());
}

// `sheetbytes` and `textbytes`: bytes of the string fields after their terminators.
void StringBytes(PartsReader& r, const std::string& op, const std::vector<TextToken>& w) {
    int64_t a;
    std::vector<uint8_t> bytes;
    if (w.size() != 3 || !ReadTextInteger(w[1], 0, 255, &a) || !ReadTextHexBytes(w[2], &bytes))
        return r.Err("expected: " + op + " OFFSET HEX");
    // Offset 250 with six bytes ends exactly at 256 and fits, while seven bytes are refused. The
    // offset is not compared with the string's own length, so a run may also overwrite its
    // characters; of two overlapping statements the later one wins.
    if (a + bytes.size() > 256) return r.Err(op + " run out of the 256-byte field");
    std::memcpy((op == "sheetbytes" ? r.out->sheetName : r.out->text) + a, bytes.data(), bytes.size());
}

// N is checked before it is used as an index into seen and parts. The rectangle itself may hold
// any int32 values, negative ones included; it is not compared with the sheet.
void Part(PartsReader& r, const std::string&, const std::vector<TextToken>& w) {
    int64_t n, a, b, c, d;
    if (w.size() != 6 || !ReadTextInteger(w[1], 0, kPartCount - 1, &n) ||
        !ReadTextInteger(w[2], INT32_MIN, INT32_MAX, &a) ||
        !ReadTextInteger(w[3], INT32_MIN, INT32_MAX, &b) ||
        !ReadTextInteger(w[4], INT32_MIN, INT32_MAX, &c) || !ReadTextInteger(w[5], INT32_MIN, INT32_MAX, &d))
        return r.Err("expected: part N X Y W H (N 0..999)");
    // There is no return here: the later rectangle still replaces the earlier one, but the
    // recorded error makes the assembly fail.
    if (r.seen[n]) r.Err("part " + std::to_string(n) + " given twice");
    r.seen[n] = true;
    PartRec& p = r.out->parts[n];
    p.x = static_cast<int32_t>(a);
    p.y = static_cast<int32_t>(b);
    p.width = static_cast<int32_t>(c);
    p.height = static_cast<int32_t>(d);
}

void Raw(PartsReader& r, const std::string&, const std::vector<TextToken>& w) {
    int64_t n, a;
    std::vector<uint8_t> bytes;
    if (w.size() != 4 || !ReadTextInteger(w[1], 0, kPartCount - 1, &n) ||
        !ReadTextInteger(w[2], 0, 263, &a) || !ReadTextHexBytes(w[3], &bytes))
        return r.Err("expected: raw N OFFSET HEX");
    // The offset limit alone is not enough, as the run's length counts too: offset 260 takes four
    // bytes but not five. Several `raw` lines for one part add up, with later bytes replacing
    // earlier ones.
    if (a + bytes.size() > sizeof(PartRec::reserved)) return r.Err("raw run out of the part's 264 bytes");
    std::memcpy(r.out->parts[n].reserved + a, bytes.data(), bytes.size());
}

// String and StringBytes each serve two keywords and choose the field by comparing op with the
// sheet keyword; any other word mapped to them would write to the text field.
constexpr TextKeyword<PartsStatement> kPartsStatements[] = {
    {"header", Header},         {"sheet", String}, {"text", String}, {"sheetbytes", StringBytes},
    {"textbytes", StringBytes}, {"part", Part},    {"raw", Raw},
};

}  // namespace

bool AssemblePartsTable(const std::string& text, PartsTableFile* out, std::vector<PartsTextError>* errors) {
    // Clearing the table gives omitted statements and parts their zero bytes, which the
    // disassembler relies on when it leaves them out. It also means that the old contents of out
    // are lost even if assembly fails.
    std::memset(out, 0, sizeof *out);
    // New errors are appended to whatever the list already holds, so success is judged by whether
    // it grew.
    const size_t before = errors->size();
    PartsReader r{out, errors};
    std::vector<TextToken> w;
    for (const TextLine& line : SplitTextLines(text)) {
        r.line = line.number;
        std::string why;
        if (!TokenizeTextLine(line.text, kPartsSyntax, &w, &why)) {
            r.Err(why);
            // Going on after a bad line lets one run report the errors of the whole text.
            continue;
        }
        if (w.empty()) continue;
        const std::string op = TextTokenShown(w[0]);
        const auto* statement = FindTextKeyword(kPartsStatements, w[0]);
        if (statement == nullptr)
            r.Err("unknown statement '" + op + "'");
        else
            statement->handler(r, op, w);
    }
    return errors->size() == before;
}

std::string DisassemblePartsTable(const PartsTableFile& t) {
    std::ostringstream o;
    o << "header " << t.unused0 << ' ' << t.unused1 << '\n';
    o << "sheet " << Quote(t.sheetName, sizeof t.sheetName) << '\n';
    o << "text " << Quote(t.text, sizeof t.text) << '\n';
    // The tail starts at the terminator, whose zero EmitBytes skips. If the field has no zero
    // byte, the start equals 256 and nothing is written.
    const auto tail = [](const char* f) { return strnlen(f, 256); };
    EmitBytes(o, "sheetbytes", reinterpret_cast<const uint8_t*>(t.sheetName), tail(t.sheetName), 256);
    EmitBytes(o, "textbytes", reinterpret_cast<const uint8_t*>(t.text), tail(t.text), 256);
    for (int n = 0; n < kPartCount; ++n) {
        const PartRec& p = t.parts[n];
        bool reserved = false;
        for (uint8_t b : p.reserved) reserved |= b != 0;
        // A part with only reserved bytes set still gets its line, as `part N 0 0 0 0`, so each
        // `raw` line follows the part it belongs to.
        if (p.x || p.y || p.width || p.height || reserved)
            o << "part " << n << ' ' << p.x << ' ' << p.y << ' ' << p.width << ' ' << p.height << '\n';
        if (reserved) EmitBytes(o, "raw " + std::to_string(n), p.reserved, 0, sizeof p.reserved);
    }
    return o.str();
}

// Fields are written one by one in struct order, text before sheetName, and PartsTableFromBytes
// must read them in the same order. The size adds up as 8 + 512 + 1000 * 280 = 280520.
std::vector<uint8_t> PartsTableBytes(const PartsTableFile& t) {
    std::vector<uint8_t> out;
    out.reserve(sizeof t);
    auto put32 = [&](int32_t v) { AppendLe32(&out, static_cast<uint32_t>(v)); };
    put32(t.unused0);
    put32(t.unused1);
    out.insert(out.end(), t.text, t.text + 256);
    out.insert(out.end(), t.sheetName, t.sheetName + 256);
    for (const PartRec& p : t.parts) {
        put32(p.x);
        put32(p.y);
        put32(p.width);
        put32(p.height);
        out.insert(out.end(), p.reserved, p.reserved + sizeof p.reserved);
    }
    return out;
}

bool PartsTableFromBytes(const std::vector<uint8_t>& bytes, PartsTableFile* out) {
    // The exact size is the only check, and it keeps all the reads below inside the buffer. On a
    // mismatch out is left untouched.
    if (bytes.size() != sizeof(PartsTableFile)) return false;
    const uint8_t* p = bytes.data();
    // Each call moves p on by four bytes, so the order of the assignments below decides which
    // field gets which value.
    auto get32 = [&]() {
        const uint32_t v = GetLe32(p);
        p += 4;
        return static_cast<int32_t>(v);
    };
    out->unused0 = get32();
    out->unused1 = get32();
    std::memcpy(out->text, p, 256);
    p += 256;
    std::memcpy(out->sheetName, p, 256);
    p += 256;
    for (PartRec& r : out->parts) {
        r.x = get32();
        r.y = get32();
        r.width = get32();
        r.height = get32();
        std::memcpy(r.reserved, p, sizeof r.reserved);
        p += sizeof r.reserved;
    }
    return true;
}
