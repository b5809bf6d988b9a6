// The check on names from content files: which names stay inside the folder they are joined to, on
// Linux and on Windows alike.
#include "base/folder_names.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(FolderNames, StayInsideOrAreRefused) {
    struct Case {
        const char* name;
        bool stays;
    };
    const Case cases[] = {
        {"Stage1.bmp", true},   {"data/Jiki.bmp", true},
        {"a\\b.bmp", true},     {"..a/b..", true},
        {"x.", true},           {"", true},
        {"/etc/passwd", false}, {"\\x", false},
        {"..", false},          {"a/../b", false},
        {"a\\..\\b", false},    {"a/..", false},
        {"C:\\x", false},       {"C:x", false},
        {"c:/x", false},        {"Stage1.bmp:stream", false},
        {"data/:x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(StaysInFolder(c.name, std::strlen(c.name)), c.stays) << c.name;
}

TEST(FolderNames, LookOnlyAtTheGivenLength) {
    // A fixed-width field: what follows its length is not part of the name.
    EXPECT_TRUE(StaysInFolder("ab:c", 2));
    EXPECT_TRUE(StaysInFolder("a.../x", 2));
    EXPECT_FALSE(StaysInFolder("../x", 2));
}
