// Message boxes. The line on stderr is always written, so that failures are visible in logs and
// headless runs; a backend with a desktop also shows a modal box. File names reach the text from data
// files and the command line, so the text is made valid UTF-8 before anyone draws or prints it.
#include "platform/message_box.h"

#include <cstdint>
#include <cstdio>

#include "platform/common/backend.h"

namespace {

// Length of the well-formed sequence at `at`, or 0 (the rules of Unicode's table 3-7).
size_t SequenceLength(std::string_view s, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (at + length > s.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

std::string ValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = SequenceLength(bytes, at);
        if (length == 0) {
            out += '?';
            ++at;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    return out;
}

void ShowMessageBox(WindowHandle owner, const char* sentence, const char* text, const char* caption) {
    const std::string first = ValidUtf8(sentence ? sentence : "");
    const std::string rest = ValidUtf8(text ? text : "");
    const std::string title = ValidUtf8(caption ? caption : "");
    std::fprintf(stderr, "%s: %s%s%s\n", title.c_str(), first.c_str(), rest.empty() ? "" : " ", rest.c_str());
    std::fflush(stderr);
    if (!Backend().messageBox) return;
    const std::string box = rest.empty() ? first : first + "\n" + rest;
    Backend().messageBox(owner, box.c_str(), title.empty() ? "Zelvane" : title.c_str());
}
