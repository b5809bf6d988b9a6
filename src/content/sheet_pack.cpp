// Sheet packing on a skyline: the tallest pieces go first, each at the highest free place that
// holds it (leftmost among equals), which keeps sheets of a few dozen sprites tight without
// a search. A strip is one piece, so its frames stay side by side in order.
#include "content/sheet_pack.h"

#include <algorithm>
#include <map>

#include "base/pixels.h"
#include "content/png_image.h"

namespace {

constexpr int64_t kMaxSide = 16384;
// Transparent columns and rows between frames: a scaled draw clipped at the field's edge can round
// one pixel past its frame, which must find nothing there rather than a neighbour's pixels.
constexpr int64_t kGap = 1;

struct Piece {
    std::string name;
    int line;
    int frames;
    Picture8 picture;
    int32_t x = -1, y = -1;
};

// The skyline: segments [x, x + width) whose free space starts at row y, left to right.
struct Segment {
    int64_t x, y, width;
};

bool Place(std::vector<Segment>* sky, int64_t sheetW, int64_t sheetH, int64_t w, int64_t h, int64_t* outX,
           int64_t* outY) {
    int64_t bestY = -1, bestX = 0;
    size_t bestAt = 0;
    for (size_t i = 0; i < sky->size(); ++i) {
        const int64_t x = (*sky)[i].x;
        if (x + w > sheetW) break;
        int64_t y = 0;
        for (size_t j = i; j < sky->size() && (*sky)[j].x < x + w; ++j) y = std::max(y, (*sky)[j].y);
        if (y + h > sheetH) continue;
        if (bestY < 0 || y < bestY) bestY = y, bestX = x, bestAt = i;
    }
    if (bestY < 0) return false;
    // The piece's span becomes one segment at its bottom; segments it covers shrink or go.
    std::vector<Segment>& s = *sky;
    const int64_t right = bestX + w;
    size_t j = bestAt;
    while (j < s.size() && s[j].x + s[j].width <= right) ++j;
    if (j < s.size() && s[j].x < right) {
        s[j].width -= right - s[j].x;
        s[j].x = right;
    }
    s.erase(s.begin() + long(bestAt), s.begin() + long(j));
    s.insert(s.begin() + long(bestAt), Segment{bestX, bestY + h, w});
    *outX = bestX;
    *outY = bestY;
    return true;
}

}  // namespace

