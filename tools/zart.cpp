// zart: makes the interface pictures from their text sources: the game palette, the pixel font and
// the list of parts. It draws every part (labels in the font, glyphs, the title picture, the logo,
// the gauge, grids of pixel art), packs them into one sheet and writes the frame bitmap, the sheet
// and the parts table.
//   zart --palette palette.txt --font font.txt --parts parts.txt --out DIR [--listing FILE]
// Writes DIR/BB.hcs, DIR/<sheet name> and DIR/Title.gpt; the listing is the table as text.
// Errors go to stderr as "file:line: message" and nothing is written.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/pixels.h"
#include "content/bmp_writer.h"
#include "content/interface_parts.h"
#include "content/parts_table_format.h"
#include "tool_files.h"

namespace {

// Each part is drawn as its line is read, so the palette must be complete before the font, and
// both before the parts list. Text becomes a Mask of ink, Letter colours that onto a Canvas, and
// Pack gives each canvas its place in the sheet that main copies it to. Canvases hold palette
// indices, found by colour through Palette::Nearest, with kTransparentIndex for empty pixels. One
// Errors object runs through all the readers: they go on after a bad line to report more, then
// return false if the count has grown, which stops main before the next step.
constexpr int kSheetWidth = 320;

// The count only grows. A reader notes it before its loop and compares at the end, so errors of an
// earlier reader don't count against it.
struct Errors {
    int count = 0;
    void Report(const std::string& file, int line, const std::string& message) {
        std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, message.c_str());
        ++count;
    }
};

// Blank lines are kept, because callers take index + 1 as the line number in their messages. The
// file is opened as binary, so the '\r' of a CRLF ending has to be removed here.
std::vector<std::string> ReadLines(const std::string& path, Errors* errors) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors->Report(path, 1, "cannot open the file");
        return {};
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A '#' starts a comment only where a token would begin, and a quoted token keeps its quotes,
// spaces and '#'. So `label "A # B" x#y # note` gives three tokens: label, "A # B" with its
// quotes, and x#y.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size() || line[i] == '#') break;
        size_t j = i;
        if (line[i] == '"') {
            j = line.find('"', i + 1);
            // An unclosed quote takes the rest of the line. The label branch of ReadParts then
            // rejects it, since it wants a quote at both ends.
            j = j == std::string::npos ? line.size() : j + 1;
        } else {
            while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        }
        out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// The whole string must be a decimal number within lo..hi. *out is written only on success, so a
