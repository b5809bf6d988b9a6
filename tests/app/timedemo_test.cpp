// The checksum files and hashes behind --timedemo and --verify: XXH3 against its published value, the
// text form of a sum file round trip, every way a sum file can be malformed, and files of another
// format told apart from broken ones.
#include "app/timedemo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

TEST(Timedemo, SumHashIsXxh3WithTheSeedChained) {
    EXPECT_EQ(SumHash("", 0), 0x2d06800538d394c2ull);
    // The seed carries the frames before: the same frame after different histories hashes apart,
    // and the order of two frames matters.
    static uint8_t a[76800], b[76800];
    std::memset(b, 97, sizeof b);
    EXPECT_NE(SumHash(a, sizeof a, 1), SumHash(a, sizeof a, 2));
    EXPECT_NE(SumHash(b, sizeof b, SumHash(a, sizeof a)), SumHash(a, sizeof a, SumHash(b, sizeof b)));
    // One pixel changes the hash.
    const uint64_t before = SumHash(b, sizeof b);
    b[40000] = 98;
    EXPECT_NE(SumHash(b, sizeof b), before);
}

ReplaySumRec& Sample() {
    static ReplaySumRec s;
    s.frames = 322;
    s.lastFrame = 325;
    s.score = -7;
    s.pixelHash = 0x0123456789abcdefull;
    s.checkpointCount = 3;
    s.checkpoints[0] = {60, 0xffffffffffffffffull};
    s.checkpoints[1] = {120, 0};
    s.checkpoints[2] = {305, 42};
    return s;
}

TEST(Timedemo, SumFilesRoundTrip) {
    static char text[4096];
    const size_t n = FormatReplaySum(Sample(), text, sizeof text);
    EXPECT_EQ(std::string(text, n),
              "zelvane-sum 2\nframes 322\nlast 325\nscore -7\nhash 0123456789abcdef\ncheckpoints 3\n"
              "state 60 ffffffffffffffff\nstate 120 0000000000000000\nstate 305 000000000000002a\n");
    static ReplaySumRec back;
    ASSERT_EQ(ParseReplaySum(text, n, &back), 1);
    EXPECT_EQ(back.frames, 322u);
    EXPECT_EQ(back.lastFrame, 325);
    EXPECT_EQ(back.score, -7);
    EXPECT_EQ(back.pixelHash, 0x0123456789abcdefull);
    ASSERT_EQ(back.checkpointCount, 3);
    EXPECT_EQ(back.checkpoints[2].frame, 305);
    EXPECT_EQ(back.checkpoints[0].hash, 0xffffffffffffffffull);
    // A buffer too small gets a terminated prefix, never an overrun.
    char small[20];
    EXPECT_EQ(FormatReplaySum(Sample(), small, sizeof small), sizeof small - 1);
    EXPECT_EQ(small[sizeof small - 1], '\0');
}

TEST(Timedemo, MalformedSumFilesAreRefused) {
    const std::string good =
        "zelvane-sum 2\nframes 2\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 1\nstate 60 "
        "00000000000000ff\n";
    static ReplaySumRec out;
    ASSERT_EQ(ParseReplaySum(good.data(), good.size(), &out), 1);
    const char* bad[] = {
        "",
        // A well-formed file of the first format: its hashes are FNV-1a.
        "zelvane-sum 1\nframes 2\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 0\n",
        "zelvane-sum 2\n",
        "zelvane-sum 3\nframes 2\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 0\n",
        "zelvane-sum 2\nframes -1\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 0\n",
        "zelvane-sum 2\nframes 2\nlast 2\nscore 0\nhash 00000000000001\ncheckpoints 0\n",
        "zelvane-sum 2\nframes 2\nlast 2\nscore 0\nhash 000000000000000G\ncheckpoints 0\n",
        "zelvane-sum 2\nframes 2\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 65537\n",
        ("zelvane-sum 2\nframes 2\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 2\nstate 60 "
         "00000000000000ff\n"),
        "zelvane-sum 2\nframes 2\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 0\ntrailing\n",
        "zelvane-sum 2\nframes 99999999999999\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 0\n",
        "zelvane-sum 2\nframes 2\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 0",
        // Checkpoint frames are played frames, rising: none of these could ever be compared.
        ("zelvane-sum 2\nframes 2\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 2\nstate -60 "
         "00000000000000ff\nstate 60 00000000000000ff\n"),
        ("zelvane-sum 2\nframes 2\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 2\nstate 120 "
         "00000000000000ff\nstate 60 00000000000000ff\n"),
        ("zelvane-sum 2\nframes 2\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 2\nstate 60 "
         "00000000000000ff\nstate 60 00000000000000ff\n"),
    };
    for (const char* text : bad) EXPECT_EQ(ParseReplaySum(text, std::strlen(text), &out), 0) << text;
    // The parser never reads past the size it is given.
    EXPECT_EQ(ParseReplaySum(good.data(), good.size() - 1, &out), 0);
}

struct FormatCase {
    const char* text;
    SumRead read;
    int32_t format;
};

TEST(Timedemo, SumFilesOfAnotherFormatAreToldApartFromBrokenOnes) {
    const FormatCase cases[] = {
        {"zelvane-sum 2\nframes 2\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 0\n", SumRead::kOk, 2},
        {"zelvane-sum 1\nframes 2\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 0\n",
         SumRead::kOtherFormat, 1},
        {"zelvane-sum 1\n", SumRead::kOtherFormat, 1},
        {"zelvane-sum 7\ngarbage", SumRead::kOtherFormat, 7},
        {"zelvane-sum 2\nframes x\n", SumRead::kUnreadable, 2},
        {"zelvane-sum\n", SumRead::kUnreadable, -1},
        {"zelvane-sum -1\n", SumRead::kUnreadable, -1},
        {"not a sum file\n", SumRead::kUnreadable, -1},
        {"", SumRead::kUnreadable, -1},
    };
    const std::string path = testing::TempDir() + "zelvane_sum_format_" + std::to_string(getpid()) + ".sum";
    static ReplaySumRec out;
    for (const FormatCase& c : cases) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(c.text, f);
        std::fclose(f);
        int32_t format = -9;
        EXPECT_EQ(ReadReplaySumFile(path.c_str(), &out, &format), c.read) << c.text;
        EXPECT_EQ(format, c.format) << c.text;
    }
    std::remove(path.c_str());
    int32_t format = -9;
    EXPECT_EQ(ReadReplaySumFile(path.c_str(), &out, &format), SumRead::kUnreadable);
    EXPECT_EQ(format, -1);
}

}  // namespace
