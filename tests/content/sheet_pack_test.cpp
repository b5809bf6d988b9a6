// The sheet packer and the frame tables the scripts read: sprites from PNG files laid into one
// sheet by name, the same bytes every time, every fault of a list named by its line, and a
// script taking its frames from the table by sprite name.
#include "content/sheet_pack.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/pixels.h"
#include "content/png_fixture.h"
#include "content/png_image.h"
#include "content/script_asm.h"

namespace {

// Reads a whole file unchanged, in binary mode so that no line ending is translated. A file that
// cannot be opened gives an empty string, not an error, and callers that care test for that.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Holds the palette parsed from the game's own palette text, so the tests use the same colours as
// the build. The table starts zeroed, and parse messages are collected but not looked at.
struct GamePalette {
    Rgb c[256] = {};
    GamePalette() {
        std::vector<PixelArtError> errors;
        ParsePaletteText(Read(std::string(ZELVANE_SOURCE_DIR) + "/content/interface/palette.txt"), c, &errors,
                         "palette.txt");
    }
};
// Built during static initialisation, before main starts the tests, and shared by them read-only.
const GamePalette kPalette;

// A w x h sprite whose pixel (x, y) is `seed + x + y * w` (never the transparent index).
std::vector<uint8_t> SpritePng(int w, int h, int seed) {
    Picture8 p;
    p.width = w, p.height = h;
    // The remainder by 255 gives 0..254, which leaves 255 free to replace the transparent index
    // without doubling another value. Pixels then differ from their neighbours, and sprites with
    // different seeds differ from each other, so a shifted or swapped copy shows up in a
    // comparison.
    for (int i = 0; i < w * h; ++i) {
        const int v = (seed + i) % 255;
        p.pixels.push_back(uint8_t(v == kTransparentIndex ? 255 : v));
    }
    // The sprite must carry the game palette, because the packer refuses an indexed picture whose
    // used colours differ from it.
    std::memcpy(p.palette, kPalette.c, sizeof p.palette);
    std::vector<uint8_t> png;
    std::string why;
    EXPECT_TRUE(EncodePng(p, &png, &why)) << why;
    return png;
}

// Sprite files in memory, named as the lists name them; errors show them as "sprites/NAME".
struct Files {
    std::map<std::string, std::vector<uint8_t>> bytes;
    // The reader holds a pointer to this object, so the object must outlive it. Files added to
    // `bytes` after the reader is made are still found.
    SpriteFileReader Reader() const {
        return [this](const std::string& file, std::vector<uint8_t>* out, std::string* shown) {
            *shown = "sprites/" + file;
            const auto it = bytes.find(file);
            // The shown name is set before the lookup because a failed read needs it too: the
            // error for a missing file reads "cannot read sprites/none.png".
            if (it == bytes.end()) return false;
            *out = it->second;
            return true;
        };
    }
};

// Writes a colour as six lowercase hex digits, so that an expected message can quote a palette
// entry without fixing its value in the test.
std::string Hex(const Rgb& c) {
    char s[8];
    std::snprintf(s, sizeof s, "%02x%02x%02x", c.red, c.green, c.blue);
    return s;
}

// Each list is packed under the name "t.sheet", which is why the expected list errors start with
// it.
SheetPackResult Pack(const std::string& list, const Files& files) {
    return PackSheet(list, "t.sheet", kPalette.c, files.Reader());
}

TEST(SheetPack, LaysEverySpriteOnceInsideTheSheetWithItsOwnPixels) {
    Files files;
    files.bytes["a.png"] = SpritePng(24, 24, 1);
    files.bytes["b.png"] = SpritePng(10, 40, 2);
    files.bytes["c.png"] = SpritePng(30, 8, 3);
    files.bytes["boom.png"] = SpritePng(12, 4, 4);  // a strip of three 4x4 frames
    const std::string list =
        "# a comment\nsize 64 48\nsprite a \"a.png\"\nsprite b \"b.png\"   # tallest\n"
        "sprite c \"c.png\"\nsprite boom \"boom.png\" 3\n";
    // Four files become six frames, since the 12-pixel strip is cut into three of 4 pixels. The
    // sizes differ, so the packer has to fit a tall, a wide and a square sprite together.
    const SheetPackResult r = Pack(list, files);
    // The streamed text is evaluated only when the check fails, and then the list has a first
    // entry to show.
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    ASSERT_EQ(r.sheet.width, 64);
    ASSERT_EQ(r.sheet.height, 48);
    EXPECT_EQ(std::memcmp(r.sheet.palette, kPalette.c, sizeof kPalette.c), 0);

    // The table keeps the list's order whatever the packer laid first: b is the tallest and still
    // comes second. A strip's frames are named from .0, while a single sprite has no number. The
    // fixed positions used below, such as 3 for boom.0, rest on this order.
    std::vector<std::string> names;
    for (const auto& [name, rect] : r.table.frames) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "boom.0", "boom.1", "boom.2"}));
    // The strip's frames stand side by side in order, each a third of it, a transparent column apart.
    const FrameRect& b0 = r.table.frames[3].second;
    for (int f = 0; f < 3; ++f) {
        const FrameRect& bf = r.table.frames[size_t(3 + f)].second;
        // A frame is 4 wide and one column stays clear, so each starts 5 further on: offsets 0, 5
        // and 10.
        EXPECT_EQ(bf.x, b0.x + 5 * f);
        EXPECT_EQ(bf.y, b0.y);
        EXPECT_EQ(bf.width, 4);
        EXPECT_EQ(bf.height, 4);
    }
    // Each frame's pixels where the table says, none touching another (a scaled draw may round one
    // pixel past its frame), transparent elsewhere.
    std::vector<int> owner(64 * 48, -1);
    struct Expected {
        const char* file;
        int frame;  // its column in the file, in frame widths
    };
    // Entry k describes frame k of the table, so this order must follow the list above.
    const Expected sprites[] = {{"a.png", 0}, {"b.png", 0}, {"c.png", 0},
                                {"boom.png", 0}, {"boom.png", 1}, {"boom.png", 2}};
    for (int k = 0; k < 6; ++k) {
        Picture8 src;
        std::string why;
        // The source is decoded again to get palette indices, which can be compared with the
        // sheet's pixels directly.
        ASSERT_TRUE(DecodePng(files.bytes.at(sprites[k].file), kPalette.c, {}, &src, &why)) << why;
        const FrameRect& at = r.table.frames[size_t(k)].second;
        ASSERT_EQ(src.height, at.height);
        // Fatal, because the loops below index `owner` and the sheet with these coordinates and
        // would run outside them if a frame stuck out.
        ASSERT_TRUE(at.x >= 0 && at.y >= 0 && at.x + at.width <= 64 && at.y + at.height <= 48);
        for (int y = 0; y < at.height; ++y)
            for (int x = 0; x < at.width; ++x) {
                // Looks at the pixel and its eight neighbours, cut off at the sheet's edges, so
                // contact at a corner counts too. Only frames already laid are recorded, but
                // touching works both ways, so each pair is caught when its later frame is walked.
                // With a frame ending at x=3, one starting at x=5 passes because column 4 has no
                // owner; one starting at x=4 would find column 3 taken.
                for (int ny = std::max(0, at.y + y - 1); ny <= std::min(47, at.y + y + 1); ++ny)
                    for (int nx = std::max(0, at.x + x - 1); nx <= std::min(63, at.x + x + 1); ++nx) {
                        const int o = owner[size_t(ny * 64 + nx)];
                        EXPECT_TRUE(o < 0 || o == k) << sprites[k].file << " touches another frame";
                    }
                owner[size_t((at.y + y) * 64 + at.x + x)] = k;
                // A strip frame starts `frame` widths into the file's row: pixel x=1 of boom.2 is
                // source column 2 * 4 + 1 = 9 of 12.
                EXPECT_EQ(r.sheet.pixels[size_t((at.y + y) * 64 + at.x + x)],
                          src.pixels[size_t(y * src.width + sprites[k].frame * at.width + x)]);
            }
    }
    // Whatever no frame covers, the clear columns between frames included, must hold the
    // transparent index.
    for (size_t i = 0; i < owner.size(); ++i) {
        if (owner[i] < 0) {
            EXPECT_EQ(r.sheet.pixels[i], kTransparentIndex);
        }
    }
}