// caller's default survives a failed attempt.
bool ToInt(const std::string& s, long lo, long hi, long* out) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // strtol gives 0 for an empty string with `end` at the terminator, which would pass as a
    // number, hence the separate test. A number too large for long comes back as the type's limit
    // and fails the range test.
    if (s.empty() || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// ---- colours ----

struct Colour {
    // On the 0..255 scale of the palette, but not held to it: dithering may push a component below
    // 0 or above 255 before the search for the nearest entry.
    double r, g, b;
};

// Because t is clamped here, callers may pass weights that run past the ends, as the planet does
// with light + 0.3.
Colour Mix(Colour a, Colour b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

struct Palette {
    Rgb entries[256] = {};

    // Squared distance weighted by channel, green counting most. The transparent index is skipped
    // so that a drawn pixel can't turn into a hole, and on a tie the lowest index wins because the
    // comparison is strict.
    int Nearest(Colour c) const {
        int best = 0;
        double bestD = 1e30;
        for (int i = 0; i < 256; ++i) {
            if (i == kTransparentIndex) continue;
            double dr = entries[i].red - c.r, dg = entries[i].green - c.g, db = entries[i].blue - c.b;
            double d = dr * dr * 0.30 + dg * dg * 0.59 + db * db * 0.11;
            if (d < bestD) bestD = d, best = i;
        }
        return best;
    }
    // Ordered dithering keeps the gradients of large pictures from banding.
    int Dithered(Colour c, int x, int y) const {
        // The table's 0..15 becomes an offset of -22.5..22.5, added to all three channels alike.
        // At (0,0) it is (0 - 7.5) * 3 = -22.5, at (1,0) it is (8 - 7.5) * 3 = 1.5. It depends
        // only on the position, so neighbouring areas share one pattern.
        static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
        double o = (kBayer[y & 3][x & 3] - 7.5) * 3.0;
        return Nearest({c.r + o, c.g + o, c.b + o});
    }
};

// Every index from 0 to 255 must be given exactly once, in any order.
bool ReadPalette(const std::string& path, Palette* out, Errors* errors) {
    std::vector<std::string> lines = ReadLines(path, errors);
    bool seen[256] = {};
    int before = errors->count;
    for (size_t n = 0; n < lines.size(); ++n) {
        std::vector<std::string> t = Split(lines[n]);
        if (t.empty()) continue;
        long i = 0, r = 0, g = 0, b = 0;
        if (t.size() != 4 || !ToInt(t[0], 0, 255, &i) || !ToInt(t[1], 0, 255, &r) ||
            !ToInt(t[2], 0, 255, &g) || !ToInt(t[3], 0, 255, &b)) {
            errors->Report(path, int(n + 1), "expected INDEX RED GREEN BLUE, each 0..255");
            continue;
        }
        if (seen[i]) errors->Report(path, int(n + 1), "colour " + std::to_string(i) + " is given twice");
        seen[i] = true;
        out->entries[i] = {uint8_t(r), uint8_t(g), uint8_t(b)};
    }
    // Gaps are looked for only when all the lines were good, since a rejected line would otherwise
    // also show up as a missing colour. The first gap is enough to report.
    if (errors->count == before)
        for (int i = 0; i < 256; ++i)
            if (!seen[i]) {
                errors->Report(path, int(lines.size()), "colour " + std::to_string(i) + " is missing");
                break;
            }
    return errors->count == before;
}

// ---- font ----

struct Glyph {
    // Set by the first row. After a successful ReadFont each glyph has seven rows of this width,
    // and TextMask and GlyphPart index the rows without checking again.
    int width = 0;
    std::vector<std::string> rows;  // 7 rows of 'X' and '.'
};

// The two sets are separate, so a character may be in both. TextMask uses only `glyphs`; `small`
// is read by the part kind of that name.
struct Font {
    std::map<char, Glyph> glyphs;
    std::map<char, Glyph> small;
};

constexpr int kGlyphRows = 7;

// Lines are examined whole, not through Split, so that '#' or a space can be the named character:
// "glyph #" has seven characters and the name is at index 6.
bool ReadFont(const std::string& path, Font* font, Errors* errors) {
    std::vector<std::string> lines = ReadLines(path, errors);
    int before = errors->count;
    Glyph* open = nullptr;
    int openLine = 0;
    // The row count can be judged only when a glyph ends, so this must run at each new header and
    // once more after the last line.
    auto close = [&]() {
        if (open && int(open->rows.size()) != kGlyphRows)
            errors->Report(path, openLine, "a glyph has seven rows");
        open = nullptr;
    };
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("glyph ", 0) == 0 || line.rfind("small ", 0) == 0) {
            close();
            if (line.size() != 7) {
                errors->Report(path, int(n + 1), "name one character after 'glyph' or 'small'");
                continue;
            }
            auto& set = line[0] == 'g' ? font->glyphs : font->small;
            if (set.count(line[6])) errors->Report(path, int(n + 1), "the character is defined twice");
            // The pointer stays good while other characters are added, because a std::map doesn't
            // move its elements.
            open = &set[line[6]];
            *open = Glyph{};
            openLine = int(n + 1);
            continue;
        }
        if (!open) {
            errors->Report(path, int(n + 1), "rows must follow a 'glyph' line");
            continue;
        }
        if (line.find_first_not_of("X.") != std::string::npos) {
            errors->Report(path, int(n + 1), "glyph rows hold only X and .");
            continue;
        }
        if (open->rows.empty()) open->width = int(line.size());
        if (int(line.size()) != open->width)
            errors->Report(path, int(n + 1), "rows of a glyph differ in width");
        // A surplus row is reported but not stored, so the count stays at seven and close()
        // doesn't complain about the same glyph again.
        if (open->rows.size() == kGlyphRows)
            errors->Report(path, int(n + 1), "a glyph has seven rows");
        else
            open->rows.push_back(line);
    }
    close();
    return errors->count == before;
}

// ---- canvases ----

struct Canvas {
    // Pixels are stored row by row without padding, which lets main copy a whole row with one
    // memcpy.
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    Canvas() = default;
    Canvas(int width, int height, int fill = kTransparentIndex)
        : w(width), h(height), px(size_t(width) * height, uint8_t(fill)) {}
    // Points outside are dropped, so drawing code may run over the edges, as the arms of a star in
    // row 0 do.
    void Set(int x, int y, int c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + x] = uint8_t(c);
    }
    int Get(int x, int y) const {
        return x >= 0 && y >= 0 && x < w && y < h ? px[size_t(y) * w + x] : kTransparentIndex;
    }
    // Transparent source pixels leave the target as it was, so a letter can lie on a picture
    // without a box around it.
    void Blit(const Canvas& c, int x0, int y0) {
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                if (c.Get(x, y) != kTransparentIndex) Set(x0 + x, y0 + y, c.Get(x, y));
    }
};

// Outside the mask there is no ink, which lets Letter ask about neighbours one pixel beyond the
// edges.
struct Mask {
    int w = 0, h = 0;
    std::vector<uint8_t> on;
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && on[size_t(y) * w + x]; }
};

// The text as ink, scaleX by scaleY pixels per font pixel, one font pixel between letters.
bool TextMask(const Font& font, const std::string& text, int scaleX, int scaleY, Mask* out,
              std::string* bad) {
    // This pass measures and checks every character before *out is touched; the second one draws.
    // A space is 3 wide plus the usual gap, hence the 4 below. "A B" with letters 5 wide measures
    // 5 + 1 + 3 + 1 + 5 = 15, and B is drawn from column 10 to 14.
    int width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ') {
            width += 3;
        } else if (font.glyphs.count(c)) {
            width += font.glyphs.at(c).width;
        } else {
            *bad = std::string(1, c);
            return false;
        }
        if (i + 1 < text.size()) width += 1;
    }
    out->w = width * scaleX;
    out->h = kGlyphRows * scaleY;
    out->on.assign(size_t(out->w) * out->h, 0);
    int x = 0;
    for (char c : text) {
        if (c == ' ') {
            x += 4;
            continue;
        }
        // at() can't throw here, since the first pass has returned for any character the font
        // lacks.
        const Glyph& g = font.glyphs.at(c);
        for (int r = 0; r < kGlyphRows; ++r)
            for (int k = 0; k < g.width; ++k)
                if (g.rows[r][k] == 'X')
                    for (int dy = 0; dy < scaleY; ++dy)
                        for (int dx = 0; dx < scaleX; ++dx)
                            out->on[size_t(r * scaleY + dy) * out->w + (x + k) * scaleX + dx] = 1;
        x += g.width + 1;
    }
    return true;
}

