// Blend tables: the mixing rules with their float rounding, the fast nearest-colour search against
// the plain one, the table identities, and the file cache (rebuild, short files, read-only folder, a
// full disk, each failed save said on stderr).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "gfx/blend_tables.h"
#include "gfx/display.h"
#include "gfx_fixtures.h"

using namespace gfxtest;

namespace {

// An info block whose colour table holds `colours` (red, green, blue).
std::vector<uint8_t> InfoFor(const PaletteEntry* colours) {
    // The colour table starts after 40 header bytes and takes four bytes per entry in the order
    // blue, green, red. The fourth byte stays 0. Entry 2, for example, has its blue at 48 and its
    // red at 50.
    std::vector<uint8_t> info(kImageInfoSize, 0);
    for (int i = 0; i < 256; ++i) {
        info[40 + 4 * i] = colours[i].blue;
        info[40 + 4 * i + 1] = colours[i].green;
        info[40 + 4 * i + 2] = colours[i].red;
    }
    return info;
}

// Fills the palette by drawing from a pool of `distinct` random colours. The number is an upper
// limit, since two pool entries may happen to be equal and some may never be drawn. A small pool
// forces many duplicate palette entries.
void RandomPalette(std::mt19937& rng, PaletteEntry* p, int distinct) {
    std::vector<PaletteEntry> pool(distinct);
    for (PaletteEntry& e : pool) e = PaletteEntry{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0};
    for (int i = 0; i < 256; ++i) p[i] = pool[rng() % distinct];
}

// A palette of 256 distinct colours including pure black and white.
void DistinctPalette(PaletteEntry* p) {
    // The index bits are split 3, 3 and 2 over the channels, so no two entries agree in all three.
    // Index 10, for example, gives 2 * 36 = 72, 1 * 36 = 36 and 0.
    for (int i = 0; i < 256; ++i)
        p[i] = PaletteEntry{uint8_t((i & 7) * 36), uint8_t(((i >> 3) & 7) * 36), uint8_t((i >> 6) * 85), 0};
    // The loop leaves 252, 252, 255 here. Replacing it with pure white gives saturated sums an
    // exact match and keeps all entries distinct.
    p[255] = PaletteEntry{255, 255, 255, 0};
}

}  // namespace