// The same sources give the same bytes: the library twice, and the build's own tool run on the
// demo's lists, whose sheets and tables the data folder holds.
TEST(SheetPack, TheSameSourcesGiveTheSameBytes) {
    const std::string src = std::string(ZELVANE_SOURCE_DIR) + "/content/";
    const std::string build = std::string(ZELVANE_BUILD_DIR);
    // Each pair is a folder under content and the base name shared by its list, its sheet and its
    // table.
    const std::pair<const char*, const char*> lists[] = {{"player", "Jiki"},
                                                         {"stage1", "Stage1"},
                                                         {"stage2", "Stage2"},
                                                         {"stage3", "Stage3"},
                                                         {"endstage", "EndStage"}};
    for (const auto& [folder, name] : lists) {
        SCOPED_TRACE(name);
        const std::string dir = src + folder + "/";
        // Read gives an empty string for a file it cannot open, so an empty file counts as
        // unreadable here. The full path is shown, which makes a failed pack point at the real
        // file.
        const SpriteFileReader read = [&](const std::string& file, std::vector<uint8_t>* bytes,
                                          std::string* shown) {
            *shown = dir + file;
            const std::string b = Read(*shown);
            bytes->assign(b.begin(), b.end());
            return !b.empty();
        };
        const std::string list = Read(dir + name + ".sheet");
        SheetPackResult first = PackSheet(list, name, kPalette.c, read);
        const SheetPackResult second = PackSheet(list, name, kPalette.c, read);
        ASSERT_TRUE(first.errors.empty()) << first.errors.front();
        EXPECT_EQ(WriteBmp8(first.sheet), WriteBmp8(second.sheet));
        const std::vector<uint8_t> bmp = WriteBmp8(first.sheet);
        // Compares with what the build wrote, so the build must have produced the data folder
        // before this test runs; a missing file reads as empty and fails the comparison.
        EXPECT_EQ(std::string(bmp.begin(), bmp.end()), Read(build + "/game/data/" + name + ".bmp"));
        // Packing is given no output file name, so the sheet's name is filled in by the caller.
        // Without it the table's sheet line would differ from the built one.
        first.table.sheet = std::string(name) + ".bmp";
        EXPECT_EQ(FrameTableText(first.table, std::string(name) + ".sheet"),
                  Read(build + "/content/frames/" + name + ".frames"));
    }
}