// The first three colours are the stops of the vertical ramp, read through StyleAt.
struct Style {
    Colour top, middle, bottom;
    Colour outline;
    bool shadow;
};

const std::map<std::string, Style>& Styles() {
    static const std::map<std::string, Style> kStyles = {
        {"menu", {{255, 255, 255}, {204, 220, 255}, {110, 140, 220}, {16, 16, 40}, true}},
        {"gold", {{255, 250, 210}, {255, 210, 60}, {220, 110, 0}, {50, 20, 0}, true}},
        {"red", {{255, 230, 210}, {255, 110, 60}, {190, 20, 20}, {40, 0, 0}, true}},
        {"white", {{255, 255, 255}, {230, 230, 230}, {170, 180, 204}, {16, 16, 40}, false}},
        {"metal", {{240, 244, 255}, {168, 180, 204}, {72, 84, 108}, {8, 8, 16}, true}},
    };
    return kStyles;
}

// The middle colour falls at t = 0.5. At t = 0.25 the result is halfway between top and middle, at
// 0.75 halfway between middle and bottom.
Colour StyleAt(const Style& s, double t) {
    return t < 0.5 ? Mix(s.top, s.middle, t * 2) : Mix(s.middle, s.bottom, t * 2 - 1);
}

// Ink filled with the style's vertical ramp, a one-pixel outline all round, a shadow below right.
Canvas Letter(const Palette& pal, const Mask& m, const Style& s, int padTop, int padRight, int padBottom,
              int padLeft) {
    // The outline adds a pixel on each side and the shadow one more on the right and at the
    // bottom. Ink of 20 by 14 with a shadow and no padding gives 23 by 17, with the ink starting
    // at (1,1). Padding stays transparent.
    int extra = s.shadow ? 1 : 0;
    Canvas c(m.w + 2 + extra + padLeft + padRight, m.h + 2 + extra + padTop + padBottom);
    int ox = padLeft + 1, oy = padTop + 1;
    int outline = pal.Nearest(s.outline), shadow = pal.Nearest({0, 0, 0});
    // True when the pixel or one of its eight neighbours has ink, so the outline closes round
    // corners too. It also covers the ink itself, which is painted over afterwards.
    auto near = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (m.At(x + dx, y + dy)) return true;
        return false;
    };
    // The order matters: the outline covers most of the shadow, and the ink then covers the inside
    // of the outline.
    if (s.shadow)
        for (int y = -1; y <= m.h; ++y)
            for (int x = -1; x <= m.w; ++x)
                if (near(x - 1, y - 1)) c.Set(ox + x + 1, oy + y + 1, shadow);
    for (int y = -1; y <= m.h; ++y)
        for (int x = -1; x <= m.w; ++x)
            if (near(x, y)) c.Set(ox + x, oy + y, outline);
    for (int y = 0; y < m.h; ++y) {
        // Dividing by m.h - 1 puts the exact top colour in the first row and the exact bottom
        // colour in the last. A mask one row high would divide by zero, so it takes the top
        // colour.
        int colour = pal.Nearest(StyleAt(s, m.h > 1 ? double(y) / (m.h - 1) : 0));
        for (int x = 0; x < m.w; ++x)
            if (m.At(x, y)) c.Set(ox + x, oy + y, colour);
    }
    return c;
}

// One pixel per font pixel and no shadow, whatever the style says. A glyph 5 wide becomes 7 by 9
// with its outline; padTop and padRight then add their empty rows and columns.
Canvas GlyphPart(const Palette& pal, const Glyph& g, const Style& s, int padTop, int padRight) {
    Mask m;
    m.w = g.width;
    m.h = kGlyphRows;
    m.on.assign(size_t(m.w) * m.h, 0);
    for (int r = 0; r < kGlyphRows; ++r)
        for (int k = 0; k < g.width; ++k) m.on[size_t(r) * m.w + k] = g.rows[r][k] == 'X';
    Style flat = s;
    flat.shadow = false;
    return Letter(pal, m, flat, padTop, padRight, 0, 0);
}

// ---- generated pictures ----

uint32_t NextRandom(uint32_t* state) {
    *state = *state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after very few steps, and the caller takes small
    // remainders, so the lowest eight are dropped.
    return (*state >> 8) & 0xFFFFFF;
}

