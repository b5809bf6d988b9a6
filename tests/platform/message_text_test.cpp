// The text every message box and stderr line is made of: well-formed UTF-8 passes untouched, every
// byte of a malformed sequence becomes '?', and the stderr line puts the English sentence first.
#include <gtest/gtest.h>

#include <string>

#include "platform/message_box.h"
#include "platform/platform.h"

namespace {

TEST(MessageText, OnlyWellFormedUtf8PassesAsItIs) {
    const struct {
        const char* name;
        // A std::string carries its own length, so the case built with length 3 keeps its zero
        // byte and the comparison covers the 'b' after it.
        std::string bytes;
        std::string want;
    } cases[] = {
        {"ascii", "Cannot open Data/Stage1Bg.bmp.", "Cannot open Data/Stage1Bg.bmp."},
        {"japanese", "2重起動はだめですよ。", "2重起動はだめですよ。"},
        {"four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"stray continuation",
         "a\x80"
         "b",
         "a?b"},
        {"cut at the end", "Data/\xE9\x87", "Data/??"},
        {"cut before ascii", "\xE9\x87.bmp", "??.bmp"},
        {"overlong two bytes", "\xC0\xAF", "??"},
        {"overlong three bytes", "\xE0\x80\xAF", "???"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"never a lead", "\xFF\xFE", "??"},
        {"shift-jis", "\x82\xA0", "??"},
        {"nul kept", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(ValidUtf8(c.bytes), c.want) << c.name;
}

TEST(MessageText, StderrLineIsCaptionSentenceThenTheSystemsText) {
    ASSERT_TRUE(PlatformInit(true));
    const struct {
        const char* sentence;
        const char* text;
        const char* caption;
        // The line is caption, ": ", sentence, then a space and the text only if there is text. An
        // empty text therefore leaves no trailing space, and null pointers read as empty strings,
        // giving ": \n".
        const char* want;
    } cases[] = {
        {"Zelvane is already running.", "2重起動はだめですよ。", "警告",
         "警告: Zelvane is already running. 2重起動はだめですよ。\n"},
        {"The replay was not saved.", "", "", ": The replay was not saved.\n"},
        {"Cannot open Data/\xFF.bmp.", "Data/\xFF.bmp のファイルが開けない。", "LoadBMP",
         "LoadBMP: Cannot open Data/?.bmp. Data/?.bmp のファイルが開けない。\n"},
        {nullptr, nullptr, nullptr, ": \n"},
    };
    for (const auto& c : cases) {
        // GoogleTest allows one stderr capture at a time, so each case must collect its output
        // before the next begins.
        testing::internal::CaptureStderr();
        ShowMessageBox(nullptr, c.sentence, c.text, c.caption);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.want);
    }
    // Reached even after a mismatch, since EXPECT_EQ records the failure and carries on.
    PlatformQuit();
}

}  // namespace
