// The WAV writer and reader and the effects synthesizer: files carry the fields players need,
// broken files are refused without reading past their end, patches render the pitch, length
// and envelope they describe, and the menu sounds compile without clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "content/wav_synth.h"
#include "content/wav_writer.h"

namespace {

// Upward zero crossings of a stretch of samples, a plain pitch measure for pure tones.
int Crossings(const std::vector<int16_t>& s, size_t from, size_t to) {
    int n = 0;
    // Starts one past `from` because each step looks at a pair, so a wave that begins at zero has
    // no counted crossing there. That can cost one cycle, which is why the callers allow a
    // tolerance.
    for (size_t i = from + 1; i < to && i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) ++n;
    return n;
}

// Compiles a patch and renders it. EXPECT_TRUE does not stop the function, so a text that fails to
// compile is reported with its first error and RenderSynth still runs on what is in `patch`.
WavData Render(const std::string& text) {
    SynthPatch patch;
    std::vector<SynthError> errors;
    EXPECT_TRUE(CompileSynth(text, &patch, &errors)) << (errors.empty() ? "" : errors[0].message);
    return RenderSynth(patch);
}

TEST(Wav, WritesAPlayableHeaderAndReadsItBack) {
    WavData wav;
    wav.rate = 11025;
    // Both int16 limits are included, so the round trip also covers the extremes. Five 2-byte
    // samples make the 10 data bytes expected after the 44-byte header.
    wav.samples = {0, 1, -1, 32767, -32768};
    std::vector<uint8_t> file = WriteWav(wav);
    ASSERT_EQ(file.size(), 44u + 10u);
    // Header numbers are little-endian. The top byte is widened to uint32_t before its shift,
    // since a byte of 128 or more shifted by 24 would not fit a signed int.
    auto u32 = [&](size_t at) {
        return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24;
    };
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    // The RIFF size leaves out the tag and the size field itself: 54 - 8 = 46 here.
    EXPECT_EQ(u32(4), file.size() - 8);
    EXPECT_EQ(u32(24), 11025u);      // rate
    EXPECT_EQ(u32(28), 11025u * 2);  // bytes a second
    EXPECT_EQ(file[32], 2);          // block align
    EXPECT_EQ(file[34], 16);         // bits
    EXPECT_EQ(u32(40), 10u);
    WavData back;
    ASSERT_TRUE(ReadWav(file.data(), file.size(), &back));
    EXPECT_EQ(back.rate, 11025u);
    EXPECT_EQ(back.channels, 1);
    EXPECT_EQ(back.samples, wav.samples);
}

TEST(Wav, RefusesBrokenFiles) {
    WavData wav;
    wav.rate = 8000;
    // Eight samples are 16 data bytes, so the good file is 60 bytes long. Each case keeps the
    // first `keep` bytes and then overwrites the byte at `at`. The two cut cases write back the
    // 'R' that is already there, so only the length is wrong.
    wav.samples.assign(8, 100);
    const std::vector<uint8_t> good = WriteWav(wav);
    const struct {
        const char* what;
        size_t at;
        uint8_t value;
        size_t keep;
    } cases[] = {
        {"data size past the end", 40, 0xFF, good.size()},
        {"fmt size past the end", 16, 0xF0, good.size()},
        {"8-bit samples", 34, 8, good.size()},
        {"compressed", 20, 2, good.size()},
        {"no channels", 22, 0, good.size()},
        {"not RIFF", 0, 'X', good.size()},
        {"cut inside the header", 0, 'R', 30},
        {"cut inside the data", 0, 'R', 48},
    };
    for (const auto& c : cases) {
        // The cut comes before the patch, so `at` must stay below `keep`. The copy holds just the
        // kept bytes, and its own size is what ReadWav is told.
        std::vector<uint8_t> bad(good.begin(), good.begin() + c.keep);
        bad[c.at] = c.value;
        WavData out;
        EXPECT_FALSE(ReadWav(bad.data(), bad.size(), &out)) << c.what;
    }
}

TEST(Synth, ToneHasItsPitchLengthAndLevel) {
    WavData wav = Render(
        "rate 8000\ngain 0.5\nvoice\n wave sine\n freq 500\n length 200\n attack 0\n release 0\nend\n");
    EXPECT_EQ(wav.rate, 8000u);
    // 200 ms at 8000 samples a second is 1600 samples, and 500 Hz over 0.2 s is 100 cycles. Gain
    // 0.5 puts the peak near half of 32767. Zero attack and release keep the envelope from
    // shortening the full-level part.
    ASSERT_EQ(wav.samples.size(), 1600u);
    EXPECT_NEAR(Crossings(wav.samples, 0, 1600), 100, 1);
    int peak = 0;
    for (int16_t s : wav.samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_NEAR(peak, 16384, 200);
}

TEST(Synth, SweepsEnvelopesAndVoicesAddUp) {
    // An octave sweep: the last tenth runs at about twice the pitch of the first.
    WavData sweep = Render("rate 16000\nvoice\n wave square\n freq 400 800\n length 500\n release 0\nend\n");
    // The sound has 8000 samples, so a tenth is 800 samples or 0.05 s. A straight sweep averages
    // 420 Hz over the first tenth and 780 Hz over the last, which gives 21 and 39 cycles.
    int first = Crossings(sweep.samples, 0, 800), last = Crossings(sweep.samples, 7200, 8000);
    EXPECT_NEAR(first, 21, 2);
    EXPECT_NEAR(last, 39, 2);

    // Decay to silence: the tail is quiet, the head is loud.
    WavData hit = Render(
        "rate 8000\nvoice\n wave triangle\n freq 200\n length 100\n attack 0\n decay 100\n sustain 0\n "
        "release 0\nend\n");
    int head = 0, tail = 0;
    // At 200 Hz a cycle is 40 samples, so each 80-sample window spans two whole cycles and is sure
    // to contain the peaks.
    for (size_t i = 0; i < 80; ++i) head = std::max(head, std::abs(int(hit.samples[i])));
    for (size_t i = 720; i < 800; ++i) tail = std::max(tail, std::abs(int(hit.samples[i])));
    EXPECT_GT(head, 25000);
    // The window covers the last 10 ms of a 100 ms decay. A straight fall leaves at most a tenth
    // of full level there, about 3277.
    EXPECT_LT(tail, 3500);

    // A second voice that starts later makes the sound longer and louder where they overlap;
    // the mix is clipped, never wrapped.
    WavData two = Render(
        "rate 8000\nvoice\n wave square\n freq 100\n length 100\n release 0\nend\n"
        "voice\n wave square\n freq 100\n start 50\n length 100\n release 0\nend\n");
    // The second voice starts at sample 400 and runs for 800, so the mix ends at 1200 and the
    // voices overlap from 400 to 800.
    ASSERT_EQ(two.samples.size(), 1200u);
    // A cycle is 80 samples and the second voice starts after five whole cycles, so the two are in
    // phase. Sample 500 is 20 samples into a cycle for both, where they push the same way and the
    // sum exceeds full scale.
    EXPECT_EQ(two.samples[500], 32767);
    // Only one voice sounds here and at sample 100, and each reaches full scale alone. The
    // absolute value makes the check independent of which half of the wave the sample falls in.
    EXPECT_EQ(std::abs(int(two.samples[1100])), 32767);
    EXPECT_EQ(std::abs(int(two.samples[100])), 32767);
}

TEST(Synth, NoiseFollowsItsSeed) {
    // The text stops after `seed ` so that each render appends its own number. Equal seeds must
    // match sample for sample.
    const std::string patch = "rate 8000\nvoice\n wave noise\n freq 4000\n length 50\n seed ";
    WavData a = Render(patch + "5\nend\n"), b = Render(patch + "5\nend\n"), c = Render(patch + "6\nend\n");
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_NE(a.samples, c.samples);
    int changes = 0;
    // Counts sign changes between neighbours, with zero taken as not positive. There are 400
    // samples, so more than 50 changes rules out a constant or slowly moving signal.
    for (size_t i = 1; i < a.samples.size(); ++i) changes += (a.samples[i] > 0) != (a.samples[i - 1] > 0);
    EXPECT_GT(changes, 50);
}

TEST(Synth, ErrorsNameTheirLine) {
    const struct {
        const char* text;
        int line;
        const char* fragment;
    } cases[] = {
        {"rate 100\nvoice\nend\n", 1, "rate"},
        {"voice\n wave organ\nend\n", 2, "wave must be"},
        {"voice\n freq 0\nend\n", 2, "freq"},
        {"voice\n length 20000\nend\n", 2, "length"},
        {"voice\n start 9000\n length 2000\nend\n", 1, "10 seconds"},
        {"voice\n colour 3\nend\n", 2, "unknown voice setting"},
        {"voice\n duty 1.5\nend\n", 2, "duty"},
        {"voice\nvoice\nend\n", 2, "inside a voice"},
        {"voice\n", 1, "not closed"},
        {"end\n", 1, "outside a voice"},
        {"wave sine\n", 1, "outside a voice"},
        {"rate 8000\n", 1, "no voices"},
    };
    for (const auto& c : cases) {
        SynthPatch patch;
        std::vector<SynthError> errors;
        EXPECT_FALSE(CompileSynth(c.text, &patch, &errors)) << c.text;
        // Guards the errors[0] reads below. Only the first error is compared, so a text may
        // produce more of them.
        ASSERT_FALSE(errors.empty()) << c.text;
        EXPECT_EQ(errors[0].line, c.line) << c.text;
        EXPECT_NE(errors[0].message.find(c.fragment), std::string::npos)
            << c.text << " -> " << errors[0].message;
    }
}

TEST(Synth, MenuSoundsAreShortAndDoNotClip) {
    for (const char* name : {"MetalC@11", "MetalD@11"}) {
        std::ifstream in(std::string(ZELVANE_SOURCE_DIR) + "/content/sfx/" + name + ".synth");
        ASSERT_TRUE(in) << name;
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SynthPatch patch;
        std::vector<SynthError> errors;
        ASSERT_TRUE(CompileSynth(text, &patch, &errors)) << name;
        EXPECT_EQ(patch.rate, 11025u) << name;
        EXPECT_LE(SynthPeak(patch), 1.0) << name;
        WavData wav = RenderSynth(patch);
        // Integer division makes the bounds 220 and 5512 samples, about 20 ms and half a second at
        // the rate checked above.
        EXPECT_GT(wav.samples.size(), 11025u / 50) << name;
        EXPECT_LT(wav.samples.size(), 11025u / 2) << name;
    }
}

}  // namespace
