// The shared text reader: words, strings and their escapes, comments as each format places them,
// numbers against their ranges, and lines numbered the way editors count them.
#include "content/text_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Comments start at # or ;, even in the middle of a word, and parentheses hold a word together
// across spaces. The default syntax {} also cuts at a # within a word but gives parentheses no
// meaning.
constexpr TextSyntax kScriptLike{"#;", true, true};
// A # begins a comment only where a word would start, so the note F#4 stays whole.
constexpr TextSyntax kScoreLike{"#", false, false};

// The "q:" mark tells a quoted word from a bare one and keeps an empty string visible: "" becomes
// "q:", while no words at all become an empty result.
std::string Joined(const std::vector<TextToken>& t) {
    std::string s;
    for (const TextToken& k : t) s += (s.empty() ? "" : "|") + std::string(k.quoted ? "q:" : "") + k.text;
    return s;
}

TEST(TextReader, WordsStringsAndComments) {
    // An escape is judged before the missing quote: \x4 at the end of the line is a bad escape,
    // not an unterminated string. Bytes above 127 pass through unchanged.
    const struct {
        const char* line;
        TextSyntax syntax;
        const char* words;  // "|" between words, "q:" before strings; "!" + message for an error
    } cases[] = {
        {"  sheet \t\"a b.bmp\"  # the sheet", {}, "sheet|q:a b.bmp"},
        {"x=1#comment", {}, "x=1"},
        {"\"#not a comment\" x", {}, "q:#not a comment|x"},
        {"\"a\\\"b\\\\c\\x41\\x0a\"", {}, "q:a\"b\\cA\n"},
        {"\"\"", {}, "q:"},
        {"\"open", {}, "!unterminated string"},
        {"\"ends in a backslash\\", {}, "!unterminated string"},
        {"\"\\q\"", {}, "!unknown escape \\q"},
        {"\"\\x4\"", {}, "!bad \\x escape"},
        {"\"\\x4", {}, "!bad \\x escape"},
        {"F#4 E4 # rest", kScoreLike, "F#4|E4"},
        {"a;b", kScriptLike, "a"},
        {"dir=fan( 30 , 15 ) x=1", kScriptLike, "dir=fan( 30 , 15 )|x=1"},
        {"dir=f(#) x", kScriptLike, "dir=f(#)|x"},
        {"dir=fan(30", kScriptLike, "!unbalanced parentheses"},
        {"a) b", kScriptLike, "!unbalanced parentheses"},
        {"a(b c", {}, "a(b|c"},
        {"\xe8\xa1\x9b\xe6\x98\x9f x", {}, "\xe8\xa1\x9b\xe6\x98\x9f|x"},
    };
    for (const auto& c : cases) {
        std::vector<TextToken> t;
        std::string err;
        const bool ok = TokenizeTextLine(c.line, c.syntax, &t, &err);
        // The tokens are used only on success. A failure is compared by its message, with "!" in
        // front so that it cannot be mistaken for words.
        EXPECT_EQ(ok ? Joined(t) : "!" + err, c.words) << c.line;
    }
}

TEST(TextReader, QuotedTextReadsBackAsTheSameBytes) {
    std::string every;
    // Starts at 1, so the zero byte is not part of this round trip.
    for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
    for (const std::string& bytes :
         {std::string(), std::string("plain.bmp"), std::string("a\"b\\c\r\n\t"), every}) {
        std::vector<TextToken> t;
        std::string err;
        const std::string quoted = QuoteText(bytes);
        ASSERT_TRUE(TokenizeTextLine(quoted, {}, &t, &err)) << err;
        // One token even for the empty string, because the quotes alone make a word.
        ASSERT_EQ(t.size(), 1u);
        EXPECT_TRUE(t[0].quoted);
        EXPECT_EQ(t[0].text, bytes);
        // A raw line feed would split the quoted text in two when SplitTextLines cuts the file, so
        // it has to be written as an escape.
        EXPECT_EQ(quoted.find('\n'), std::string::npos);
    }
}

