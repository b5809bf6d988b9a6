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
#include <vector>

#include "base/pixels.h"
#include "content/interface_parts.h"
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
                EXPECT_NE(NearestPaletteIndex(palette, colour), kTransparentIndex) << std::hex << colour;
            }
    DeleteGdiPalette(&palette);
}

TEST_F(Loaded, EveryPartTheGameDrawsIsInTheSheet) {
    std::vector<int> all;
    for (InterfacePart part : kInterfaceParts) {
        const int run = part == kPartLetterA                                    ? 26
                        : part == kPartDigitZero || part == kPartSmallDigitZero ? 10
                                                                                : 1;
        for (int n = part; n < part + run; ++n) all.push_back(n);
    }
    EXPECT_EQ(ImageWidth(sheet) % 4, 0);
    for (int n : all) {
        const PartRec& p = Part(n);
        EXPECT_GT(p.width, 0) << "part " << n;
        EXPECT_GT(p.height, 0) << "part " << n;
        EXPECT_GE(p.x, 0) << n;
        EXPECT_GE(p.y, 0) << n;
        EXPECT_LE(p.x + p.width, ImageWidth(sheet)) << n;
        EXPECT_LE(p.y + p.height, ImageHeight(sheet)) << n;
        if (n != kPartSpace) {
            EXPECT_FALSE(Blank(n)) << "part " << n << " shows nothing";
        }
    }
    EXPECT_TRUE(Blank(kPartSpace));
}

TEST_F(Loaded, PartsFitWhereTheScreensPutThem) {
    // Full-screen pictures; the title picture and the overlay hide what is under them.
    for (int n : {kPartTitlePicture, kPartOverlay, kPartOptionsPicture}) {
        EXPECT_EQ(Part(n).width, 320);
        EXPECT_EQ(Part(n).height, 240);
        EXPECT_TRUE(Opaque(n)) << n;
    }
    // The gauge shows gauge / 100 pixels of the bar, so the bar is 100 wide; the frame is laid
    // out from the bar's height and must hold it with its interior open.
    EXPECT_EQ(Part(kPartGaugeBar).width, 100);
    EXPECT_GE(Part(kPartGaugeFrame).width, 4 + 100);
    EXPECT_GE(Part(kPartGaugeFrame).height, Part(kPartGaugeBar).height + 6);
    // Option values at x 255 and numbers at the right-hand column must stay on the screen.
    EXPECT_LE(255 + Part(kPartWindowMode).width, 320);
    EXPECT_LE(255 + Part(kPartFullScreenMode).width, 320);
    for (int n : {kPartLives, kPartCredits, kPartEffectVolume, kPartMusicVolume, kPartScreenMode,
                  kPartKeyConfig, kPartBack})
        EXPECT_LE(22 + Part(n).width, 320 - 80) << n;
    for (int n : {kPartAttackA, kPartAttackB, kPartConfirmKey, kPartPauseKey, kPartScreenshotKey,
                  kPartDefaults, kPartExit})
        EXPECT_LE(20 + Part(n).width, 320 - 80) << n;
    // Pause menu: labels from x 35 leave room for the value at field right - 40; items do not
    // overlap when each steps down by the first item's height.
    for (int n : {kPartHideMenu, kPartEffectVolume, kPartMusicVolume, kPartToTitle, kPartQuit})
        EXPECT_LE(35 + Part(n).width, 280 - 40) << n;
    const int text = Part(kPartStart).height;  // a label without padding
    EXPECT_GE(Part(kPartHideMenu).height - 7, text);
    EXPECT_GE(Part(kPartHideMenu).height, Part(kPartEffectVolume).height);
    EXPECT_GE(Part(kPartHideMenu).height + 5, Part(kPartMusicVolume).height);
    EXPECT_GE(Part(kPartToTitle).height, text);
    // Stage clear: the bonus, six digits wide, sits right of its label.
    EXPECT_LE(40 + Part(kPartClearBonus).width, 280 - 6 * Part(kPartDigitZero).width - 3);
    for (int n : {kPartContinueQuestion, kPartContinue, kPartGiveUp, kPartKeyPrompt, kPartClearTitle,
                  kPartLogo, kPartReplayHeader, kPartSaveQuestion, kPartNoReplays, kPartStart, kPartOptions,
                  kPartReplays, kPartQuit})
        EXPECT_LE(Part(n).width, 320) << n;
}

TEST_F(Loaded, TextDrawnAtFixedPlacesSitsOnCalmArt) {
    // The version line (top rows), the maker notice (bottom rows) and the key prompt (bottom-right
    // corner, half on the right panel in a game) are light text drawn over the title picture; bright
    // art under them would swallow it.
    const PartRec& title = Part(kPartTitlePicture);
    auto brightest = [&](int x0, int y0, int x1, int y1) {
        int most = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* c = ImageColour(sheet, sheet.pixels[(title.y + y) * sheet.pitch + title.x + x]);
                most = std::max(most, (299 * c[2] + 587 * c[1] + 114 * c[0]) / 1000);
            }
        return most;
    };
    EXPECT_LE(brightest(0, 0, 320, 10), 100) << "under the version line";
    EXPECT_LE(brightest(0, 228, 320, 240), 100) << "under the maker notice";
    const PartRec& prompt = Part(kPartKeyPrompt);
    EXPECT_LE(brightest(280, 240 - prompt.height, 320, 240), 100) << "under the key prompt on the panel";
}

