// Bitmap writer, reader and the pixel-art text form for the content tools. Field by field,
// little-endian, so the output is the same on every host.
#include "content/bmp_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "content/byte_order.h"
#include "content/text_reader.h"

namespace {

// File header, information header and 256 palette entries of 4 bytes: 1078 bytes stand before the
// first pixel.
constexpr uint32_t kPixelOffset = 14 + 40 + 1024;

}  // namespace

// Needs `pixels` to hold width x height bytes with the top row first; the rows are copied through
// a raw pointer with no check of the vector's size.
std::vector<uint8_t> WriteBmp8(const Picture8& pic) {
    const uint32_t dataSize = static_cast<uint32_t>(pic.width) * static_cast<uint32_t>(pic.height);
    std::vector<uint8_t> out;
    out.reserve(kPixelOffset + dataSize);
    // file header
    out.push_back('B');
    out.push_back('M');
    AppendLe32(&out, kPixelOffset + dataSize);  // file size
    AppendLe16(&out, 0);                        // reserved
    AppendLe16(&out, 0);
    AppendLe32(&out, kPixelOffset);  // pixel-data offset
    // information header
    AppendLe32(&out, 40);          // header size
    AppendLe32(&out, pic.width);   // width
    AppendLe32(&out, pic.height);  // height (positive: bottom-up)
    AppendLe16(&out, 1);           // planes
    AppendLe16(&out, 8);           // bit count
    AppendLe32(&out, 0);           // compression
    AppendLe32(&out, dataSize);    // image size
    AppendLe32(&out, 2835);        // 72 dpi
    AppendLe32(&out, 2835);
    AppendLe32(&out, 256);  // colours used
    AppendLe32(&out, 0);    // colours important
    // A palette entry is stored as blue, green, red and a zero byte, the reverse of the order in
    // Rgb; ReadBmp8 swaps it back.
    for (const Rgb& c : pic.palette) {
        out.push_back(c.blue);
        out.push_back(c.green);
        out.push_back(c.red);
        out.push_back(0);
    }
    // The positive height in the header promises the bottom row first, so a picture of height 3 is
    // written as rows 2, 1, 0.
    for (int32_t r = pic.height - 1; r >= 0; --r) {
        const uint8_t* row = pic.pixels.data() + static_cast<size_t>(r) * pic.width;
        out.insert(out.end(), row, row + pic.width);
    }
    return out;
}

// Puts a four-byte mark before the bitmap. Read as a little-endian number it is 0x06011983, the
// value by which ReadBmp8 recognises the wrapper and skips it.
std::vector<uint8_t> WrapHcs(const std::vector<uint8_t>& bmp) {
    std::vector<uint8_t> out(4 + bmp.size());
    out[0] = 0x83, out[1] = 0x19, out[2] = 0x01, out[3] = 0x06;
    std::copy(bmp.begin(), bmp.end(), out.begin() + 4);
    return out;
}

// Accepts a bare bitmap or one from WrapHcs. `*out` is changed only after every check has passed;
// a refusal sets `*error`, which must not be null, and leaves the picture as it was.
bool ReadBmp8(const std::vector<uint8_t>& bytes, Picture8* out, std::string* error) {
    size_t at = 0;
    if (bytes.size() >= 4 && GetLe32(bytes.data()) == 0x06011983) at = 4;
    // This one test covers both headers and the palette, so the fixed offsets read below all lie
    // inside `bytes`.
    if (bytes.size() < at + kPixelOffset) return *error = "file too short for an 8-bit bitmap", false;
    const uint8_t* p = bytes.data() + at;
    if (p[0] != 'B' || p[1] != 'M') return *error = "not a bitmap (no \"BM\")", false;
    const uint8_t* info = p + 14;
    // The header size must be exactly 40 because the palette and the pixels are taken from fixed
    // places behind it.
    if (GetLe32(info) != 40 || GetLe16(info + 12) != 1 || GetLe32(info + 16) != 0)
        return *error = "unsupported header, planes or compression", false;
    if (GetLe16(info + 14) != 8) return *error = "not 8 bits per pixel", false;
    const int32_t w = static_cast<int32_t>(GetLe32(info + 4)), h = static_cast<int32_t>(GetLe32(info + 8));
    // Refusing negative heights leaves out top-down bitmaps, which the row flip below would turn
    // over. The upper limit keeps w * h at 268435456 or less.
    if (w < 0 || h < 0 || w > 16384 || h > 16384) return *error = "bad size", false;
    const size_t size = static_cast<size_t>(w) * h;
    if (bytes.size() < at + kPixelOffset + size) return *error = "pixel data cut short", false;
    out->width = w;
    out->height = h;
    for (int i = 0; i < 256; ++i)
        out->palette[i] = Rgb{info[40 + 4 * i + 2], info[40 + 4 * i + 1], info[40 + 4 * i]};
    out->pixels.assign(size, 0);
    const uint8_t* data = p + kPixelOffset;
    // Undoes the bottom-up order: with h = 3, picture row 0 comes from file row 2.
    for (int32_t r = 0; r < h; ++r)
        std::memcpy(out->pixels.data() + static_cast<size_t>(r) * w,
                    data + static_cast<size_t>(h - 1 - r) * w, w);
    return true;
}

