// Parts tables and text: loading (read-only files too), glyph placement with proportional spacing,
// digits one row higher, characters without parts, and the text form's exact round trip.
#include "gfx/text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "content/parts_table_format.h"
#include "gfx_fixtures.h"

using namespace gfxtest;

namespace {

// A sheet where part n is a solid block of colour (n % 200) + 1, width 1 + n % 3, height 2.
struct Glyphs {
    PartsTableFile table{};
    ImageRec sheet{};
    Glyphs() {
        sheet = MakeImage(400, 2 * 100);
        for (int n = 0; n < 100; ++n) {
            PartRec& p = table.parts[n];
            p.x = (n % 100) * 4, p.y = 0, p.width = 1 + n % 3, p.height = 2;
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < p.width; ++x)
                    At(sheet, p.x + x, p.y + y) = static_cast<uint8_t>(n % 200 + 1);
        }
    }
    ~Glyphs() { FreeImage(&sheet); }
};

DrawDesc TextDesc(ImageRec* dst, Glyphs& g, const char* text, int x, int y) {
    DrawDesc ds;
    std::memset(&ds, 0, sizeof ds);
    ds.dst = dst;
    ds.src = &g.sheet;
    ds.parts = &g.table;
    ds.clip = RectRec{0, 0, dst->pitch, dst->height};
    ds.key = -1;
    ds.fill = -1;
    ds.mode = DRAW_COPY;
    ds.x = x, ds.y = y;
    ds.w = 999, ds.sx = 999;  // not used by DrawString
    std::snprintf(ds.text, sizeof ds.text, "%s", text);
    return ds;
}

// Column runs of row `y`: (colour, first column) of every change.
std::vector<std::pair<int, int>> Runs(ImageRec& img, int y) {
    std::vector<std::pair<int, int>> runs;
    int last = 0;
    for (int x = 0; x < img.pitch; ++x) {
        const int v = At(img, x, y);
        if (v != last && v) runs.push_back({v, x});
        last = v;
    }
    return runs;
}

}  // namespace

TEST(DrawString, GlyphsSitEdgeToEdgeWithSpacingAndDigitsOneRowHigher) {
    Glyphs g;
    ImageRec dst = MakeImage(60, 6);
    // 'A' = part 23 (width 3), 'b' = part 24 (width 1), '1' = part 61 (width 2), ' ' = 53 (width 3).
    DrawString(TextDesc(&dst, g, "Ab1 a", 5, 2), kDigitBase, kLetterBase, 1);
    const std::vector<std::pair<int, int>> row2 = Runs(dst, 2);
    ASSERT_EQ(row2.size(), 5u);
    EXPECT_EQ(row2[0], std::make_pair(24, 5));       // A at x
    EXPECT_EQ(row2[1], std::make_pair(25, 5 + 4));   // b after A's 3 + 1
    EXPECT_EQ(row2[2], std::make_pair(62, 9 + 2));   // the digit, drawn from row 1
    EXPECT_EQ(row2[3], std::make_pair(54, 11 + 3));  // space has its own part and width
    EXPECT_EQ(row2[4], std::make_pair(24, 14 + 4));  // lower case shares the letter's part
    EXPECT_EQ(At(dst, 11, 1), 62);                   // digit one row higher
    EXPECT_EQ(At(dst, 5, 1), 0);
    EXPECT_EQ(At(dst, 11, 3), 0);

    // Spacing -2 is narrower by 2 per character than spacing 0.
    auto lastColumn = [&](int8_t spacing) {
        ImageRec d = MakeImage(60, 6);
        DrawString(TextDesc(&d, g, "ABCDE", 0, 2), kDigitBase, kLetterBase, spacing);
        int eStart = -1;  // 'E' is part 27, colour 28
        for (int x = 59; x >= 0; --x)
            if (At(d, x, 2) == 28) eStart = x;
        FreeImage(&d);
        return eStart;
    };
    EXPECT_EQ(lastColumn(0) - lastColumn(-2), 2 * 4);
    FreeImage(&dst);
}

