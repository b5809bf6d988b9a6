// The frame table text: a heading line for the sheet, then one rectangle per line.
#include "content/frame_table.h"

#include <cctype>

#include "base/folder_names.h"
#include "content/text_reader.h"

namespace {

// Positions, sides and frame numbers are all held to this limit, so a sum such as x + width is at
// most 32768 and cannot overflow int32_t.
constexpr int64_t kMaxSide = 16384;  // the bitmap tools' limit

// NAME or NAME.N: a sprite, or frame N of a strip.
bool IsFrameName(const std::string& s) {
    const size_t dot = s.find('.');
    if (dot == std::string::npos) return IsSpriteName(s);
    int n;
    // A leading zero is refused, so a frame has one spelling only: "Walk.0" passes because a
    // single character follows the dot, "Walk.10" passes, and "Walk.07" fails. A second dot fails
    // too, since ListNumber takes digits only.
    return IsSpriteName(s.substr(0, dot)) && ListNumber(s.substr(dot + 1), 0, kMaxSide, &n) &&
           (s.size() == dot + 2 || s[dot + 1] != '0');
}

}  // namespace

// The shared rule, and stricter: no empty part and no backslash at all.
bool IsInsideFolder(const std::string& path) {
    // A NUL would end the name early wherever it becomes a C string: it names another file.
    return !path.empty() && path.find('\0') == std::string::npos && path.find('\\') == std::string::npos &&
           path.find("//") == std::string::npos && path.back() != '/' && StaysInFolder(path.data(), path.size());
}

// The dot is refused here, which leaves it free to separate a strip's name from its frame number
// in IsFrameName.
bool IsSpriteName(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return false;
    return true;
}

bool ListLines::Next(int* number, std::vector<std::string>* words) {
    static constexpr TextSyntax kListSyntax{};
    while (next_ < lines_.size()) {
        const TextLine& line = lines_[next_++];
        *number = line.number;
        words->clear();
        std::vector<TextToken> tokens;
        std::string error;
        if (!TokenizeTextLine(line.text, kListSyntax, &tokens, &error)) {
            Fail(line.number, error);
            continue;
        }
        // The quotes go back on so that callers can tell a string from a bare word;
        // ParseFrameTable tests for them on the sheet's file name.
        for (TextToken& t : tokens) words->push_back(t.quoted ? '"' + t.text + '"' : std::move(t.text));
        if (!words->empty()) return true;
    }
    return false;
}

bool ParseFrameTable(const std::string& text, const std::string& fileName, FrameTable* out,
                     std::vector<std::string>* errors) {
    *out = FrameTable{};
    // The caller's list may already hold errors from other texts, so success is judged by what
    // this call adds.
    const size_t before = errors->size();
    bool haveSheet = false;
    ListLines lines(text, fileName, errors);
    std::vector<std::string> w;
    for (int number; lines.Next(&number, &w);) {
        if (w[0] == "sheet") {
            if (haveSheet) {
                lines.Fail(number, "the sheet is named twice");
                continue;
            }
            // Two quotes around nothing make a word of size 2, so the minimum of 3 refuses an
            // empty file name.
            if (w.size() != 4 || w[1].size() < 3 || w[1].front() != '"' ||
                !ListNumber(w[2], 1, kMaxSide, &out->width) || !ListNumber(w[3], 1, kMaxSide, &out->height)) {
                lines.Fail(number, "sheet takes a quoted file name, a width and a height (1..16384)");
                continue;
            }
            out->sheet = w[1].substr(1, w[1].size() - 2);
            haveSheet = true;
            continue;
        }
        // Without the sheet's size no rectangle can be checked, so reading stops here; other bad
        // lines are reported and skipped.
        if (!haveSheet) {
            lines.Fail(number, "the table must start with its sheet line");
            return false;
        }
        FrameRect r;
        if (w.size() != 5 || !IsFrameName(w[0]) || !ListNumber(w[1], 0, kMaxSide, &r.x) ||
            !ListNumber(w[2], 0, kMaxSide, &r.y) || !ListNumber(w[3], 1, kMaxSide, &r.width) ||
            !ListNumber(w[4], 1, kMaxSide, &r.height)) {
            lines.Fail(number, "a frame is a name and x y width height");
            continue;
        }
        // A frame may touch the edge: on a 200 wide sheet x 190 with width 10 passes, width 11
        // does not.
        if (r.x + r.width > out->width || r.y + r.height > out->height) {
            lines.Fail(number, "frame '" + w[0] + "' reaches outside the " + std::to_string(out->width) +
                                   "x" + std::to_string(out->height) + " sheet");
            continue;
        }
        // The size before the append is the position the new frame will take, so the append must
        // follow directly. A repeated name keeps its first rectangle.
        if (!out->index.emplace(w[0], out->frames.size()).second) {
            lines.Fail(number, "frame '" + w[0] + "' is named twice");
            continue;
        }
        out->frames.emplace_back(w[0], r);
    }
    // Said only when nothing else went wrong, so a faulty sheet line is not reported a second time
    // as a missing one.
    if (!haveSheet && errors->size() == before) lines.Fail(lines.Count(), "the table names no sheet");
    return errors->size() == before;
}

namespace {
// A name as the comment line shows it: as it stands, or quoted with escapes where a control character
// would end the comment early.
std::string CommentName(const std::string& name) {
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return QuoteText(name);
    return name;
}
}  // namespace

std::string FrameTableText(const FrameTable& t, const std::string& source) {
    std::string out =
        "# The frames of " + CommentName(t.sheet) + ", packed from " + CommentName(source) + " by zbmp pack.\n";
    // Quoted with the reader's escapes, so that any name it took reads back the same.
    out += "sheet " + QuoteText(t.sheet) + " " + std::to_string(t.width) + " " + std::to_string(t.height) + "\n";
    for (const auto& [name, r] : t.frames)
        out += name + " " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) +
               " " + std::to_string(r.height) + "\n";
    return out;
}