namespace {

// Pixel art has no strings: '"' may be a key. '#' at the start of a word starts a comment.
constexpr TextSyntax kArtSyntax{"#", false, false, false};
// A palette entry may carry a comment right after its last number.
constexpr TextSyntax kPaletteSyntax{"#", true, false, false};

// The words own their text, so they stay valid when the caller moves on to another line.
std::vector<std::string> Words(std::string_view line, const TextSyntax& syntax = kArtSyntax) {
    std::vector<TextToken> t;
    std::string unused;
    TokenizeTextLine(line, syntax, &t, &unused);  // cannot fail without strings
    std::vector<std::string> w;
    for (TextToken& k : t) w.push_back(std::move(k.text));
    return w;
}

}  // namespace

// Good entries go straight into `palette` even when other lines fail, and a repeated index keeps
// its last colour. `file` is only passed on into the errors, to tell them from those of the art
// text.
bool ParsePaletteText(const std::string& text, Rgb* palette, std::vector<PixelArtError>* errors,
                      const std::string& file) {
    const size_t before = errors->size();
    for (const TextLine& line : SplitTextLines(text)) {
        const int lineNo = line.number;
        const std::vector<std::string> v = Words(line.text, kPaletteSyntax);
        if (v.empty()) continue;
        int64_t a, b, c, d;
        // The count is tested first, so v[0] to v[3] exist when they are read; the range 0..255
        // keeps palette[a] inside its 256 entries.
        if (v.size() != 4 || !ReadTextInteger(v[0], 0, 255, &a) || !ReadTextInteger(v[1], 0, 255, &b) ||
            !ReadTextInteger(v[2], 0, 255, &c) || !ReadTextInteger(v[3], 0, 255, &d)) {
            errors->push_back({lineNo, "expected: INDEX R G B (each 0..255)", file});
            continue;
        }
        palette[a] = Rgb{static_cast<uint8_t>(b), static_cast<uint8_t>(c), static_cast<uint8_t>(d)};
    }
    // Compared with the count at entry, because the caller's list may already hold errors from
    // elsewhere.
    return errors->size() == before;
}

