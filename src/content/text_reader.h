// The reader under the text forms of the content formats: numbered lines, words with comments and
// quoted strings, whole numbers within a range, `file:line: message` errors and keyword tables. The
// formats differ only in the few choices a TextSyntax names (which characters start a comment,
// whether parentheses hold a word together); strings and their escapes are the same everywhere.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One line of a text without its line break (nor a carriage return before it), numbered from 1.
struct TextLine {
    int number;
    std::string_view text;
};
// Every line of `text`, the last one included when it has no line break; views into `text`.
std::vector<TextLine> SplitTextLines(std::string_view text);

struct TextToken {
    std::string text;     // a string's bytes after its escapes; a word as written
    bool quoted = false;  // written as "..."
};

struct TextSyntax {
    // Characters that start a comment outside strings; "" for none.
    std::string_view comment = "#";
    // True: a comment character ends the word it appears in. False: it starts a comment only at the
    // start of a word (so a score's note F#4 is one word).
    bool commentInsideWords = true;
    // "name(a, b)" is one word even with spaces inside; parentheses must balance.
    bool parentheses = false;
    // False: '"' is a byte like any other (formats without strings).
    bool strings = true;
    // A word starting with '[' runs to the next ']' even with spaces inside (a score's chord); an
    // unclosed one runs to the end of the line, for the format to report.
    bool squareBrackets = false;
};

// Splits one line into words and strings. A string runs from '"' to the next unescaped '"' and
// takes \" \\ and \xNN; any other byte stands for itself. Errors: "unterminated string", "bad \x
// escape", "unknown escape \c", "unbalanced parentheses".
bool TokenizeTextLine(std::string_view line, const TextSyntax& syntax, std::vector<TextToken>* out,
                      std::string* error);

// A string as the tokenizer reads it back: quotes around, '"' and '\' escaped, line breaks and
// other control bytes as \xNN (and bytes from 0x80 up too when asked: text kept to ASCII).
std::string QuoteText(std::string_view bytes, bool escapeHighBytes = false);

// Whole numbers: an optional sign, then decimal digits or 0x and hex digits; nothing else in the
// word. False outside lo..hi (and for anything beyond 64 bits).
bool ReadTextInteger(std::string_view word, int64_t lo, int64_t hi, int64_t* out);

// Bytes as pairs of hex digits ("0aff"): at least one byte, nothing else in the word.
bool ReadTextHexBytes(std::string_view word, std::vector<uint8_t>* out);

// The same for tokens: a string ("5", "0aff") is never a number or bytes.
inline bool ReadTextInteger(const TextToken& t, int64_t lo, int64_t hi, int64_t* out) {
    return !t.quoted && ReadTextInteger(t.text, lo, hi, out);
}
inline bool ReadTextHexBytes(const TextToken& t, std::vector<uint8_t>* out) {
    return !t.quoted && ReadTextHexBytes(t.text, out);
}
// A token as it was written, a string with its quotes, for messages.
inline std::string TextTokenShown(const TextToken& t) {
    return t.quoted ? QuoteText(t.text) : t.text;
}
// The same written back, in lower case.
std::string TextHexBytes(const uint8_t* bytes, size_t count);

// Real numbers as strtod reads them (1.5, 2e3); false outside lo..hi, and NaN is never in range.
bool ReadTextReal(std::string_view word, double lo, double hi, double* out);

// "file:line: message".
std::string TextErrorAt(std::string_view file, int line, std::string_view message);

// Keyword tables: `word` -> `handler`. Lookups compare without case when asked.
template <class Handler>
struct TextKeyword {
    const char* word;
    Handler handler;
};
bool TextWordEquals(std::string_view a, std::string_view b, bool ignoreCase);
template <class Handler, size_t N>
const TextKeyword<Handler>* FindTextKeyword(const TextKeyword<Handler> (&table)[N], std::string_view word,
                                            bool ignoreCase = false) {
    for (const TextKeyword<Handler>& k : table)
        if (TextWordEquals(k.word, word, ignoreCase)) return &k;
    return nullptr;
}
// A string is never a keyword.
template <class Handler, size_t N>
const TextKeyword<Handler>* FindTextKeyword(const TextKeyword<Handler> (&table)[N], const TextToken& t,
                                            bool ignoreCase = false) {
    return t.quoted ? nullptr : FindTextKeyword(table, std::string_view(t.text), ignoreCase);
}