void MetalPanel(const Palette& pal, Canvas* c, int x0, int x1, bool innerOnRight) {
    for (int y = 0; y < c->h; ++y)
        for (int x = x0; x < x1; ++x) {
            // x1 is exclusive, and a panel must be at least two columns wide or this divides by
            // zero.
            double across = double(x - x0) / (x1 - x0 - 1);
            // At the top the shade is 0.55 at the sides and 0.80 in the middle, which makes the
            // plate look rounded. It sinks by up to 0.15 towards the bottom.
            double shade = 0.55 + 0.25 * std::sin(across * 3.14159) - 0.15 * double(y) / c->h;
            Colour col = Mix({28, 34, 48}, {168, 180, 204}, shade);
            c->Set(x, y, pal.Dithered(col, x, y));
        }
    // Seams every 60 rows with rivets, and a lit bevel on the edge next to the play field.
    int dark = pal.Nearest({20, 24, 34}), light = pal.Nearest({208, 216, 232});
    for (int y = 0; y < c->h; y += 60) {
        for (int x = x0; x < x1; ++x) c->Set(x, y, dark), c->Set(x, y + 1, light);
        for (int rx : {x0 + 6, x1 - 7}) {
            c->Set(rx, y + 8, light);
            c->Set(rx + 1, y + 8, pal.Nearest({132, 146, 172}));
            c->Set(rx, y + 9, pal.Nearest({100, 114, 140}));
            c->Set(rx + 1, y + 9, dark);
        }
    }
    // Drawn last so that the bevel runs unbroken over the seams. From the field outwards come a
    // dark, a glowing and a light column: 39, 38 and 37 for the left panel, 280, 281 and 282 for
    // the right one.
    int edge = innerOnRight ? x1 - 1 : x0;
    int glow = pal.Nearest({102, 204, 255});
    for (int y = 0; y < c->h; ++y) {
        c->Set(edge, y, pal.Nearest({8, 8, 16}));
        c->Set(innerOnRight ? edge - 1 : edge + 1, y, glow);
        c->Set(innerOnRight ? edge - 2 : edge + 2, y, light);
    }
}

// A dark recessed window cut into a panel: the options screen prints its counts and the screen
// mode there, and in play the panel above the seam is free because the HUD is inside the field.
void ReadoutWindow(const Palette& pal, Canvas* c, int x0, int y0, int x1, int y1) {
    const int shadow = pal.Nearest({8, 8, 16}), lip = pal.Nearest({208, 216, 232});
    const int rim = pal.Nearest({100, 114, 140});
    // The glass fills x0..x1 - 1 and y0..y1 - 1, while the shadow and the lip lie one pixel
    // outside. The title's window from (281,16) to (313,124) therefore also touches rows 15 and
    // 124 and column 313.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Colour glass = Mix({4, 6, 14}, {16, 22, 40}, double(y - y0) / (y1 - y0));
            c->Set(x, y, pal.Dithered(glass, x, y));
        }
    for (int x = x0 - 1; x <= x1; ++x) c->Set(x, y0 - 1, shadow), c->Set(x, y1, lip);
    // Comes after the rows so that the lip owns the upper right corner. No column is drawn on the
    // left: in the title picture the panel's own dark edge at x 280 stands there.
    for (int y = y0 - 1; y <= y1; ++y) c->Set(x1, y, lip);
    for (int x = x0; x < x1; ++x) c->Set(x, y0, rim);
}

Canvas TitlePicture(const Palette& pal, const Font& font) {
    Canvas c(320, 240);
    // A fixed seed gives the same stars on every run. Each star takes three numbers, in the order
    // x, y, kind, so one more draw in the loop would move all the stars after it.
    uint32_t seed = 20240611;
    for (int y = 0; y < 240; ++y)
        for (int x = 40; x < 280; ++x) {
            Colour sky = Mix({0, 0, 20}, {30, 14, 70}, double(y) / 239);
            c.Set(x, y, pal.Dithered(sky, x, y));
        }
    for (int i = 0; i < 140; ++i) {
        int x = 40 + int(NextRandom(&seed) % 240), y = int(NextRandom(&seed) % 240);
        int kind = int(NextRandom(&seed) % 10);
        Colour star = kind < 6   ? Colour{100, 114, 140}
                      : kind < 9 ? Colour{204, 220, 255}
                                 : Colour{255, 255, 255};
        c.Set(x, y, pal.Nearest(star));
        // One kind in ten gets a cross of dimmer pixels. Its arms may reach x 39 or 280, which the
        // panels painted later cover.
        if (kind == 9) {
            int dim = pal.Nearest({102, 153, 204});
            c.Set(x - 1, y, dim), c.Set(x + 1, y, dim), c.Set(x, y - 1, dim), c.Set(x, y + 1, dim);
        }
    }
    // A planet rising from the bottom edge, lit from the upper left, with a thin atmosphere.
    const double cx = 190, cy = 470, r = 280;
    // The circle reaches its highest point at y 470 - 280 = 190 and the haze at 185, so starting
    // at row 150 misses nothing.
    for (int y = 150; y < 240; ++y)
        for (int x = 40; x < 280; ++x) {
            double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
            if (d < r) {
                // (-0.6, -0.8) is a unit vector towards the light, so the term follows the cosine
                // of the angle to it. At the top of the planet dx is 0 and dy is -280, giving 0.2
                // + 0.8 * 1.1 = 1.08, clamped to 1.
                double light = std::clamp(0.2 + (-dx * 0.6 - dy * 0.8) / r * 1.1, 0.0, 1.0);
                double band = 0.5 + 0.5 * std::sin(y * 0.35 + std::sin(x * 0.05) * 2);
                Colour ground =
                    Mix(Mix({0, 30, 60}, {0, 110, 130}, band * 0.6), {120, 200, 220}, light * 0.5);
                if (d > r - 3) ground = Mix(ground, {204, 255, 255}, 0.7);
                c.Set(x, y, pal.Dithered(Mix({0, 0, 20}, ground, light + 0.3), x, y));
            } else if (d < r + 5) {
                // The sky is computed again with the same gradient, so the haze fades into it
                // without a seam and hides stars beneath. Its share falls from 5/8 at the planet's
                // rim to nothing five pixels out.
                Colour sky = Mix({0, 0, 20}, {30, 14, 70}, double(y) / 239);
                c.Set(x, y, pal.Dithered(Mix(sky, {51, 153, 255}, (r + 5 - d) / 8), x, y));
            }
        }
    Mask m;
    std::string bad;
    // If the font lacks a letter of the name, the name, its rule and the tagline are all left out
    // and the picture is still returned.
    if (TextMask(font, "ZELVANE", 4, 3, &m, &bad)) {
        Canvas logo = Letter(pal, m, Styles().at("metal"), 0, 0, 0, 0);
        // The menus, options, key and replay lists are drawn over this picture from the top
        // down to y 175, so the name sits low, over the planet's limb, with a gold rule under it
        // and the tagline below; nothing drawn on top reaches there.
        const int top = 184;
        c.Blit(logo, 160 - logo.w / 2, top);
        // The name is 7 * 3 + 3 = 24 rows high, so it fills rows 184 to 207, the rule rows 210 and
        // 211, and the tagline starts at 215.
        int y = top + logo.h + 2;
        for (int x = 160 - logo.w / 2; x < 160 + logo.w / 2; ++x) {
            double t = 1 - std::fabs(x - 160.0) / (logo.w / 2);
            c.Set(x, y, pal.Nearest(Mix({102, 51, 0}, {255, 220, 80}, t)));
            c.Set(x, y + 1, pal.Nearest(Mix({51, 0, 0}, {204, 120, 0}, t)));
        }
        if (TextMask(font, "SHOOTING FROM THE SEA OF STARS", 1, 1, &m, &bad)) {
            Canvas line = Letter(pal, m, Styles().at("white"), 0, 0, 0, 0);
            c.Blit(line, 160 - line.w / 2, y + 5);
        }
    }
    // The panels come after the sky, stars and planet to cover what spilled over the sides, and
    // the window after the panel it is cut into.
    MetalPanel(pal, &c, 0, 40, true);
    MetalPanel(pal, &c, 280, 320, false);
    ReadoutWindow(pal, &c, 281, 16, 313, 124);
    return c;
}