// Runs the statements in order on a local picture, so later ones paint over earlier ones. Most
// errors are collected and the reading goes on, to report several at once; `*out` is assigned only
// when this call added none.
bool AssemblePixelArt(const std::string& text, Picture8* out, std::vector<PixelArtError>* errors,
                      ReadFileFn readFile) {
    const std::vector<TextLine> lines = SplitTextLines(text);
    size_t next = 0;
    std::string_view line;
    int lineNo = 0;
    // The next line, for the statements that read the lines after them too.
    auto getLine = [&] {
        // Moves `line` and `lineNo` together, so err() names the line read last, also inside a
        // palette or a grid. At the end of the text both keep their old values.
        if (next >= lines.size()) return false;
        line = lines[next].text;
        lineNo = lines[next++].number;
        return true;
    };
    const size_t before = errors->size();
    auto err = [&](const std::string& m) { errors->push_back({lineNo, m, ""}); };
    std::map<char, uint8_t> keys;
    int64_t fill = 0;
    bool sized = false;
    Picture8 pic;
    bool haveGrid = false;
    while (getLine()) {
        const std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        const std::string& op = w[0];
        int64_t a, b, c, d, e;
        if (op == "size") {
            if (w.size() != 3 || !ReadTextInteger(w[1], 1, 16384, &a) ||
                !ReadTextInteger(w[2], 1, 16384, &b)) {
                err("expected: size W H (1..16384)");
                continue;
            }
            if (sized) err("size given twice");
            pic.width = static_cast<int32_t>(a);
            pic.height = static_cast<int32_t>(b);
            // Starts from the current fill, so a "fill" placed before "size" takes effect here.
            pic.pixels.assign(static_cast<size_t>(a) * b, static_cast<uint8_t>(fill));
            sized = true;
        } else if (op == "fill") {
            // Between "size" and the grid, a fill repaints the whole picture, earlier rectangles
            // included. After a grid it leaves the pixels alone, so the drawn rows are not lost.
            if (w.size() != 2 || !ReadTextInteger(w[1], 0, 255, &fill))
                err("expected: fill INDEX (0..255)");
            else if (sized && !haveGrid)
                pic.pixels.assign(pic.pixels.size(), static_cast<uint8_t>(fill));
        } else if (op == "palette" && w.size() == 2) {
            std::vector<uint8_t> bytes;
            // `readFile` may be empty, for callers without file access; a named palette is then an
            // error like an unreadable one.
            if (!readFile || !readFile(w[1], &bytes)) {
                err("cannot read palette file '" + w[1] + "'");
                continue;
            }
            // Read into a separate picture, so that only the palette is taken over and the size
            // and pixels being assembled stay untouched.
            Picture8 other;
            std::string why;
            // 0x83 is the first byte WrapHcs writes. Anything that starts neither with it nor with
            // "BM" is read as palette text.
            if (bytes.size() >= 2 && ((bytes[0] == 'B' && bytes[1] == 'M') || bytes[0] == 0x83)) {
                if (ReadBmp8(bytes, &other, &why))
                    std::copy(std::begin(other.palette), std::end(other.palette), pic.palette);
                else
                    err("palette file '" + w[1] + "': " + why);
            } else {
                ParsePaletteText(std::string(bytes.begin(), bytes.end()), pic.palette, errors, w[1]);
            }
        } else if (op == "palette") {
            // Takes the following lines as entries until "end" or the end of the text. When "end"
            // is forgotten, the statements after it are reported as bad entries.
            while (getLine()) {
                const std::vector<std::string> v = Words(line);
                if (v.empty()) continue;
                if (v[0] == "end") break;
                if (v.size() != 4 || !ReadTextInteger(v[0], 0, 255, &a) ||
                    !ReadTextInteger(v[1], 0, 255, &b) || !ReadTextInteger(v[2], 0, 255, &c) ||
                    !ReadTextInteger(v[3], 0, 255, &d)) {
                    err("expected: INDEX R G B (each 0..255) or end");
                    continue;
                }
                pic.palette[a] =
                    Rgb{static_cast<uint8_t>(b), static_cast<uint8_t>(c), static_cast<uint8_t>(d)};
            }
        } else if (op == "key") {
            // '#' cannot be a key because a grid line that starts with it is skipped as a comment.
            if (w.size() != 3 || w[1].size() != 1 || w[1][0] == '#' || !ReadTextInteger(w[2], 0, 255, &a)) {
                err("expected: key CHAR INDEX (CHAR not '#')");
                continue;
            }
            // Giving a character again replaces its colour for the grids that follow; rows already
            // drawn hold indexes and do not change.
            keys[w[1][0]] = static_cast<uint8_t>(a);
        } else if (op == "grid") {
            // Stops instead of going on: without a size the number of rows is unknown, and each
            // row would be reported as an unknown statement.
            if (!sized) {
                err("grid before size");
                return false;
            }
            haveGrid = true;
            // `r` advances for every line except comments. A faulty row still uses up its place,
            // so one mistake does not shift the rows below it or make the grid take a line too
            // many.
            for (int32_t r = 0; r < pic.height;) {
                if (!getLine()) {
                    err("grid ends after " + std::to_string(r) + " of " + std::to_string(pic.height) +
                        " rows");
                    return false;
                }
                // Rows are taken raw, not split into words, so each character is one pixel. An
                // empty line is not skipped: it counts as a row of 0 characters and is reported.
                if (!line.empty() && line[0] == '#') continue;
                if (static_cast<int32_t>(line.size()) != pic.width) {
                    err("grid row has " + std::to_string(line.size()) + " characters, expected " +
                        std::to_string(pic.width));
                } else {
                    for (int32_t x = 0; x < pic.width; ++x) {
                        auto k = keys.find(line[x]);
                        if (k == keys.end()) {
                            err(std::string("character '") + line[x] + "' has no key");
                            // One error per row is enough; a missing key would otherwise be
                            // reported for every pixel that uses it.
                            break;
                        }
                        pic.pixels[static_cast<size_t>(r) * pic.width + x] = k->second;
                    }
                }
                ++r;
            }
        } else if (op == "rect") {
            if (!sized) {
                err("rect before size");
                continue;
            }
            if (w.size() != 6 || !ReadTextInteger(w[1], 0, 16384, &a) ||
                !ReadTextInteger(w[2], 0, 16384, &b) || !ReadTextInteger(w[3], 0, 16384, &c) ||
                !ReadTextInteger(w[4], 0, 16384, &d) || !ReadTextInteger(w[5], 0, 255, &e)) {
                err("expected: rect X Y W H INDEX");
                continue;
            }
            // The sums are 64-bit and reach at most 32768. Touching the edge is allowed: X 10 with
            // W 6 fits a width of 16, while W 7 does not. A width or height of 0 paints nothing.
            if (a + c > pic.width || b + d > pic.height) {
                err("rect lies outside the picture");
                continue;
            }
            for (int64_t y = b; y < b + d; ++y)
                std::memset(pic.pixels.data() + y * pic.width + a, static_cast<int>(e),
                            static_cast<size_t>(c));
        } else {
            err("unknown statement '" + op + "'");
        }
    }
    if (!sized) {
        lineNo = 0;
        err("no size given");
    }
    if (errors->size() != before) return false;
    *out = pic;
    return true;
}