TEST(TextReader, NumbersWithinTheirRange) {
    // Both ends of the range belong to it: -0x10 is accepted with a lower bound of -16, and
    // 2147483647 with that same upper bound. The whole word must be a number, so 12a is refused
    // and not read as 12.
    const struct {
        const char* word;
        int64_t lo, hi;
        bool ok;
        int64_t value;
    } cases[] = {
        {"42", 0, 100, true, 42},
        {"-7", -10, 10, true, -7},
        {"+7", -10, 10, true, 7},
        {"0x1F", 0, 255, true, 31},
        {"-0x10", -16, 0, true, -16},
        {"010", 0, 100, true, 10},  // a leading zero is no octal
        {"101", 0, 100, false, 0},
        {"-1", 0, 100, false, 0},
        {"", 0, 100, false, 0},
        {"-", 0, 100, false, 0},
        {"0x", 0, 100, false, 0},
        {"12a", 0, 100, false, 0},
        {"0xfg", 0, 1000, false, 0},
        {" 1", 0, 100, false, 0},
        {"1.5", 0, 100, false, 0},
        {"99999999999999999999999", INT64_MIN, INT64_MAX, false, 0},
        {"0xffffffffffffffffff", INT64_MIN, INT64_MAX, false, 0},
        {"2147483647", INT32_MIN, INT32_MAX, true, INT32_MAX},
        {"2147483648", INT32_MIN, INT32_MAX, false, 0},
    };
    for (const auto& c : cases) {
        int64_t v = 0;
        EXPECT_EQ(ReadTextInteger(c.word, c.lo, c.hi, &v), c.ok) << c.word;
        // The value means something only after success. The 0 in the refused rows is filler.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.word;
        }
    }
}

// Digits come in pairs, so "abc" is refused. Either case is read but lower case is written, which
// turns 00ff7A into 00ff7a. The expected text is fixed, so an accepted row must hold these three
// bytes.
TEST(TextReader, HexBytesReadAndWriteBack) {
    const struct {
        const char* word;
        bool ok;
    } cases[] = {{"00ff7A", true}, {"", false},     {"abc", false},
                 {"0g", false},    {"0x00", false}, {" 00", false}};
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(ReadTextHexBytes(c.word, &bytes), c.ok) << c.word;
        if (c.ok) {
            EXPECT_EQ(TextHexBytes(bytes.data(), bytes.size()), "00ff7a");
        }
    }
}

TEST(TextReader, LinesAreNumberedFromOneWithoutTheirBreaks) {
    // A carriage return is dropped only in front of a line feed. The last line counts although no
    // break ends it.
    const std::vector<TextLine> lines = SplitTextLines("a\r\n\nb\rc\nlast");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "a");
    EXPECT_EQ(lines[1].text, "");
    EXPECT_EQ(lines[2].text, "b\rc");  // a carriage return inside a line stays
    EXPECT_EQ(lines[3].number, 4);
    EXPECT_EQ(lines[3].text, "last");
    // Empty text has no lines, not one empty line.
    EXPECT_TRUE(SplitTextLines("").empty());
    EXPECT_EQ(TextErrorAt("m.map", 3, "bad"), "m.map:3: bad");
}

TEST(TextReader, KeywordTablesMatchWithOrWithoutCase) {
    // The lookup gives a pointer to the matching entry, or null when there is none.
    static constexpr TextKeyword<int> kTable[] = {{"sheet", 1}, {"frame", 2}};
    EXPECT_EQ(FindTextKeyword(kTable, "frame")->handler, 2);
    EXPECT_EQ(FindTextKeyword(kTable, "FRAME"), nullptr);
    EXPECT_EQ(FindTextKeyword(kTable, "FRAME", true)->handler, 2);
    // The whole word must match, so a prefix finds nothing even when case is ignored.
    EXPECT_EQ(FindTextKeyword(kTable, "fram", true), nullptr);
}

}  // namespace