Canvas Logo(const Palette& pal, const Font& font) {
    Mask name, sub;
    std::string bad;
    TextMask(font, "QUORRIN", 3, 3, &name, &bad);
    TextMask(font, "SYSTEM", 2, 2, &sub, &bad);
    Canvas top = Letter(pal, name, Styles().at("gold"), 0, 0, 0, 0);
    Canvas bottom = Letter(pal, sub, Styles().at("menu"), 0, 0, 0, 0);
    const int ring = 44;
    // The two lines of text are 24 and 17 high, so with the gap of 4 the text needs 45 rows, one
    // more than the ring.
    Canvas c(ring + 8 + std::max(top.w, bottom.w), std::max(ring, top.h + bottom.h + 4));
    // The emblem: a ring crossed by a comet's tail, shaded like the labels.
    for (int y = 0; y < ring; ++y)
        for (int x = 0; x < ring; ++x) {
            // The half pixel puts the centre between the two middle pixels, so dx runs from -21.5
            // to 21.5 and the ring comes out symmetrical.
            double dx = x - ring / 2.0 + 0.5, dy = y - ring / 2.0 + 0.5, d = std::sqrt(dx * dx + dy * dy);
            double t = double(y) / ring;
            // The gold band lies between radius 15 and 22, with a dark line two pixels wide just
            // inside it.
            if (d < ring / 2.0 && d > ring / 2.0 - 7)
                c.Set(x, y, pal.Nearest(StyleAt(Styles().at("gold"), t)));
            else if (d <= ring / 2.0 - 7 && d > ring / 2.0 - 9)
                c.Set(x, y, pal.Nearest({50, 20, 0}));
            // A diagonal stripe where dx is about -dy. The limit on dx keeps only the arm from the
            // centre to the upper right, and being drawn last it crosses the ring.
            if (std::fabs(dx + dy) < 3 && dx > -4 && d < ring / 2.0)
                c.Set(x, y, pal.Nearest({255, 255, 255}));
        }
    c.Blit(top, ring + 8, 0);
    c.Blit(bottom, ring + 8, top.h + 4);
    return c;
}

// Three rows at top and bottom and four columns at each side are drawn, with the columns second so
// that they own the corners. The inside stays transparent.
Canvas GaugeFrame(const Palette& pal, int w, int h) {
    Canvas c(w, h);
    int dark = pal.Nearest({8, 8, 16}), mid = pal.Nearest({132, 146, 172}),
        light = pal.Nearest({208, 216, 232});
    for (int x = 0; x < w; ++x)
        c.Set(x, 0, dark), c.Set(x, 1, light), c.Set(x, 2, mid), c.Set(x, h - 3, mid),
            c.Set(x, h - 2, pal.Nearest({72, 84, 108})), c.Set(x, h - 1, dark);
    for (int y = 0; y < h; ++y)
        c.Set(0, y, dark), c.Set(1, y, light), c.Set(2, y, mid), c.Set(3, y, mid), c.Set(w - 4, y, mid),
            c.Set(w - 3, y, mid), c.Set(w - 2, y, pal.Nearest({72, 84, 108})), c.Set(w - 1, y, dark);
    return c;
}