// Writes the statements AssemblePixelArt reads, with all 256 palette entries, so that colours no
// pixel uses are kept too.
std::string DisassemblePixelArt(const Picture8& pic) {
    std::ostringstream o;
    o << "size " << pic.width << ' ' << pic.height << "\npalette\n";
    for (int i = 0; i < 256; ++i)
        o << i << ' ' << int(pic.palette[i].red) << ' ' << int(pic.palette[i].green) << ' '
          << int(pic.palette[i].blue) << '\n';
    o << "end\n";
    // One printable character per used colour; pictures with more colours than characters fall back
    // to rectangles of single pixels, which are still exact.
    static const char kChars[] =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.,:;!?$%&*+-=/<>()[]{}@^_~|'\"`\\";
    // Only colours that occur in the pixels get a character. The list above leaves out the space,
    // which separates words, and '#', which starts a comment.
    bool used[256] = {};
    for (uint8_t p : pic.pixels) used[p] = true;
    char map[256] = {};
    size_t next = 0;
    bool fits = true;
    for (int i = 0; i < 256; ++i) {
        if (!used[i]) continue;
        // sizeof counts the closing zero too, hence the + 1: the 93 characters serve 93 colours,
        // and a 94th switches to rectangles.
        if (next + 1 >= sizeof kChars) {
            fits = false;
            break;
        }
        map[i] = kChars[next++];
    }
    if (fits) {
        // The keys must come before the grid, because the assembler looks each character up while
        // it reads the rows.
        for (int i = 0; i < 256; ++i)
            if (used[i]) o << "key " << map[i] << ' ' << i << '\n';
        o << "grid\n";
        for (int32_t r = 0; r < pic.height; ++r) {
            for (int32_t x = 0; x < pic.width; ++x)
                o << map[pic.pixels[static_cast<size_t>(r) * pic.width + x]];
            o << '\n';
        }
    } else {
        // One line per pixel, so a 16 x 16 picture takes 256 of them. Every pixel is named, so no
        // "fill" is needed.
        for (int32_t r = 0; r < pic.height; ++r)
            for (int32_t x = 0; x < pic.width; ++x)
                o << "rect " << x << ' ' << r << " 1 1 "
                  << int(pic.pixels[static_cast<size_t>(r) * pic.width + x]) << '\n';
    }
    return o.str();
}