SheetPackResult PackSheet(const std::string& text, const std::string& listName, const Rgb palette[256],
                          const SpriteFileReader& read) {
    SheetPackResult res;
    int64_t sheetW = 0, sheetH = 0;
    int sizeLine = 0;  // the size line, even one in error
    std::vector<Piece> pieces;
    std::map<std::string, int> seen;  // sprite name -> its line
    ListLines lines(text, listName, &res.errors);
    std::vector<std::string> w;
    for (int number; lines.Next(&number, &w);) {
        if (w[0] == "size") {
            if (sizeLine) {
                lines.Fail(number,
                           "the size is given twice (first at line " + std::to_string(sizeLine) + ")");
                continue;
            }
            sizeLine = number;
            if (w.size() != 3 || !ListNumber(w[1], 1, kMaxSide, &sheetW) ||
                !ListNumber(w[2], 1, kMaxSide, &sheetH)) {
                lines.Fail(number, "size takes a width and a height, 1..16384 each");
            } else if (sheetW * sheetH > kMaxPngPixels) {
                lines.Fail(number, "a sheet of " + w[1] + " x " + w[2] + " pixels is too large (at most " +
                                       std::to_string(kMaxPngPixels) + ")");
            }
            continue;
        }
        if (w[0] != "sprite") {
            lines.Fail(number, "unknown statement '" + w[0] + "' (size or sprite)");
            continue;
        }
        // Then an optional frame count and an optional "quantise", in that order.
        int64_t frames = 1;
        PngReadOptions options;
        options.quantise = w.size() > 3 && w.back() == "quantise";
        const size_t words = w.size() - (options.quantise ? 1 : 0);
        if ((words != 3 && words != 4) || w[2].size() < 3 || w[2].front() != '"' ||
            (words == 4 && !ListNumber(w[3], 1, kMaxSide, &frames))) {
            lines.Fail(number,
                       "sprite takes a name, a quoted PNG file, an optional frame count (1..16384) "
                       "and an optional quantise");
            continue;
        }
        const std::string name = w[1], file = w[2].substr(1, w[2].size() - 2);
        if (!IsSpriteName(name)) {
            lines.Fail(number,
                       "bad sprite name '" + name + "': letters, digits and _, not starting with a digit");
            continue;
        }
        if (!IsInsideFolder(file)) {
            lines.Fail(
                number,
                "\"" + file + "\" must be a relative path inside the list's folder (no '..', not absolute)");
            continue;
        }
        if (!seen.emplace(name, number).second) {
            lines.Fail(number, "sprite '" + name + "' is listed twice (first at line " +
                                   std::to_string(seen[name]) + ")");
            continue;
        }
        std::vector<uint8_t> bytes;
        std::string shown = file;
        // A folder or an unreadable file is the list's fault, at the line that names it.
        if (!read(file, &bytes, &shown)) {
            lines.Fail(number, "sprite '" + name + "': cannot read " + shown);
            continue;
        }
        Piece p{name, number, int(frames), {}};
        std::string why;
        if (!DecodePng(bytes, palette, options, &p.picture, &why)) {
            for (size_t from = 0; from <= why.size();) {
                const size_t end = std::min(why.find('\n', from), why.size());
                res.errors.push_back(shown + ": " + why.substr(from, end - from));
                from = end + 1;
            }
            continue;
        }
        if (p.picture.width % frames != 0) {
            lines.Fail(number, "\"" + file + "\" is " + std::to_string(p.picture.width) +
                                   " pixels wide, which does not split into " + std::to_string(frames) +
                                   " frames");
            continue;
        }
        pieces.push_back(std::move(p));
    }
    if (!sizeLine) {
        lines.Fail(lines.Count(), "the list gives no sheet size (size W H)");
        return res;
    }
    const std::string sheetSize = std::to_string(sheetW) + "x" + std::to_string(sheetH) + " sheet";
    auto sizeOf = [](const Picture8& p) { return std::to_string(p.width) + "x" + std::to_string(p.height); };
    for (const Piece& p : pieces)
        if (p.picture.width > sheetW || p.picture.height > sheetH)
            lines.Fail(p.line,
                       "sprite '" + p.name + "' (" + sizeOf(p.picture) + ") is larger than the " + sheetSize);
    if (!res.errors.empty()) return res;
    if (pieces.empty()) {
        lines.Fail(lines.Count(), "the list has no sprites");
        return res;
    }

    std::vector<size_t> order(pieces.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Picture8 &pa = pieces[a].picture, &pb = pieces[b].picture;
        return pa.height != pb.height ? pa.height > pb.height : pa.width > pb.width;
    });
    // Pieces that find no place are reported in list order, whatever order they were tried in.
    std::vector<std::pair<int, std::string>> misfits;
    std::vector<Segment> sky{{0, 0, sheetW}};
    for (size_t k : order) {
        Piece& p = pieces[k];
        int64_t x, y;
        // Each piece takes its gap to the right and below; past the sheet's edge it costs nothing.
        const int64_t w = p.picture.width + (p.frames - 1) * kGap;
        if (!Place(&sky, sheetW + kGap, sheetH + kGap, w + kGap, p.picture.height + kGap, &x, &y))
            misfits.emplace_back(p.line, "sprite '" + p.name + "' (" + sizeOf(p.picture) +
                                             ") does not fit: the " + sheetSize + " is full");
        else
            p.x = int32_t(x), p.y = int32_t(y);
    }
    if (!misfits.empty()) {
        std::sort(misfits.begin(), misfits.end());
        for (const auto& [line, message] : misfits) lines.Fail(line, message);
        return res;
    }

    Picture8& sheet = res.sheet;
    sheet.width = int32_t(sheetW);
    sheet.height = int32_t(sheetH);
    sheet.pixels.assign(size_t(sheetW) * size_t(sheetH), kTransparentIndex);
    std::copy(palette, palette + 256, sheet.palette);
    res.table.width = sheet.width;
    res.table.height = sheet.height;
    for (const Piece& p : pieces) {
        const Picture8& s = p.picture;
        const int32_t fw = s.width / p.frames;
        for (int f = 0; f < p.frames; ++f) {
            const int32_t x = p.x + f * (fw + int32_t(kGap));
            for (int32_t row = 0; row < s.height; ++row)
                std::copy_n(s.pixels.begin() + long(row) * s.width + long(f) * fw, fw,
                            sheet.pixels.begin() + long(p.y + row) * sheet.width + x);
            const std::string name = p.frames == 1 ? p.name : p.name + "." + std::to_string(f);
            res.table.index.emplace(name, res.table.frames.size());
            res.table.frames.emplace_back(name, FrameRect{x, p.y, fw, s.height});
        }
    }
    return res;
}
