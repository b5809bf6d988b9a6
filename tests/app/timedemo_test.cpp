// The checksum files and hashes behind --timedemo and --verify: FNV-1a against its published values,
// the text form of a sum file round trip, and every way a sum file can be malformed.
#include "app/timedemo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Timedemo, Fnv1aMatchesThePublishedValues) {
    EXPECT_EQ(Fnv1a("", 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(Fnv1a("a", 1), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(Fnv1a("foobar", 6), 0x85944171f73967e8ull);
    // Hashing in pieces is hashing the whole.
    EXPECT_EQ(Fnv1a("bar", 3, Fnv1a("foo", 3)), Fnv1a("foobar", 6));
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
    s.checkpoints[2] = {-5, 42};
    return s;
}

TEST(Timedemo, SumFilesRoundTrip) {
    static char text[4096];
    const size_t n = FormatReplaySum(Sample(), text, sizeof text);
    EXPECT_EQ(std::string(text, n),
              "zelvane-sum 1\nframes 322\nlast 325\nscore -7\nhash 0123456789abcdef\ncheckpoints 3\n"
              "state 60 ffffffffffffffff\nstate 120 0000000000000000\nstate -5 000000000000002a\n");
    static ReplaySumRec back;
    ASSERT_EQ(ParseReplaySum(text, n, &back), 1);
    EXPECT_EQ(back.frames, 322u);
    EXPECT_EQ(back.lastFrame, 325);
    EXPECT_EQ(back.score, -7);
    EXPECT_EQ(back.pixelHash, 0x0123456789abcdefull);
    ASSERT_EQ(back.checkpointCount, 3);
    EXPECT_EQ(back.checkpoints[2].frame, -5);
    EXPECT_EQ(back.checkpoints[0].hash, 0xffffffffffffffffull);
    // A buffer too small gets a terminated prefix, never an overrun.
    char small[20];
    EXPECT_EQ(FormatReplaySum(Sample(), small, sizeof small), sizeof small - 1);
    EXPECT_EQ(small[sizeof small - 1], '\0');
}

TEST(Timedemo, MalformedSumFilesAreRefused) {
    const std::string good =
        "zelvane-sum 1\nframes 2\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 1\nstate 60 "
        "00000000000000ff\n";
    static ReplaySumRec out;
    ASSERT_EQ(ParseReplaySum(good.data(), good.size(), &out), 1);
    const char* bad[] = {
        "",
        "zelvane-sum 2\n",
        "zelvane-sum 1\nframes -1\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 0\n",
        "zelvane-sum 1\nframes 2\nlast 2\nscore 0\nhash 00000000000001\ncheckpoints 0\n",
        "zelvane-sum 1\nframes 2\nlast 2\nscore 0\nhash 000000000000000G\ncheckpoints 0\n",
        "zelvane-sum 1\nframes 2\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 65537\n",
        ("zelvane-sum 1\nframes 2\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 2\nstate 60 "
         "00000000000000ff\n"),
        "zelvane-sum 1\nframes 2\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 0\ntrailing\n",
        "zelvane-sum 1\nframes 99999999999999\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 0\n",
        "zelvane-sum 1\nframes 2\nlast 2\nscore 0\nhash 0000000000000001\ncheckpoints 0",
    };
    for (const char* text : bad) EXPECT_EQ(ParseReplaySum(text, std::strlen(text), &out), 0) << text;
    // The parser never reads past the size it is given.
    EXPECT_EQ(ParseReplaySum(good.data(), good.size() - 1, &out), 0);
}

}  // namespace