TEST_F(Loaded, OptionsLabelsAndValuesLieClearOfTheBackdropsPanels) {
    // The labels and values stand where the options screens have always put them; their backdrop's
    // side panels, the columns bright over much of their height (the starfield is dark, its stars
    // scattered), must leave every one of them whole.
    const PartRec& back = Part(kPartOptionsPicture);
    std::vector<bool> panel(320);
    for (int x = 0; x < 320; ++x) {
        int bright = 0;
        for (int y = 20; y < 180; ++y) {
            const uint8_t* c = ImageColour(sheet, sheet.pixels[(back.y + y) * sheet.pitch + back.x + x]);
            bright += (299 * c[2] + 587 * c[1] + 114 * c[0]) / 1000 > 100;
        }
        panel[static_cast<size_t>(x)] = bright * 4 > 160;
    }
    ASSERT_TRUE(panel[0] && panel[319]) << "no side panels found";
    const int digit = Part(kPartDigitZero).width + 1;
    const struct {
        const char* what;
        int x, width;
    } spans[] = {
        {"lives", 20, Part(kPartLives).width},
        {"credits", 18, Part(kPartCredits).width},
        {"effect volume", 17, Part(kPartEffectVolume).width},
        {"music volume", 17, Part(kPartMusicVolume).width},
        {"screen mode", 17, Part(kPartScreenMode).width},
        {"key config", 22, Part(kPartKeyConfig).width},
        {"back", 20, Part(kPartBack).width},
        {"lives and credits values", 280, digit},
        {"volume values", 240, 4 * digit},
        {"window mode", 255, Part(kPartWindowMode).width},
        {"full-screen mode", 255, Part(kPartFullScreenMode).width},
        // The key configuration, opened from the options, lies over the same backdrop.
        {"attack A", 20, Part(kPartAttackA).width},
        {"attack B", 20, Part(kPartAttackB).width},
        {"confirm", 20, Part(kPartConfirmKey).width},
        {"pause", 20, Part(kPartPauseKey).width},
        {"screenshot", 20, Part(kPartScreenshotKey).width},
        {"defaults", 20, Part(kPartDefaults).width},
        {"exit", 20, Part(kPartExit).width},
        {"button numbers", 240, 2 * digit},
        // So does the replay list, its lines starting at column 30.
        {"replay lines", 30, Part(kPartLetterA).width},
    };
    for (const auto& span : spans)
        for (int x = span.x; x < span.x + span.width; ++x)
            if (x < 0 || x >= 320 || panel[static_cast<size_t>(x)]) {
                ADD_FAILURE() << span.what << " (" << span.x << ".." << span.x + span.width
                              << ") meets a panel at " << x;
                break;
            }
}

TEST_F(Loaded, TitlePictureShowsTheKeyPromptBelowTheMenus) {
    // The hint must lie below the title menu's last item and inside the field, which a game covers
    // with its stage, so that it shows on the title only.
    const PartRec& title = Part(kPartTitlePicture);
    const PartRec& prompt = Part(kPartKeyPrompt);
    auto at = [&](int x, int y) {
        for (int py = 0; py < prompt.height; ++py)
            for (int px = 0; px < prompt.width; ++px) {
                const uint8_t v = sheet.pixels[(prompt.y + py) * sheet.pitch + prompt.x + px];
                if (v != 97 && v != sheet.pixels[(title.y + y + py) * sheet.pitch + title.x + x + px])
                    return false;
            }
        return true;
    };
    bool found = false;
    for (int y = 160 + Part(kPartQuit).height; y + prompt.height <= 240 && !found; ++y)
        for (int x = 40; x + prompt.width <= 280 && !found; ++x) found = at(x, y);
    EXPECT_TRUE(found);
}

TEST_F(Loaded, GlyphsLineUpInText) {
    // Digits are drawn one row above letters; their parts start one row higher to match.
    const int letter = Part(kPartLetterA).height;
    for (int n = kPartLetterA; n < kPartLetterA + 26; ++n) EXPECT_EQ(Part(n).height, letter) << n;
    for (int n : {kPartOpenBracket, kPartCloseBracket, kPartPeriod, kPartSlash, kPartColon})
        EXPECT_EQ(Part(n).height, letter) << n;
    for (int n = kPartSmallDigitZero; n < kPartSmallDigitZero + 10; ++n)
        EXPECT_EQ(Part(n).height, letter + 1) << n;
    for (int n = kPartDigitZero; n < kPartDigitZero + 10; ++n) {
        EXPECT_EQ(Part(n).height, letter + 1) << n;
        EXPECT_GT(Part(n).width, 2) << n;
    }
}

}  // namespace
