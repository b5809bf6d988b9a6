// The shared text reader. Words end at spaces, tabs and carriage returns; everything else is a
// byte of the word, so names in any encoding pass through unchanged.
#include "content/text_reader.h"

#include <cctype>
#include <cstdlib>

namespace {

// Returns -1 for anything that is not a hex digit, so callers must test the result before
// combining digits. ReadTextInteger also uses it for decimal and rejects digits that reach its
// base.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n';
}

}  // namespace

// Numbers lines from 1 and keeps empty ones, so numbers match the source text. A final newline
// adds no extra line: "a\n\nb\n" gives three.
std::vector<TextLine> SplitTextLines(std::string_view text) {
    std::vector<TextLine> lines;
    size_t pos = 0;
    int number = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back({++number, line});
        pos = nl + 1;
    }
    return lines;
}

// Stops at the first error with a message in error; out then still holds the tokens read before
// it.
bool TokenizeTextLine(std::string_view line, const TextSyntax& syntax, std::vector<TextToken>* out,
                      std::string* error) {
    out->clear();
    auto isComment = [&](char c) { return syntax.comment.find(c) != std::string_view::npos; };
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        // Tested only where a token starts. Quoted strings keep comment characters, and bare words
        // do too unless commentInsideWords is set.
        if (isComment(c)) break;
        TextToken t;
        if (c == '"' && syntax.strings) {
            // Marks the token so that "" stays distinct; it yields an empty token, which a bare
            // word never does.
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d != '\\') {
                    t.text += d;
                    continue;
                }
                // A backslash ending the line leaves closed false, so it is reported as an
                // unterminated string.
                if (i >= line.size()) break;
                const char e = line[i++];
                if (e == 'x') {
                    const int hi = i + 2 <= line.size() ? HexValue(line[i]) : -1;
                    const int lo = i + 2 <= line.size() ? HexValue(line[i + 1]) : -1;
                    // The comma operator stores the message first, then makes false the returned
                    // value.
                    if (hi < 0 || lo < 0) return *error = "bad \\x escape", false;
                    t.text += static_cast<char>(hi * 16 + lo);
                    i += 2;
                } else if (e == '"' || e == '\\') {
                    t.text += e;
                } else {
                    return *error = std::string("unknown escape \\") + e, false;
                }
            }
            if (!closed) return *error = "unterminated string", false;
        } else {
            // Copies blanks up to the ']', which the loop below then takes as an ordinary
            // character, so "[a b]c" is one word. Without a ']' the rest of the line is taken.
            if (c == '[' && syntax.squareBrackets)
                while (i < line.size() && line[i] != ']') t.text += line[i++];
            int depth = 0;
            // Blanks inside parentheses belong to the word: with parentheses enabled, "rnd(1, 2)"
            // is one token.
            while (i < line.size() && (depth > 0 || !IsBlank(line[i]))) {
                if (syntax.parentheses) {
                    if (line[i] == '(') ++depth;
                    if (line[i] == ')') --depth;
                }
                // Depth is updated first, so a comment character inside parentheses never cuts the
                // word.
                if (depth == 0 && syntax.commentInsideWords && isComment(line[i])) break;
                t.text += line[i++];
            }
            if (depth != 0) return *error = "unbalanced parentheses", false;
        }
        out->push_back(std::move(t));
    }
    return true;
}

namespace {
constexpr char kHexDigits[] = "0123456789abcdef";
}  // namespace

// Writes the escapes TokenizeTextLine reads back, always with the two hex digits it demands: a tab
// becomes \x09.
std::string QuoteText(std::string_view bytes, bool escapeHighBytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        // Plain char may be signed; the unsigned value keeps bytes from 0x80 up out of the control
        // range and makes the shift below index the digit table correctly.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f || (escapeHighBytes && u >= 0x80)) {
            out += "\\x";
            out += kHexDigits[u >> 4];
            out += kHexDigits[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Leaves out untouched on failure. The sign comes before the prefix, so "-0x10" reads as -16.
bool ReadTextInteger(std::string_view s, int64_t lo, int64_t hi, int64_t* out) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int base = 10;
    // Needs a digit after the prefix; a bare "0x" stays decimal and fails at the 'x'.
    if (s.size() > i + 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size()) return false;
    // Far beyond every field, and far from overflowing while digits are added.
    constexpr int64_t kLimit = int64_t{1} << 60;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        const int d = HexValue(s[i]);
        if (d < 0 || d >= base) return false;
        // Checked before multiplying, so v never exceeds kLimit by more than one digit.
        if (v > kLimit / base) return false;
        v = v * base + d;
    }
    if (negative) v = -v;
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

// "0aff" gives 10, 255. An empty or odd-length word fails, and a bad digit leaves the earlier
// bytes in out.
bool ReadTextHexBytes(std::string_view word, std::vector<uint8_t>* out) {
    out->clear();
    if (word.empty() || word.size() % 2 != 0) return false;
    for (size_t i = 0; i < word.size(); i += 2) {
        const int hi = HexValue(word[i]), lo = HexValue(word[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

std::string TextHexBytes(const uint8_t* bytes, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i) {
        s += kHexDigits[bytes[i] >> 4];
        s += kHexDigits[bytes[i] & 15];
    }
    return s;
}

bool ReadTextReal(std::string_view word, double lo, double hi, double* out) {
    // strtod needs a terminating null, which a view does not guarantee.
    const std::string copy(word);
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    // The range test is negated as a whole so that NaN, which fails both comparisons, is rejected.
    if (copy.empty() || *end != '\0' || !(v >= lo && v <= hi)) return false;
    *out = v;
    return true;
}

std::string TextErrorAt(std::string_view file, int line, std::string_view message) {
    std::string out(file);
    out += ':';
    out += std::to_string(line);
    out += ": ";
    out += message;
    return out;
}

bool TextWordEquals(std::string_view a, std::string_view b, bool ignoreCase) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // std::tolower is undefined for negative values other than EOF, hence the unsigned bytes.
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (ignoreCase ? std::tolower(x) != std::tolower(y) : x != y) return false;
    }
    return true;
}