TEST(DrawString, CharactersWithoutPartsRepeatThePreviousPart) {
    Glyphs g;
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> row2;
    } cases[] = {
        {"", {}},
        {"A?", {{24, 0}, {24, 4}}},  // '?' repeats A's part
        {"1?", {{62, 0}, {62, 3}}},  // repeats the digit's part, but on the text's own row
        {"?A", {{24, 0}}},           // a leading character without a part draws nothing and takes no room
        {"[/:.]", {{50, 0}, {95, 3}, {98, 6}, {53, 9}, {51, 12}}},
    };
    for (const Case& c : cases) {
        ImageRec dst = MakeImage(40, 6);
        DrawString(TextDesc(&dst, g, c.text, 0, 2), kDigitBase, kLetterBase, 1);
        EXPECT_EQ(Runs(dst, 2), c.row2) << c.text;
        if (std::string(c.text) == "1?") {
            EXPECT_EQ(Runs(dst, 1), (std::vector<std::pair<int, int>>{{62, 0}}));
            EXPECT_EQ(Runs(dst, 3), (std::vector<std::pair<int, int>>{{62, 3}}));
        }
        FreeImage(&dst);
    }
    // Bases that put a part outside the table draw nothing for it.
    ImageRec dst = MakeImage(40, 6);
    DrawString(TextDesc(&dst, g, "9z", 0, 2), 32000, 32000, 0);
    DrawString(TextDesc(&dst, g, "A", 0, 2), 0, -100, 0);
    EXPECT_TRUE(Runs(dst, 2).empty());
    DrawDesc noTable = TextDesc(&dst, g, "A", 0, 2);
    noTable.parts = nullptr;
    DrawString(noTable, kDigitBase, kLetterBase, 0);
    EXPECT_TRUE(Runs(dst, 2).empty());
    FreeImage(&dst);
}

TEST(PartsTable, LoadsReadOnlyFilesAndLeavesTheTableWhenMissing) {
    ScratchDir dir("gpt");
    PartsTableFile t{};
    std::snprintf(t.sheetName, sizeof t.sheetName, "Title.bmp");
    t.parts[999] = PartRec{1, 2, 3, 4, {}};
    WriteBytes("Title.gpt", PartsTableBytes(t));
    chmod("Title.gpt", 0444);
    PartsTableFile loaded{};
    LoadPartsTable(&loaded, "Title.gpt");
    EXPECT_STREQ(loaded.sheetName, "Title.bmp");
    EXPECT_EQ(loaded.parts[999].height, 4);
    loaded.parts[0].x = 77;
    LoadPartsTable(&loaded, "missing.gpt");
    EXPECT_EQ(loaded.parts[0].x, 77);
    // A short file fills only its start.
    std::vector<uint8_t> bytes = PartsTableBytes(t);
    bytes.resize(600);
    WriteBytes("short.gpt", bytes);
    LoadPartsTable(&loaded, "short.gpt");
    EXPECT_EQ(loaded.parts[0].x, 0);
    EXPECT_EQ(loaded.parts[999].height, 4);
}

TEST(PartsTableText, DisassemblyAssemblesToTheSameBytes) {
    std::mt19937 rng(3);
    PartsTableFile t{};
    t.unused0 = -5;
    t.unused1 = 1 << 30;
    std::snprintf(t.sheetName, sizeof t.sheetName, "we\"ird\\ \x81\x40.bmp");
    std::snprintf(t.text, sizeof t.text, "Title parts");
    t.text[200] = 9;  // bytes after the terminator survive too
    t.sheetName[255] = 1;
    for (int n = 0; n < kPartCount; n += 1 + rng() % 7) {
        t.parts[n] =
            PartRec{int32_t(rng()), int32_t(rng() % 300), int32_t(rng() % 40), -int32_t(rng() % 40), {}};
        if (n % 5 == 0) t.parts[n].reserved[rng() % 264] = static_cast<uint8_t>(rng());
    }
    const std::string text = DisassemblePartsTable(t);
    PartsTableFile back{};
    std::vector<PartsTextError> errors;
    ASSERT_TRUE(AssemblePartsTable(text, &back, &errors)) << errors[0].line << ": " << errors[0].message;
    EXPECT_EQ(PartsTableBytes(back), PartsTableBytes(t));
    PartsTableFile fromBytes{};
    ASSERT_TRUE(PartsTableFromBytes(PartsTableBytes(t), &fromBytes));
    EXPECT_EQ(PartsTableBytes(fromBytes), PartsTableBytes(t));
}

TEST(PartsTableText, ErrorsNameTheirLine) {
    const std::string text =
        "# parts\n"
        "sheet \"Title.bmp\"\n"
        "part 1000 0 0 1 1\n"
        "part 3 0 0 1\n"
        "sheet \"unterminated\n"
        "raw 3 260 0102030405\n"
        "bogus\n"
        "part 3 1 1 1 1\n"
        "part 3 1 1 1 1\n";
    PartsTableFile t{};
    std::vector<PartsTextError> errors;
    EXPECT_FALSE(AssemblePartsTable(text, &t, &errors));
    std::vector<int> lines;
    for (const PartsTextError& e : errors) lines.push_back(e.line);
    EXPECT_EQ(lines, (std::vector<int>{3, 4, 5, 6, 7, 9}));
}