TEST(BlendChannel, MixRoundsItsFactorsToFloatFirst) {
    // The shares are added before the fraction is dropped: kind 50 with 255 and 255 is 127.5 +
    // 127.5 = 255, where cutting each share first would give 254. Above 100 the results are
    // clamped to a byte: 200 + 100 gives 255, 16 * 16 gives 255 and 10 - 30 gives 0. Dividing by 0
    // gives 0, and an unknown kind gives -1.
    struct Case {
        int32_t kind, cs, cd, expected;
    } cases[] = {
        {10, 100, 100, 99},  // 0.1f is slightly above 0.1 and 0.9f below 0.9
        {60, 0, 5, 1},       // b is 1 - 0.6f (below 0.4), not 0.4f (above it)
        {30, 0, 10, 6},       {70, 10, 0, 6},      {80, 0, 15, 2},      {90, 10, 0, 8},     {20, 0, 5, 4},
        {0, 200, 37, 37},     {100, 200, 37, 200}, {50, 255, 255, 255}, {50, 1, 0, 0},      {30, 10, 20, 16},
        {101, 200, 100, 255}, {101, 20, 30, 50},   {102, 3, 5, 15},     {102, 16, 16, 255}, {103, 10, 30, 0},
        {103, 30, 10, 20},    {104, 200, 0, 0},    {104, 200, 3, 66},   {105, 1, 1, -1},    {-1, 1, 1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(BlendChannel(c.kind, c.cs, c.cd), c.expected) << c.kind;
    // Every mix stays a byte.
    for (int kind = 0; kind <= 100; ++kind)
        for (int v : {0, 1, 127, 254, 255}) {
            // The two weights are rounded floats, so their sum could come out slightly above 1.
            // Equal inputs show whether that ever lifts a result past 255, also for kinds that are
            // not multiples of ten.
            EXPECT_LE(BlendChannel(kind, v, v), 255);
            EXPECT_LE(BlendChannel(kind, 255, 255), 255);
        }
}

TEST(NearestColour, FastSearchGivesThePlainSearchesAnswerEverywhere) {
    std::mt19937 rng(99);
    // With a single distinct colour all 256 entries tie for every request, so both searches must
    // answer 0.
    for (int distinct : {256, 40, 3, 1}) {  // duplicates make ties: the lowest index must win
        PaletteEntry pal[256];
        RandomPalette(rng, pal, distinct);
        std::vector<uint8_t> info = InfoFor(pal);
        GdiPalette* handle = nullptr;
        ASSERT_EQ(MakeGdiPalette(info.data(), &handle), 1);
        for (int n = 0; n < 200000; ++n) {
            // The mask keeps three colour bytes and leaves the top byte 0.
            const uint32_t c = rng() & 0xFFFFFF;
            ASSERT_EQ(NearestPaletteIndex(handle, c), NearestPaletteIndexPlain(handle, c)) << std::hex << c;
        }
        // Random draws would hardly ever hit the corners of the colour range, so black and white
        // are asked for directly, along with two neighbouring greys on either side of a multiple
        // of 16.
        for (uint32_t c : {0u, 0xFFFFFFu, 0x0F0F0Fu, 0x101010u})
            EXPECT_EQ(NearestPaletteIndex(handle, c), NearestPaletteIndexPlain(handle, c));
        DeleteGdiPalette(&handle);
        // Deletion takes the address of the handle and clears it, so the next round starts from
        // null again.
        EXPECT_EQ(handle, nullptr);
    }
}

TEST(NearestColour, WholeTablesMatchThePlainBuildOnRandomPalettes) {
    std::mt19937 rng(5);
    std::vector<uint8_t> fast(kBlendTableSize), plain(kBlendTableSize);
    BlendTableList list;
    MakeBlendTableList(&list);
    for (int round = 0; round < 2; ++round) {
        PaletteEntry pal[256];
        // The second round has at most 64 colours for 256 entries, so whole tables are also
        // compared with ties present.
        RandomPalette(rng, pal, round == 0 ? 256 : 64);
        std::vector<uint8_t> info = InfoFor(pal);
        GdiPalette* handle = nullptr;
        ASSERT_EQ(MakeGdiPalette(info.data(), &handle), 1);
        for (int i = 0; i < list.count; ++i) {
            // Here the searched colours are the ones that mixing palette pairs really yields, for
            // each kind in the list, where the test above asks for random ones.
            ASSERT_EQ(ComputeBlendTable(handle, pal, list.kinds[i], fast.data()), 1);
            ASSERT_EQ(ComputeBlendTablePlain(handle, pal, list.kinds[i], plain.data()), 1);
            ASSERT_EQ(fast, plain) << "kind " << list.kinds[i];
        }
        DeleteGdiPalette(&handle);
    }
}

TEST(BlendTables, IdentitiesOfTheStandardTables) {
    PaletteEntry pal[256];
    DistinctPalette(pal);
    std::vector<uint8_t> info = InfoFor(pal);
    GdiPalette* handle = nullptr;
    ASSERT_EQ(MakeGdiPalette(info.data(), &handle), 1);
    std::vector<uint8_t> t(kBlendTableSize);
    // Row s is the source and column d the destination. A failed ASSERT leaves only this lambda,
    // so the test goes on with the next kind.
    auto check = [&](int32_t kind, auto expected) {
        ComputeBlendTable(handle, pal, kind, t.data());
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d)
                ASSERT_EQ(t[s * 256 + d], expected(s, d)) << kind << " " << s << " " << d;
    };
    const uint32_t black = 0, white = 0xFFFFFF;
    // Kind 100 reproduces the source colour and kind 0 the destination colour. The index comes
    // back unchanged only because the palette has no duplicates; otherwise the lowest equal index
    // would be returned.
    check(100, [](int s, int) { return s; });
    check(0, [](int, int d) { return d; });
    ComputeBlendTable(handle, pal, BLEND_ADD, t.data());
    // Entry 255 is white, so adding any destination to it saturates all channels.
    for (int d = 0; d < 256; ++d) EXPECT_EQ(t[255 * 256 + d], NearestPaletteIndex(handle, white));
    ComputeBlendTable(handle, pal, BLEND_SUBTRACT, t.data());
    // On the diagonal a colour is subtracted from itself, which leaves black.
    for (int s = 0; s < 256; ++s) EXPECT_EQ(t[s * 256 + s], NearestPaletteIndex(handle, black));
    // Divide: a zero destination channel gives 0 in that channel (entry 0 is black here).
    ComputeBlendTable(handle, pal, BLEND_DIVIDE, t.data());
    for (int s = 0; s < 256; ++s) EXPECT_EQ(t[s * 256 + 0], 0);
    // Kinds above 104 compute nothing.
    std::fill(t.begin(), t.end(), 7);
    // The buffer is filled with 7 beforehand, so a 7 still standing afterwards shows that the
    // refused kind wrote nothing there.
    EXPECT_EQ(ComputeBlendTable(handle, pal, 105, t.data()), 0);
    EXPECT_EQ(t[12345], 7);
    DeleteGdiPalette(&handle);
}

TEST(BlendTables, CacheFilesAreWrittenOnceAndTrustedAfterwards) {
    ScratchDir dir("tbl");
    PaletteEntry pal[256];
    DistinctPalette(pal);
    std::vector<uint8_t> info = InfoFor(pal);
    GdiPalette* handle = nullptr;
    ASSERT_EQ(MakeGdiPalette(info.data(), &handle), 1);
    BlendTableList list;
    MakeBlendTableList(&list);
    ASSERT_EQ(list.count, 15);
    EXPECT_STREQ(list.names[0], "Alpha0Tbl.tbl2");
    EXPECT_STREQ(list.names[12], "AlphaAdd+Tbl.tbl2");
    EXPECT_STREQ(list.names[14], "AlphaSub+Tbl.tbl2");
    EXPECT_EQ(list.kinds[14], 104);

    std::memset(BlendTables, 0, sizeof BlendTables);
    EXPECT_EQ(BuildBlendTables(nullptr, handle, pal, list), 1);
    std::vector<uint8_t> expected(kBlendTableSize);
    for (int i = 0; i < 15; ++i) {
        const std::vector<uint8_t> file = ReadBytes(list.names[i]);
        ComputeBlendTablePlain(handle, pal, list.kinds[i], expected.data());
        ASSERT_EQ(file, expected) << list.names[i];
        ASSERT_EQ(0, std::memcmp(BlendTables[i], expected.data(), kBlendTableSize));
    }
    for (int i = 15; i < kBlendSlots; ++i)
        for (int k = 0; k < kBlendTableSize; ++k) ASSERT_EQ(BlendTables[i][k], 0);

    // One deleted file is rebuilt; a changed file is read as it stands; a short one fills the start.
    std::filesystem::remove("Alpha50Tbl.tbl2");
    WriteBytes("Alpha20Tbl.tbl2", std::vector<uint8_t>(kBlendTableSize, 3));
    WriteBytes("AlphaAddTbl.tbl2", std::vector<uint8_t>(10, 4));
    const auto before = std::filesystem::last_write_time("Alpha10Tbl.tbl2");
    EXPECT_EQ(BuildBlendTables(nullptr, handle, pal, list), 1);
    ComputeBlendTablePlain(handle, pal, 50, expected.data());
    EXPECT_EQ(ReadBytes("Alpha50Tbl.tbl2"), expected);
    EXPECT_EQ(std::filesystem::last_write_time("Alpha10Tbl.tbl2"), before);
    EXPECT_EQ(BlendTables[2][40000], 3);
    EXPECT_EQ(BlendTables[11][9], 4);
    ComputeBlendTablePlain(handle, pal, BLEND_ADD, expected.data());
    EXPECT_EQ(BlendTables[11][10], expected[10]);  // the rest of the slot keeps what it held
    EXPECT_FALSE(std::filesystem::exists("Alpha50Tbl.tbl2.tmp"));

    // A folder in the file's place is no table: the slot is computed, and writing it fails.
    std::filesystem::create_directory("Folder.tbl2");
    std::memset(BlendTables[9], 1, kBlendTableSize);
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadOrMakeBlendTable(handle, "Folder.tbl2", pal, 9, 90), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "zelvane: Folder.tbl2 could not be saved\n");
    ComputeBlendTablePlain(handle, pal, 90, expected.data());
    EXPECT_EQ(0, std::memcmp(BlendTables[9], expected.data(), kBlendTableSize));
    EXPECT_FALSE(std::filesystem::exists("Folder.tbl2.tmp"));
    DeleteGdiPalette(&handle);
}

