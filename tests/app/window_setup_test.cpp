// The window's size from the desktop's work area, and the folder choice's paths.
#include "app/window_setup.h"

#include <gtest/gtest.h>

#include "app/user_folder.h"

namespace {

// Checks how the window scale is derived from the desktop size, and how the data, config and cache
// folders are derived from environment values passed in as arguments. The scale counts multiples
// of a 320x240 picture within 85 % of both width and height, held between 1 and 8: 1920x1080
// leaves 918 rows, and 918 / 240 gives 3. FitWindowScale applies that same limit to a scale the
// player asked for and words a note when it cuts it.
TEST(WindowSetup, LargestMultipleInEightyFivePercentOfTheWorkArea) {
    const struct {
        int32_t w, h, scale;
    } cases[] = {
        {1280, 960, 3},
        {1920, 1080, 3},
        {2560, 1440, 5},
        {3840, 2160, 7},
        {7680, 4320, 8},  // at most 8
        {1024, 768, 2},
        {800, 600, 2},
        {640, 480, 1},
        {320, 240, 1},
        {100, 100, 1},  // at least 1
        {0, 0, 1},
        {-5, 900, 1},
        {1130, 2000, 3},  // 85 % of 1130 is 960.5: 3 fits
        {1129, 2000, 2},  // 959.65: it does not
        {2000000000, 2000000000, 8},
    };
    // In the largest row, 2000000000 times 85 does not fit in 32 bits, so the percentage needs
    // wider arithmetic to reach 8.
    for (const auto& c : cases) EXPECT_EQ(ChooseWindowScale(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

// The limit is the 85 % rule and not the bare desktop: 4x is exactly 1280x960, yet on that desktop
// it is cut to 3.
TEST(WindowSetup, AScaleLargerThanTheDesktopIsCutToFit) {
    const struct {
        int32_t wanted, w, h, scale;
        const char* note;  // empty: nothing to say
    } cases[] = {
        {5, 1280, 960, 3, "zelvane: scale 5 does not fit the 1280x960 desktop; using 3"},
        {4, 1280, 960, 3, "zelvane: scale 4 does not fit the 1280x960 desktop; using 3"},
        {3, 1280, 960, 3, ""},
        {1, 1280, 960, 1, ""},
        {0, 1280, 960, 3, ""},  // not given: the largest that fits, nothing cut
        {8, 7680, 4320, 8, ""},
        {8, 1920, 1080, 3, "zelvane: scale 8 does not fit the 1920x1080 desktop; using 3"},
        {2, 320, 240, 1, "zelvane: scale 2 does not fit the 320x240 desktop; using 1"},
        {1, 100, 100, 1, ""},  // 1x is the least there is, fitting or not
        {6, 0, 0, 1, "zelvane: scale 6 does not fit the 0x0 desktop; using 1"},
    };
    for (const auto& c : cases) {
        std::string note;
        EXPECT_EQ(FitWindowScale(c.wanted, c.w, c.h, &note), c.scale)
            << c.wanted << " on " << c.w << "x" << c.h;
        EXPECT_EQ(note, c.note);
    }
    // The note may be null; the scale is cut just the same.
    EXPECT_EQ(FitWindowScale(5, 1280, 960, nullptr), 3);
}

// An XDG value counts only if it is an absolute path; unset, empty or relative falls back to the
// home folder. The home value must be absolute too, so "~" gives an empty string, meaning no
// folder.
TEST(UserFolder, PathFromTheEnvironment) {
    const struct {
        const char* xdg;
        const char* home;
        const char* want;
    } cases[] = {
        {"/x/share", "/home/a", "/x/share/zelvane"},
        {nullptr, "/home/a", "/home/a/.local/share/zelvane"},
        {"", "/home/a", "/home/a/.local/share/zelvane"},
        {"relative/share", "/home/a", "/home/a/.local/share/zelvane"},  // invalid, ignored
        {"/x; rm -rf /", nullptr, "/x; rm -rf /zelvane"},               // a folder name, nothing more
        {nullptr, nullptr, ""},
        {nullptr, "~", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UserFolderPath(c.xdg, c.home), c.want) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(UserFolder, ConfigAndCacheFoldersFollowTheSameRule) {
    const struct {
        // A function pointer lets one table cover both functions, which differ in their fallback:
        // .config or .cache under home.
        std::string (*folder)(const char*, const char*);
        const char* xdg;
        const char* home;
        const char* want;
    } cases[] = {
        {ConfigFolderPath, "/x/config", "/home/a", "/x/config/zelvane"},
        {ConfigFolderPath, nullptr, "/home/a", "/home/a/.config/zelvane"},
        {ConfigFolderPath, "relative", "/home/a", "/home/a/.config/zelvane"},
        {ConfigFolderPath, nullptr, nullptr, ""},
        {CacheFolderPath, "/x/cache", "/home/a", "/x/cache/zelvane"},
        {CacheFolderPath, "", "/home/a", "/home/a/.cache/zelvane"},
        {CacheFolderPath, "relative", nullptr, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.folder(c.xdg, c.home), c.want) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(UserFolder, InstallDataBesideTheBinary) {
    // The program name and its folder are dropped, then share/games/zelvane is added:
    // /usr/games/zelvane leaves /usr.
    EXPECT_EQ(InstalledDataFolder("/usr/games/zelvane"), "/usr/share/games/zelvane");
    EXPECT_EQ(InstalledDataFolder("/opt/z/bin/zelvane"), "/opt/z/share/games/zelvane");
    EXPECT_EQ(InstalledDataFolder(""), "");
}

}  // namespace
