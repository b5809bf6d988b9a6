// The built interface content, loaded the way the game loads it: the frame bitmap carries the
// palette, the parts table names a sheet that loads, and every part the game draws exists, is
// inside the sheet and fits where the screens place it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "gfx/image.h"
#include "gfx/text.h"

namespace {

const std::string kData = std::string(ZELVANE_BUILD_DIR) + "/game/Data/";

// The game's file helpers take an exclusive lock even to read, so test programs running in parallel
// would refuse each other the shared built file: each loads a private copy.
int32_t LoadBuiltBMP(const std::string& path, ImageRec* image) {
    const std::string copy =
        ::testing::TempDir() + "zelvane_built_" + std::to_string(getpid()) + path.substr(path.rfind('.'));
    std::ifstream in(path, std::ios::binary);
    std::ofstream(copy, std::ios::binary) << in.rdbuf();
    const int32_t ok = LoadBMP(nullptr, copy.c_str(), image);
    std::remove(copy.c_str());
    return ok;
}

struct Loaded : ::testing::Test {
    ImageRec frame{}, sheet{};
    PartsTableFile* table = new PartsTableFile{};
    void SetUp() override {
        ASSERT_EQ(LoadBuiltBMP(kData + "BB.hcs", &frame), 1) << "build the content target first";
        LoadPartsTable(table, (kData + "Title.gpt").c_str());
        ASSERT_EQ(LoadBuiltBMP(kData + table->sheetName, &sheet), 1);
    }
    void TearDown() override {
        FreeImage(&frame);
        FreeImage(&sheet);
        delete table;
    }
    const PartRec& Part(int n) const { return table->parts[n]; }
    bool Opaque(int n) const {
        const PartRec& p = Part(n);
        for (int y = p.y; y < p.y + p.height; ++y)
            for (int x = p.x; x < p.x + p.width; ++x)
                if (sheet.pixels[y * sheet.pitch + x] == 97) return false;
        return true;
    }
    bool Blank(int n) const {
        const PartRec& p = Part(n);
        for (int y = p.y; y < p.y + p.height; ++y)
            for (int x = p.x; x < p.x + p.width; ++x)
                if (sheet.pixels[y * sheet.pitch + x] != 97) return false;
        return true;
    }
};

TEST_F(Loaded, FrameBitmapIsSignedAndCarriesThePalette) {
    std::ifstream in(kData + "BB.hcs", std::ios::binary);
    unsigned char sig[4] = {};
    in.read(reinterpret_cast<char*>(sig), 4);
    EXPECT_EQ(sig[0], 0x83);
    EXPECT_EQ(sig[1], 0x19);
    EXPECT_EQ(sig[2], 0x01);
    EXPECT_EQ(sig[3], 0x06);
    EXPECT_EQ(ImageWidth(frame), 320);
    EXPECT_EQ(ImageHeight(frame), 240);
    EXPECT_EQ(ImageBitCount(frame), 8);

    // The sheet's colour table is the frame's, and both are the palette source.
    std::ifstream text(std::string(ZELVANE_SOURCE_DIR) + "/content/interface/palette.txt");
    std::string line;
    int checked = 0;
    while (std::getline(text, line)) {
        int i, r, g, b;
        if (line.empty() || line[0] == '#' || std::sscanf(line.c_str(), "%d %d %d %d", &i, &r, &g, &b) != 4)
            continue;
        const uint8_t* f = ImageColour(frame, i);
        const uint8_t* s = ImageColour(sheet, i);
        EXPECT_EQ(f[2], r) << i;
        EXPECT_EQ(f[1], g) << i;
        EXPECT_EQ(f[0], b) << i;
        EXPECT_EQ(std::memcmp(f, s, 3), 0) << i;
        ++checked;
    }
    EXPECT_EQ(checked, 256);
}

TEST_F(Loaded, BlendsNeverLandOnTheTransparentIndex) {
    // A blended pixel that became index 97 would turn transparent when the picture is drawn again.
    GdiPalette* palette = nullptr;
    ASSERT_EQ(MakeGdiPalette(frame.info, &palette), 1);
    const uint8_t* key = ImageColour(frame, 97);
    for (int dr = -30; dr <= 30; dr += 5)
        for (int dg = -30; dg <= 30; dg += 5)
            for (int db = -30; db <= 30; db += 5) {
                auto channel = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
                uint32_t colour =
                    channel(key[2] + dr) | channel(key[1] + dg) << 8 | channel(key[0] + db) << 16;
                EXPECT_NE(NearestPaletteIndex(palette, colour), 97) << std::hex << colour;
            }
    DeleteGdiPalette(&palette);
}

TEST_F(Loaded, EveryPartTheGameDrawsIsInTheSheet) {
    int listed[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 49, 50,
                    52, 53, 54, 55, 58, 59, 70, 71, 72, 73, 74, 75, 76, 77, 79,
                    80, 81, 82, 83, 84, 85, 86, 87, 90, 91, 92, 93, 94, 95, 97};
    std::vector<int> all(std::begin(listed), std::end(listed));
    for (int n = 13; n <= 48; ++n) all.push_back(n);
    for (int n = 60; n <= 69; ++n) all.push_back(n);
    EXPECT_EQ(ImageWidth(sheet) % 4, 0);
    for (int n : all) {
        const PartRec& p = Part(n);
        EXPECT_GT(p.width, 0) << "part " << n;
        EXPECT_GT(p.height, 0) << "part " << n;
        EXPECT_GE(p.x, 0) << n;
        EXPECT_GE(p.y, 0) << n;
        EXPECT_LE(p.x + p.width, ImageWidth(sheet)) << n;
        EXPECT_LE(p.y + p.height, ImageHeight(sheet)) << n;
        if (n != 53) {
            EXPECT_FALSE(Blank(n)) << "part " << n << " shows nothing";
        }
    }
    EXPECT_TRUE(Blank(53));
}

TEST_F(Loaded, PartsFitWhereTheScreensPutThem) {
    // Full-screen pictures; the title picture and the overlay hide what is under them.
    for (int n : {0, 1}) {
        EXPECT_EQ(Part(n).width, 320);
        EXPECT_EQ(Part(n).height, 240);
        EXPECT_TRUE(Opaque(n)) << n;
    }
    // The gauge shows gauge / 100 pixels of the bar, so the bar is 100 wide; the frame is laid
    // out from the bar's height and must hold it with its interior open.
    EXPECT_EQ(Part(55).width, 100);
    EXPECT_GE(Part(54).width, 4 + 100);
    EXPECT_GE(Part(54).height, Part(55).height + 6);
    // Option values at x 255 and numbers at the right-hand column must stay on the screen.
    EXPECT_LE(255 + Part(11).width, 320);
    EXPECT_LE(255 + Part(12).width, 320);
    for (int n : {5, 6, 7, 8, 9, 87, 10}) EXPECT_LE(22 + Part(n).width, 320 - 80) << n;
    for (int n : {81, 82, 83, 84, 90, 85, 86}) EXPECT_LE(20 + Part(n).width, 320 - 80) << n;
    // Pause menu: labels from x 35 leave room for the value at field right - 40; items do not
    // overlap when each steps down by part 58's height.
    for (int n : {58, 7, 8, 59, 4}) EXPECT_LE(35 + Part(n).width, 280 - 40) << n;
    const int text = Part(2).height;  // a label without padding
    EXPECT_GE(Part(58).height - 7, text);
    EXPECT_GE(Part(58).height, Part(7).height);
    EXPECT_GE(Part(58).height + 5, Part(8).height);
    EXPECT_GE(Part(59).height, text);
    // Stage clear: the bonus, six digits wide, sits right of its label.
    EXPECT_LE(40 + Part(75).width, 280 - 6 * Part(60).width - 3);
    for (int n : {70, 71, 72, 73, 74, 80, 92, 93, 95, 2, 3, 91, 4}) EXPECT_LE(Part(n).width, 320) << n;
}

TEST_F(Loaded, GlyphsLineUpInText) {
    // Digits are drawn one row above letters; their parts start one row higher to match.
    const int letter = Part(23).height;
    for (int n = 23; n <= 48; ++n) EXPECT_EQ(Part(n).height, letter) << n;
    for (int n : {49, 50, 52, 94, 97}) EXPECT_EQ(Part(n).height, letter) << n;
    for (int n = 13; n <= 22; ++n) EXPECT_EQ(Part(n).height, letter + 1) << n;
    for (int n = 60; n <= 69; ++n) EXPECT_EQ(Part(n).height, letter + 1) << n;
    for (int n = 60; n <= 69; ++n) EXPECT_GT(Part(n).width, 2) << n;
}

}  // namespace
