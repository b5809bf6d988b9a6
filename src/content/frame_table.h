// Frame tables: the rectangles of a packed sprite sheet by sprite name, as the sheet packer writes
// them and the script assembler reads them (`frames "Stage1.frames"`). The text form:
//   sheet "NAME.bmp" W H     first: the bitmap the rectangles belong to and its size
//   NAME X Y W H             one frame; a strip's frames are NAME.0, NAME.1 ...
// '#' starts a comment. Every rectangle lies inside the sheet and no name appears twice.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "content/text_reader.h"

struct FrameRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct FrameTable {
    std::string sheet;  // the bitmap's file name, as a script's `sheet` line gives it
    int32_t width = 0, height = 0;
    std::vector<std::pair<std::string, FrameRect>> frames;  // in the packer's list order
    std::map<std::string, size_t> index;                    // name -> entry of `frames`
};

// Reads `text`; errors are "fileName:line: message". Succeeds when `errors` stays empty.
bool ParseFrameTable(const std::string& text, const std::string& fileName, FrameTable* out,
                     std::vector<std::string>* errors);
// The text ParseFrameTable reads back into the same table; `source` goes into the heading comment.
std::string FrameTableText(const FrameTable& table, const std::string& source);

// The lines of the list and table texts, split into words by the shared text reader: a string
// keeps its quotes around its bytes; '#' outside strings ends the line. Errors go to `errors` as
// "fileName:line: message".
class ListLines {
  public:
    ListLines(const std::string& text, const std::string& fileName, std::vector<std::string>* errors)
        : lines_(SplitTextLines(text)), fileName_(fileName), errors_(errors) {}
    // The next line that holds words; false at the end. A line the reader refuses (an unclosed
    // string, a bad escape) is reported and skipped.
    bool Next(int* number, std::vector<std::string>* words);
    void Fail(int line, const std::string& message) { errors_->push_back(TextErrorAt(fileName_, line, message)); }
    int Count() const { return lines_.empty() ? 0 : lines_.back().number; }  // lines in the text

  private:
    std::vector<TextLine> lines_;
    const std::string& fileName_;
    std::vector<std::string>* errors_;
    size_t next_ = 0;
};

// A whole decimal word in lo..hi (six digits at most).
template <typename T>
bool ListNumber(const std::string& s, int64_t lo, int64_t hi, T* out) {
    if (s.empty() || s.size() > 6) return false;
    int64_t v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + (ch - '0');
    }
    if (v < lo || v > hi) return false;
    *out = static_cast<T>(v);
    return true;
}

// A relative path that stays inside its folder: no "..", no leading '/', no empty part, no NUL.
bool IsInsideFolder(const std::string& path);
// A name of letters, digits and '_' that does not start with a digit.
bool IsSpriteName(const std::string& s);