const std::string kSpriteUsage =
    "t.sheet:2: sprite takes a name, a quoted PNG file, an optional frame count (1..16384) and an optional "
    "quantise";

TEST(SheetPack, ListFaultsAreNamedByLine) {
    Files files;
    files.bytes["a.png"] = SpritePng(8, 8, 1);
    files.bytes["wide.png"] = SpritePng(40, 8, 1);
    files.bytes["strip.png"] = SpritePng(10, 4, 1);
    files.bytes["junk.png"] = {'n', 'o', 't'};
    // Half of a real PNG still begins as one, so this reaches a later fault than junk.png does:
    // the file ends early, where the other is no PNG at all.
    std::vector<uint8_t> cut = SpritePng(8, 8, 2);
    cut.resize(cut.size() / 2);
    files.bytes["cut.png"] = cut;
    {
        // Saved by an editor that changed colour 5 of the table.
        Picture8 off;
        off.width = off.height = 2;
        // All four pixels use the changed colour, yet one message is expected, naming the first
        // pixel: the fault lies in the colour table, not in the single pixels.
        off.pixels = {5, 5, 5, 5};
        std::memcpy(off.palette, kPalette.c, sizeof off.palette);
        off.palette[5] = {1, 2, 3};
        std::string why;
        EXPECT_TRUE(EncodePng(off, &files.bytes["off.png"], &why)) << why;
    }
    const struct {
        const char* list;
        // A std::string, unlike `list`, because the last row builds its text from the palette at
        // run time.
        std::string error;
    } cases[] = {
        {"sprite a \"a.png\"\n", "t.sheet:1: the list gives no sheet size (size W H)"},
        {"size 16 16\nsize 16 16\nsprite a \"a.png\"\n",
         "t.sheet:2: the size is given twice (first at line 1)"},
        {"size 0 16\n", "t.sheet:1: size takes a width and a height, 1..16384 each"},
        {"size 16384 16384\n", "t.sheet:1: a sheet of 16384 x 16384 pixels is too large (at most 16777216)"},
        {"size 16 16\n", "t.sheet:1: the list has no sprites"},
        {"size 16 16\nsprite a \"a.png\"\nsprite a \"a.png\"\n",
         "t.sheet:3: sprite 'a' is listed twice (first at line 2)"},
        {"size 16 16\nsprite 2a \"a.png\"\n",
         "t.sheet:2: bad sprite name '2a': letters, digits and _, not starting with a digit"},
        {"size 16 16\nsprite a.b \"a.png\"\n",
         "t.sheet:2: bad sprite name 'a.b': letters, digits and _, not starting with a digit"},
        {"size 16 16\nsprite a \"../a.png\"\n",
         "t.sheet:2: \"../a.png\" must be a relative path inside the list's folder (no '..', not absolute)"},
        {"size 16 16\nsprite a \"x/../../a.png\"\n",
         "t.sheet:2: \"x/../../a.png\" must be a relative path inside the list's folder (no '..', not "
         "absolute)"},
        {"size 16 16\nsprite a \"/tmp/a.png\"\n",
         "t.sheet:2: \"/tmp/a.png\" must be a relative path inside the list's folder (no '..', not "
         "absolute)"},
        {"size 16 16\nsprite a a.png\n", kSpriteUsage},
        {"size 16 16\nsprite a \"a.png\" 0\n", kSpriteUsage},
        {"size 16 16\nsprite a \"a.png\n", "t.sheet:2: unterminated string"},
        {"size 16 16\nsheet \"a.png\"\n", "t.sheet:2: unknown statement 'sheet' (size or sprite)"},
        {"size 16 16\nsprite s \"strip.png\" 3\n",
         "t.sheet:2: \"strip.png\" is 10 pixels wide, which does not split into 3 frames"},
        {"size 32 32\nsprite w \"wide.png\"\n",
         "t.sheet:2: sprite 'w' (40x8) is larger than the 32x32 sheet"},
        {"size 17 8\nsprite a \"a.png\"\nsprite b \"a.png\"\nsprite c \"a.png\"\n",
         "t.sheet:4: sprite 'c' (8x8) does not fit: the 17x8 sheet is full"},
        // PNG faults come as the PNG reader reports them, under the file's name; a missing file at
        // the line that names it.
        {"size 16 16\nsprite n \"none.png\"\n", "t.sheet:2: sprite 'n': cannot read sprites/none.png"},
        {"size 16 16\nsprite j \"junk.png\"\n", "sprites/junk.png: not a PNG file"},
        {"size 16 16\nsprite c \"cut.png\"\n", "sprites/cut.png: the file ends early"},
        {"size 16 16\nsprite o \"off.png\"\n",
         "sprites/off.png: pixel (0, 0) has colour index 5 #010203, but the game palette's colour 5 is #" +
             Hex(kPalette.c[5]) + ": the image's colour table is not the game palette"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const SheetPackResult r = Pack(c.list, files);
        // One fault must give exactly one message, with no follow-up errors. If the count is wrong
        // and not zero there are at least two, so the text shown on failure can take the second.
        ASSERT_EQ(r.errors.size(), 1u) << (r.errors.empty() ? "no error" : r.errors[1]);
        EXPECT_EQ(r.errors[0], c.error);
        // A failed pack hands back no pixels, so a half-filled sheet cannot be mistaken for a
        // result.
        EXPECT_TRUE(r.sheet.pixels.empty());
    }
}

// A true-colour sprite takes the palette's colours; one the palette lacks is named, unless the list
// lets that sprite take the nearest colour.
TEST(SheetPack, TrueColourSpritesAndQuantising) {
    Files files;
    // An exact palette colour, so the first pixel must come back as index 216 with or without
    // quantise; only the second pixel is off the palette.
    const Rgb& white = kPalette.c[216];
    // A 2x1 picture in true colour, as an editor saves it.
    files.bytes["rgb.png"] =
        png_fixture::Write({2, 1, PNG_COLOR_TYPE_RGB, 8, false, {white.red, white.green, white.blue, 250, 128, 1}});
    SheetPackResult r = Pack("size 4 4\nsprite s \"rgb.png\" quantise\n", files);
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    // A lone sprite lies at the sheet's top left corner, so its two pixels are the first two of
    // the sheet.
    EXPECT_EQ(r.sheet.pixels[0], 216);
    const int nearest = r.sheet.pixels[1];
    const Rgb& near = kPalette.c[nearest];
    // The colour 250, 128, 1 differs from 255, 153, 0 by 5, 25 and 1. The test fixes the colour
    // and not its index, which it keeps for the message expected below.
    EXPECT_TRUE(near.red == 255 && near.green == 153 && near.blue == 0) << nearest;
    // Without quantise the pixel is named with the colour quantise would take, and how to ask for it.
    r = Pack("size 4 4\nsprite s \"rgb.png\"\n", files);
    // One error for the pixel and a closing one that explains quantise. The matching first pixel
    // is not mentioned.
    ASSERT_EQ(r.errors.size(), 2u);
    EXPECT_EQ(r.errors[0],
              "sprites/rgb.png: pixel (1, 0) has colour #fa8001, which the game palette lacks "
              "(nearest: colour " +
                  std::to_string(nearest) + " #ff9900)");
    EXPECT_NE(r.errors[1].find("sprites/rgb.png: to take the nearest colours"), std::string::npos);
    EXPECT_NE(r.errors[1].find("quantise"), std::string::npos);
    // Every bad pixel is listed, the first 20 one a line, then how many more.
    std::vector<uint8_t> many;
    for (int i = 0; i < 25; ++i) many.insert(many.end(), {250, 128, 1});
    files.bytes["many.png"] = png_fixture::Write({25, 1, PNG_COLOR_TYPE_RGB, 8, false, many});
    r = Pack("size 32 4\nsprite m \"many.png\"\n", files);
    // 25 bad pixels give 20 lines of their own, one line for the other 5 and one closing line, 22
    // in all. Entry 19 is thus the last pixel named singly, at x=19.
    ASSERT_EQ(r.errors.size(), 22u);
    EXPECT_NE(r.errors[19].find("pixel (19, 0) has colour #fa8001"), std::string::npos);
    EXPECT_EQ(r.errors[20], "sprites/many.png: ... and 5 more pixels off the palette");
    // A frame count and quantise can stand together, count first. The 2x1 picture becomes two 1x1
    // frames, which need 3 columns with the clear one and fit the sheet's 4.
    r = Pack("size 4 4\nsprite s \"rgb.png\" 2 quantise\n", files);
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    EXPECT_EQ(r.table.frames.size(), 2u);
}

// A frame table as the packer writes it, and the script that takes its frames by name.
struct TableScript {
    FrameTable table;
    // Faults the loader reports in place of a good table; empty for a table that reads well.
    std::vector<std::string> tableErrors;
    ScriptAsmResult Assemble(const std::string& text) {
        // Answers only to "T.frames". The assembler can meet two kinds of failure: false with no
        // messages, which it reports itself as a table it cannot read, and false with messages,
        // which it passes on as they are. The lambda uses this object's members, so it must not
        // outlive the object.
        const FrameTableLoader load = [this](const std::string& name, FrameTable* t,
                                             std::vector<std::string>* e) {
            if (name != "T.frames") return false;
            *t = table;
            e->insert(e->end(), tableErrors.begin(), tableErrors.end());
            return tableErrors.empty();
        };
        return AssembleScript(text, "s.script", load);
    }
};

TEST(FrameTables, ScriptsTakeFramesByName) {
    Files files;
    files.bytes["ship.png"] = SpritePng(16, 12, 1);
    files.bytes["boom.png"] = SpritePng(32, 8, 2);
    SheetPackResult packed =
        Pack("size 64 32\nsprite ship \"ship.png\"\nsprite boom \"boom.png\" 4\n", files);
    ASSERT_TRUE(packed.errors.empty()) << packed.errors.front();
    // The packer leaves the sheet unnamed. The name must be set before the table is written as
    // text, since the reader refuses a table that names no sheet.
    packed.table.sheet = "T.bmp";
    // Through its text, as the build hands it over.
    std::vector<std::string> errors;
    TableScript s;
    ASSERT_TRUE(ParseFrameTable(FrameTableText(packed.table, "t.sheet"), "T.frames", &s.table, &errors))
        << errors.front();
    // The three ways to declare a frame: under its table name, under a name of the script's own
    // followed by the table name, and with a written rectangle, which needs no table even when one
    // is loaded. The Look lines then use the script's names, so `bang` must lead to boom.2.
    ScriptAsmResult r = s.Assemble(
        "frames \"T.frames\"\nframe 3 ship\nframe 7 bang boom.2\nframe 9 old 1 2 3 4\n"
        "routine 1 a\n    Look sprite=ship\n    Look sprite=bang\n");
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    auto image = std::make_unique<ScriptImage>();
    // The image follows four leading bytes in the file, as the offset says.
    std::memcpy(static_cast<void*>(image.get()), r.file.data() + 4, sizeof(ScriptImage));
    EXPECT_STREQ(image->sheetName, "T.bmp");  // a script without a sheet line takes the table's
    const auto rect = [&](int n) {
        const SpriteFrame& f = image->frames[n];
        return std::vector<int32_t>{f.srcX, f.srcY, f.width, f.height};
    };
    const FrameRect& ship = packed.table.frames[0].second;
    // Frames are numbered across sprites in list order: ship is 0 and boom.0 is 1, which puts
    // boom.2 at 3.
    const FrameRect& boom2 = packed.table.frames[3].second;
    EXPECT_EQ(rect(3), (std::vector<int32_t>{ship.x, ship.y, 16, 12}));
    EXPECT_EQ(rect(7), (std::vector<int32_t>{boom2.x, boom2.y, 8, 8}));
    EXPECT_EQ(rect(9), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(r.frameLine[3], 2);
    EXPECT_EQ(r.frameLine[7], 3);
    // The binary holds rectangles only: its text writes them out and needs no table.
    std::string text, why;
    ASSERT_TRUE(DisassembleScript(r.file, &text, &why)) << why;
    EXPECT_NE(text.find("frame 7 " + std::to_string(boom2.x) + " " + std::to_string(boom2.y) + " 8 8\n"),
              std::string::npos)
        << text;
    // No loader is passed here, so a frames line left in the text would be an error. Equal bytes
    // show that the rectangles and the sheet name survive the round trip on their own.
    EXPECT_EQ(AssembleScript(text, "back.txt").file, r.file);
}

TEST(FrameTables, FaultsAreNamedByLine) {
    TableScript s;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseFrameTable("sheet \"T.bmp\" 32 32\nship 0 0 8 8\n", "T.frames", &s.table, &errors));
    // Order matters in these rows: a frames line must come before the first frame that takes a
    // name from it, and a sheet line before it must name the table's own sheet. "U.frames" is a
    // name the loader refuses, while the paths with '..' or a leading slash are rejected for their
    // form.
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"frame 1 ship\nframes \"T.frames\"\n",
         "s.script:1: frame 1 takes 'ship' from a frame table, but no frames line comes before it"},
        {"frames \"T.frames\"\nframe 1 rock\n", "s.script:2: 'rock' is not in the frame table \"T.frames\""},
        {"frames \"T.frames\"\nframe 1000 ship\n", "s.script:2: frame number outside 0..999"},
        {"frames \"U.frames\"\n", "s.script:1: cannot read the frame table \"U.frames\""},
        {"frames \"../T.frames\"\n",
         "s.script:1: frames takes one quoted file name, a relative path without '..'"},
        {"frames \"/T.frames\"\n",
         "s.script:1: frames takes one quoted file name, a relative path without '..'"},
        {"frames \"T.frames\"\nframes \"T.frames\"\n",
         "s.script:2: a second frames line: a script draws from one sheet"},
        {"sheet \"U.bmp\"\nframes \"T.frames\"\n",
         "s.script:2: the frame table \"T.frames\" is for the sheet \"T.bmp\", but the script draws from "
         "\"U.bmp\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const ScriptAsmResult r = s.Assemble(c.script);
        ASSERT_EQ(r.errors.size(), 1u) << (r.errors.empty() ? "no error" : r.errors[1]);
        EXPECT_EQ(r.errors[0], c.error);
    }
    // Without a loader (the maps' look at a script's routines is one) a frames line is an error...
    EXPECT_EQ(AssembleScript("frames \"T.frames\"\n", "s.script").errors,
              std::vector<std::string>{"s.script:1: cannot read the frame table \"T.frames\""});
    // ...but which routines are empty never depends on the frames.
    const std::set<int32_t> empty =
        ScriptEmptyRoutines("frames \"T.frames\"\nframe 1 ship\nroutine 1 a\nroutine 2 b\n    Move wait=1\n");
    // Routine 1 has no commands and routine 2 has one. The answer is right although `ship` cannot
    // be looked up without a loader.
    EXPECT_TRUE(empty.count(1) && !empty.count(2));
}