// A disk that fills while a table is written: the table is still computed, no file is left under
// either name, and the player hears of it.
TEST(BlendTables, FullDiskSaysSoAndLeavesNoFile) {
    ScratchDir dir("full");
    PaletteEntry pal[256];
    DistinctPalette(pal);
    std::vector<uint8_t> info = InfoFor(pal);
    GdiPalette* handle = nullptr;
    ASSERT_EQ(MakeGdiPalette(info.data(), &handle), 1);
    std::vector<uint8_t> expected(kBlendTableSize);
    ComputeBlendTablePlain(handle, pal, 30, expected.data());
    // What the child says comes through a pipe: the size limit would cut a file short too.
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(said[1], 2);
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::memset(BlendTables[3], 0, kBlendTableSize);
        const bool refused = LoadOrMakeBlendTable(handle, "Alpha30Tbl.tbl2", pal, 3, 30) == 0;
        const bool computed = std::memcmp(BlendTables[3], expected.data(), kBlendTableSize) == 0;
        _exit(refused && computed ? 0 : 1);
    }
    close(said[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(said[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(said[0]);
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "a short write taken as a table, or none computed";
    EXPECT_FALSE(std::filesystem::exists("Alpha30Tbl.tbl2"));
    EXPECT_FALSE(std::filesystem::exists("Alpha30Tbl.tbl2.tmp"));
    EXPECT_EQ(text, "zelvane: Alpha30Tbl.tbl2 could not be saved (disk full?)\n");
    DeleteGdiPalette(&handle);
}

TEST(BlendTables, UnwritableFolderStillGivesComputedTables) {
    ScratchDir dir("ro");
    PaletteEntry pal[256];
    DistinctPalette(pal);
    std::vector<uint8_t> info = InfoFor(pal);
    GdiPalette* handle = nullptr;
    ASSERT_EQ(MakeGdiPalette(info.data(), &handle), 1);
    std::vector<uint8_t> expected(kBlendTableSize);
    ComputeBlendTablePlain(handle, pal, 30, expected.data());
    // A folder that does not exist cannot be written to, even by root; a read-only one for others.
    const bool readOnlyWorks = geteuid() != 0;
    if (readOnlyWorks) chmod(dir.path().c_str(), 0555);
    for (const char* name : {"missing/Alpha30Tbl.tbl2", "Alpha30Tbl.tbl2"}) {
        if (!readOnlyWorks && std::string(name) == "Alpha30Tbl.tbl2") continue;
        std::memset(BlendTables[3], 0, kBlendTableSize);
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadOrMakeBlendTable(handle, name, pal, 3, 30), 0) << name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("zelvane: ") + name + " could not be saved\n");
        EXPECT_EQ(0, std::memcmp(BlendTables[3], expected.data(), kBlendTableSize));
    }
    EXPECT_EQ(LoadOrMakeBlendTable(handle, "x.tbl2", pal, 20, 30), 0);  // no such slot
    chmod(dir.path().c_str(), 0755);
    DeleteGdiPalette(&handle);
}