// Red at the left runs to yellow at the right. Row 1 is lightened as a highlight and the last row
// darkened.
Canvas GaugeBar(const Palette& pal, int w, int h) {
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Colour along = Mix({204, 0, 0}, {255, 220, 0}, double(x) / (w - 1));
            if (y == 1) along = Mix(along, {255, 255, 255}, 0.6);
            if (y == h - 1) along = Mix(along, {0, 0, 0}, 0.4);
            c.Set(x, y, pal.Nearest(along));
        }
    return c;
}

// Only the two middle rows are painted, brightest at the centre; the rest of the height is
// transparent space. With h = 8 they are rows 3 and 4.
Canvas Divider(const Palette& pal, int w, int h) {
    Canvas c(w, h);
    for (int x = 0; x < w; ++x) {
        double t = 1 - std::fabs(x - (w - 1) / 2.0) / (w / 2.0);
        c.Set(x, h / 2 - 1, pal.Nearest(Mix({51, 0, 0}, {255, 230, 120}, t)));
        c.Set(x, h / 2, pal.Nearest(Mix({51, 0, 0}, {204, 120, 0}, t)));
    }
    return c;
}

// ---- the parts list ----

struct PartSource {
    // Index of the part's record in the table. Order in the list has no effect on it, only on
    // packing.
    int number = 0;
    int line = 0;
    Canvas canvas;
    int x = 0, y = 0;
    bool fixed = false;
};

// Needs four numbers, and a fifth makes it fail. pad may be partly filled on failure, which does
// no harm because ReadParts then drops the label.
bool ParsePad(const std::string& s, int pad[4]) {
    std::stringstream in(s);
    std::string one;
    for (int i = 0; i < 4; ++i) {
        if (!std::getline(in, one, ',')) return false;
        long v = 0;
        if (!ToInt(one, 0, 320, &v)) return false;
        pad[i] = int(v);
    }
    return !std::getline(in, one, ',');
}