TEST(FrameTables, BrokenTablesAreRefusedByLine) {
    // A fault of the whole table is reported at the last line read, which is 0 for an empty text
    // and 1 for a lone comment. The frame reaching outside starts at x=30 and is 8 wide, so it
    // ends at 38 on a sheet of 32. The name boom.01 is refused, so frame 1 of a strip has one
    // spelling only, boom.1.
    const struct {
        const char* table;
        const char* error;
    } cases[] = {
        {"", "T.frames:0: the table names no sheet"},
        {"# only a comment\n", "T.frames:1: the table names no sheet"},
        {"ship 0 0 8 8\n", "T.frames:1: the table must start with its sheet line"},
        {"sheet \"T.bmp\" 0 32\n",
         "T.frames:1: sheet takes a quoted file name, a width and a height (1..16384)"},
        {"sheet \"T.bmp\" 32 32\nsheet \"T.bmp\" 32 32\n", "T.frames:2: the sheet is named twice"},
        {"sheet \"T.bmp\" 32 32\nship 0 0 8\n", "T.frames:2: a frame is a name and x y width height"},
        {"sheet \"T.bmp\" 32 32\nship -1 0 8 8\n", "T.frames:2: a frame is a name and x y width height"},
        {"sheet \"T.bmp\" 32 32\nship 0 0 0 8\n", "T.frames:2: a frame is a name and x y width height"},
        {"sheet \"T.bmp\" 32 32\nboom.01 0 0 8 8\n", "T.frames:2: a frame is a name and x y width height"},
        {"sheet \"T.bmp\" 32 32\nship 30 0 8 8\n",
         "T.frames:2: frame 'ship' reaches outside the 32x32 sheet"},
        {"sheet \"T.bmp\" 32 32\nship 0 0 8 8\nship 8 0 8 8\n", "T.frames:3: frame 'ship' is named twice"},
        {"sheet \"T.bmp 32 32\n", "T.frames:1: unterminated string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // A fresh table and error list for each row, so nothing carries over from a row before.
        FrameTable t;
        std::vector<std::string> errors;
        EXPECT_FALSE(ParseFrameTable(c.table, "T.frames", &t, &errors));
        ASSERT_FALSE(errors.empty());
        // Only the first message is fixed; a broken table may report more after it.
        EXPECT_EQ(errors[0], c.error);
    }
    // A broken table stops the script at the table's own line.
    TableScript s;
    // The script's errors must equal this list exactly: the table's own line is named, and the
    // assembler adds no message about its frames line.
    s.tableErrors = {"T.frames:2: frame 'ship' is named twice"};
    EXPECT_EQ(s.Assemble("frames \"T.frames\"\n").errors, s.tableErrors);
}

TEST(FrameTables, AnySheetNameTheReaderTakesWritesBackTheSame) {
    // Escapes and control characters in the quoted name once came back as a table that did not read.
    for (const std::string& sheet : {std::string("Plain.bmp"), std::string("back\\slash.bmp"),
                                    std::string("quote\"d.bmp"), std::string("line\nbreak\x01.bmp")}) {
        // Filled in by hand instead of packed, so the sheet name is the only thing that changes
        // between rounds.
        FrameTable table;
        table.sheet = sheet;
        table.width = 64;
        table.height = 32;
        table.frames.emplace_back("ship", FrameRect{0, 0, 16, 12});
        // The index maps a frame's name to its position in `frames`, so it has to be kept in step
        // with the line above.
        table.index.emplace("ship", 0);
        FrameTable back;
        std::vector<std::string> errors;
        ASSERT_TRUE(ParseFrameTable(FrameTableText(table, "t.sheet"), "T.frames", &back, &errors))
            << sheet << ": " << errors.front();
        // The name must come back character for character, with the quote, backslash, newline and
        // control character decoded again.
        EXPECT_EQ(back.sheet, sheet);
        // A name that broke its line in two would disturb the lines after it, so the frame that
        // follows is counted as well.
        EXPECT_EQ(back.frames.size(), 1u);
    }
}

}  // namespace
