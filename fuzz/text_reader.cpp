// Arbitrary text through the shared text reader with each syntax the formats use. Nothing may
// crash, every string written back by QuoteText must read as the same bytes, and numbers must
// stay inside the range they were read against.
#include "content/text_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static constexpr TextSyntax kSyntaxes[] = {
        {"#;", true, true}, {"#", true, false}, {"#", false, false}, {"", true, false}};
    std::vector<TextToken> tokens, back;
    for (const TextLine& line : SplitTextLines(text)) {
        if (line.text.find('\n') != std::string_view::npos) std::abort();
        for (const TextSyntax& syntax : kSyntaxes) {
            std::string err;
            if (!TokenizeTextLine(line.text, syntax, &tokens, &err)) continue;
            for (const TextToken& t : tokens) {
                if (t.quoted) {
                    if (!TokenizeTextLine(QuoteText(t.text), syntax, &back, &err) || back.size() != 1 ||
                        back[0].text != t.text)
                        std::abort();
                    continue;
                }
                int64_t v;
                if (ReadTextInteger(t.text, -1000, 1000, &v) && (v < -1000 || v > 1000)) std::abort();
            }
        }
    }
    return 0;
}