bool ReadParts(const std::string& path, const Palette& pal, const Font& font, std::string* sheet,
               std::vector<PartSource>* parts, Errors* errors) {
    std::vector<std::string> lines = ReadLines(path, errors);
    int before = errors->count;
    // Filled as the lines go by, so a colour must stand above the grids that use it, and giving a
    // character again changes only later grids. '#' can't be a key, since Split takes it as a
    // comment.
    std::map<char, int> legend;
    std::map<int, int> seen;
    for (size_t n = 0; n < lines.size(); ++n) {
        int ln = int(n + 1);
        std::vector<std::string> t = Split(lines[n]);
        if (t.empty()) continue;
        auto bad = [&](const std::string& m) { errors->Report(path, ln, m); };
        if (t[0] == "sheet") {
            // The name is joined to the output directory in main, so it may not lead to another
            // one.
            if (t.size() != 2 || t[1].size() > 255 || t[1].find('/') != std::string::npos ||
                t[1].find("..") != std::string::npos)
                bad("sheet needs one plain file name of at most 255 bytes");
            else
                *sheet = t[1];
            continue;
        }
        if (t[0] == "colour") {
            long r = 0, g = 0, b = 0;
            if (t.size() != 5 || t[1].size() != 1 || t[1] == "." || !ToInt(t[2], 0, 255, &r) ||
                !ToInt(t[3], 0, 255, &g) || !ToInt(t[4], 0, 255, &b))
                bad("colour needs a character other than '.' and RED GREEN BLUE");
            else
                legend[t[1][0]] = pal.Nearest({double(r), double(g), double(b)});
            continue;
        }
        long number = 0;
        if (t[0] != "part" || t.size() < 3 || !ToInt(t[1], 0, kPartCount - 1, &number)) {
            bad("expected 'part NUMBER KIND ...' with NUMBER 0..999");
            continue;
        }
        if (seen.count(int(number))) {
            bad("part " + t[1] + " is already given on line " + std::to_string(seen[int(number)]));
            continue;
        }
        // Noted before the rest of the line is checked, so a second use of the number is reported
        // even when the first part turns out bad.
        seen[int(number)] = ln;
        PartSource p;
        p.number = int(number);
        p.line = ln;
        const std::string& kind = t[2];
        // For the kinds that take just a width and a height. Nothing is written to *w and *h on
        // failure, and the caller skips the part.
        auto size = [&](int* w, int* h) {
            long a = 0, b = 0;
            if (t.size() != 5 || !ToInt(t[3], 1, 320, &a) || !ToInt(t[4], 1, 240, &b)) {
                bad(kind + " needs WIDTH HEIGHT");
                return false;
            }
            *w = int(a), *h = int(b);
            return true;
        };
        int w = 0, h = 0;
        if (kind == "title") {
            p.canvas = TitlePicture(pal, font);
        } else if (kind == "overlay") {
            // An opaque black picture. At 320 by 240 it is placed by Pack among the full-screen
            // ones.
            p.canvas = Canvas(320, 240, pal.Nearest({0, 0, 0}));
        } else if (kind == "logo") {
            p.canvas = Logo(pal, font);
        } else if (kind == "gauge-frame") {
            if (!size(&w, &h)) continue;
            p.canvas = GaugeFrame(pal, w, h);
        } else if (kind == "gauge-bar") {
            if (!size(&w, &h)) continue;
            p.canvas = GaugeBar(pal, w, h);
        } else if (kind == "divider") {
            if (!size(&w, &h)) continue;
            p.canvas = Divider(pal, w, h);
        } else if (kind == "space") {
            if (!size(&w, &h)) continue;
            p.canvas = Canvas(w, h);
        } else if (kind == "glyph" || kind == "digit" || kind == "small") {
            if (t.size() != 5 || t[3].size() != 1 || !Styles().count(t[4])) {
                bad(kind + " needs one character and a style");
                continue;
            }
            const auto& set = kind == "small" ? font.small : font.glyphs;
            if (!set.count(t[3][0])) {
                bad("the font has no " + kind + " '" + t[3] + "'");
                continue;
            }
            // Digits are drawn one row above letters, so their parts start with an empty row.
            // Letters and the small digits also serve the title notices, drawn with two pixels
            // of overlap: an empty column on the right keeps the overlap in the outlines.
            p.canvas = GlyphPart(pal, set.at(t[3][0]), Styles().at(t[4]), kind == "glyph" ? 0 : 1,
                                 kind == "digit" ? 0 : 1);
        } else if (kind == "label") {
            if (t.size() < 4 || t[3].size() < 3 || t[3].front() != '"' || t[3].back() != '"') {
                bad("label needs a quoted text");
                continue;
            }
            std::string text = t[3].substr(1, t[3].size() - 2);
            long scale = 2;
            std::string style = "menu";
            int pad[4] = {0, 0, 0, 0};
            bool ok = true;
            // Options may come in any order and the last of a kind wins. All are checked before
            // the label is given up, so each bad one gets its own message.
            for (size_t i = 4; i < t.size(); ++i) {
                if (t[i].rfind("scale=", 0) == 0 && ToInt(t[i].substr(6), 1, 4, &scale)) continue;
                if (t[i].rfind("style=", 0) == 0 && Styles().count(t[i].substr(6))) {
                    style = t[i].substr(6);
                    continue;
                }
                if (t[i].rfind("pad=", 0) == 0 && ParsePad(t[i].substr(4), pad)) continue;
                bad("unknown label option '" + t[i] +
                    "' (scale=1..4, style=NAME, pad=TOP,RIGHT,BOTTOM,LEFT)");
                ok = false;
            }
            Mask m;
            std::string missing;
            if (ok && !TextMask(font, text, int(scale), int(scale), &m, &missing)) {
                bad("the font has no glyph for '" + missing + "'");
                ok = false;
            }
            if (!ok) continue;
            p.canvas = Letter(pal, m, Styles().at(style), pad[0], pad[1], pad[2], pad[3]);
        } else if (kind == "grid") {
            // Rows are taken as raw lines: '#' and spaces don't start a comment or split them, and
            // a blank line counts as a row of width 0. Only a line that is exactly "end" closes
            // the grid.
            std::vector<std::string> rows;
            size_t k = n + 1;
            for (; k < lines.size() && lines[k] != "end"; ++k) rows.push_back(lines[k]);
            if (k == lines.size()) {
                bad("grid is not closed with 'end'");
                n = k;
                continue;
            }
            // Moved on before the checks, so that the rows of a rejected grid aren't read as part
            // lines. The loop's own ++n then steps past "end".
            n = k;
            if (rows.empty() || rows[0].empty()) {
                bad("grid has no rows");
                continue;
            }
            p.canvas = Canvas(int(rows[0].size()), int(rows.size()));
            for (size_t y = 0; y < rows.size(); ++y) {
                if (rows[y].size() != rows[0].size()) {
                    errors->Report(path, ln + 1 + int(y), "grid rows differ in width");
                    break;
                }
                for (size_t x = 0; x < rows[y].size(); ++x) {
                    char ch = rows[y][x];
                    if (ch == '.') continue;
                    if (!legend.count(ch)) {
                        errors->Report(path, ln + 1 + int(y), std::string("no colour for '") + ch + "'");
                        break;
                    }
                    p.canvas.Set(int(x), int(y), legend[ch]);
                }
            }
        } else {
            bad("unknown part kind '" + kind + "'");
            continue;
        }
        if (kind != "grid" && kind != "label" && kind != "glyph" && kind != "digit" && kind != "small" &&
            kind != "title" && kind != "overlay" && kind != "logo" && t.size() > 5)
            bad("too many values");
        parts->push_back(std::move(p));
    }
    if (sheet->empty() && errors->count == before) errors->Report(path, 1, "no 'sheet NAME' line");
    // The screens draw the parts content/interface_parts.h names: each must be here, and the letter and
    // digit parts with their whole runs.
    std::vector<bool> defined(kPartCount, false);
    // Parts skipped because of an error aren't in the list, so a bad line for a required part also
    // brings a message that it isn't defined.
    for (const PartSource& p : *parts) defined[size_t(p.number)] = true;
    for (InterfacePart part : kInterfaceParts) {
        const int run = part == kPartLetterA                                    ? 26
                        : part == kPartDigitZero || part == kPartSmallDigitZero ? 10
                                                                                : 1;
        for (int n = part; n < part + run; ++n)
            if (!defined[size_t(n)])
                errors->Report(path, 1,
                               "part " + std::to_string(n) + " is drawn by the game but not defined");
    }
    return errors->count == before;
}

// Full-screen pictures keep the top of the sheet; the rest go on shelves below, tallest first.
int Pack(std::vector<PartSource>* parts) {
    // Returns the height of the sheet. Parts keep their order in the vector; only the pointers in
    // `rest` are sorted.
    int y = 0;
    for (PartSource& p : *parts)
        if (p.canvas.w == 320 && p.canvas.h == 240) p.x = 0, p.y = y, p.fixed = true, y += 240;
    std::vector<PartSource*> rest;
    for (PartSource& p : *parts)
        if (!p.fixed) rest.push_back(&p);
    // With the tallest first, the first part of a shelf sets its height and little space is lost
    // below the others. The stable sort keeps list order among equal heights, so the same list
    // gives the same sheet.
    std::stable_sort(rest.begin(), rest.end(),
                     [](const PartSource* a, const PartSource* b) { return a->canvas.h > b->canvas.h; });
    int x = 0, shelf = 0;
    for (PartSource* p : rest) {
        // One pixel is left free between neighbours and between shelves. At x = 300 a part 30 wide
        // would end at 330, so it starts a new shelf; below a shelf at y 240 that is 24 high, this
        // is y 265.
        if (x + p->canvas.w > kSheetWidth) x = 0, y += shelf + 1, shelf = 0;
        p->x = x;
        p->y = y;
        x += p->canvas.w + 1;
        shelf = std::max(shelf, p->canvas.h);
    }
    return y + shelf;
}

}  // namespace

// Exit codes are 0 for success, 1 for bad sources or a failed write, and 2 for a wrong command
// line.
int main(int argc, char** argv) {
    std::string palettePath, fontPath, partsPath, outDir, listing;
    // Options come in pairs of name and value. An unknown name clears palettePath and ends the
    // loop, so the test below prints the usage.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--palette")
            palettePath = argv[i + 1];
        else if (a == "--font")
            fontPath = argv[i + 1];
        else if (a == "--parts")
            partsPath = argv[i + 1];
        else if (a == "--out")
            outDir = argv[i + 1];
        else if (a == "--listing")
            listing = argv[i + 1];
        else
            palettePath.clear(), i = argc;
    }
    // argc includes the program name, so complete pairs make it odd: four options give 9. An even
    // count means a name without its value.
    if (argc % 2 == 0 || palettePath.empty() || fontPath.empty() || partsPath.empty() || outDir.empty()) {
        std::fprintf(stderr,
                     "usage: zart --palette FILE --font FILE --parts FILE --out DIR [--listing FILE]\n");
        return 2;
    }
    Errors errors;
    Palette pal;
    Font font;
    std::string sheetName;
    std::vector<PartSource> parts;
    if (!ReadPalette(palettePath, &pal, &errors) || !ReadFont(fontPath, &font, &errors) ||
        !ReadParts(partsPath, pal, font, &sheetName, &parts, &errors))
        return 1;

    int height = Pack(&parts);
    Picture8 sheet;
    sheet.width = kSheetWidth;
    sheet.height = height;
    // Starts transparent, so the gaps Pack leaves stay empty.
    sheet.pixels.assign(size_t(kSheetWidth) * height, kTransparentIndex);
    std::copy(std::begin(pal.entries), std::end(pal.entries), sheet.palette);
    PartsTableFile* table = new PartsTableFile{};
    // Copying at most size - 1 bytes leaves the last byte as the initialisation set it, which ends
    // the name.
    std::strncpy(table->sheetName, sheetName.c_str(), sizeof table->sheetName - 1);
    for (const PartSource& p : parts) {
        for (int y = 0; y < p.canvas.h; ++y)
            std::memcpy(&sheet.pixels[size_t(p.y + y) * kSheetWidth + p.x],
                        &p.canvas.px[size_t(y) * p.canvas.w], size_t(p.canvas.w));
        // Indexed by part number, so numbers that aren't in the list keep their initial record.
        PartRec& r = table->parts[p.number];
        r.x = p.x, r.y = p.y, r.width = p.canvas.w, r.height = p.canvas.h;
    }

    // The frame bitmap only carries the palette; its pixels are cleared by every scene anyway.
    Picture8 frame;
    frame.width = 320;
    frame.height = 240;
    frame.pixels.assign(320 * 240, uint8_t(pal.Nearest({0, 0, 0})));
    std::copy(std::begin(pal.entries), std::end(pal.entries), frame.palette);

    // A failed write prevents the ones after it, but files already written stay in the directory.
    bool ok = WriteWholeFile(outDir + "/BB.hcs", WrapHcs(WriteBmp8(frame))) &&
              WriteWholeFile(outDir + "/" + sheetName, WriteBmp8(sheet)) &&
              WriteWholeFile(outDir + "/Title.gpt", PartsTableBytes(*table));
    // The listing is made from the same table that was just written, so the two agree.
    if (ok && !listing.empty()) {
        std::string text = DisassemblePartsTable(*table);
        ok = WriteWholeFile(listing, text.data(), text.size());
    }
    delete table;
    if (!ok) {
        std::fprintf(stderr, "%s:1: cannot write the pictures into %s\n", partsPath.c_str(), outDir.c_str());
        return 1;
    }
    return 0;
}
