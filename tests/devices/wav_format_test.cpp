// WAV formats are judged before the mixer converts anything: a well-formed file at 1 Hz crashed SDL's
// resampler inside the device load, and a long sound at a low rate grew to gigabytes. Every case runs
// through the checks, the null mixer and the real mixer on SDL's disk audio driver, which must agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/sound_fixtures.h"
#include "platform/audio.h"

namespace {

struct Format {
    uint16_t tag = 1;  // PCM
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t align = 2;
    uint16_t bits = 16;
    uint32_t dataBytes = 4410;
    uint16_t subTag = 0;  // the real tag of an extensible format
};

std::vector<uint8_t> Wav(const Format& f) {
    const bool extensible = f.tag == 0xFFFE;
    const uint32_t fmtBytes = extensible ? 40 : 16;
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    PutLe(&out, 4 + 8 + fmtBytes + 8 + f.dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(&out, fmtBytes, 4);
    PutLe(&out, f.tag, 2);
    PutLe(&out, f.channels, 2);
    PutLe(&out, f.rate, 4);
    PutLe(&out, f.rate * f.align, 4);
    PutLe(&out, f.align, 2);
    PutLe(&out, f.bits, 2);
    if (extensible) {
        PutLe(&out, 22, 2);      // extension size
        PutLe(&out, f.bits, 2);  // valid bits
        PutLe(&out, 0, 4);       // channel mask
        PutLe(&out, f.subTag, 2);
        // The rest of the standard sub-format GUID.
        out.insert(out.end(),
                   {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    }
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe(&out, f.dataBytes, 4);
    for (uint32_t i = 0; i < f.dataBytes; ++i) out.push_back(uint8_t(i * 37));
    if (f.dataBytes & 1) out.push_back(0);
    return out;
}

struct Case {
    const char* name;
    Format format;
    bool loads;
};

const Case kCases[] = {
    // What the game and ordinary files use: all of it still loads.
    {"16-bit mono 22,050 Hz", Format{}, true},
    {"8-bit mono 11,025 Hz", Format{1, 1, 11025, 1, 8, 2000}, true},
    {"16-bit stereo 44,100 Hz", Format{1, 2, 44100, 4, 16, 8820}, true},
    {"24-bit stereo 48,000 Hz", Format{1, 2, 48000, 6, 24, 9600}, true},
    {"32-bit float stereo", Format{3, 2, 44100, 8, 32, 8000}, true},
    {"lowest rate", Format{1, 1, 4000, 2, 16, 4000}, true},
    {"highest rate", Format{1, 1, 192000, 2, 16, 40000}, true},
    {"eight channels", Format{1, 8, 44100, 16, 16, 16000}, true},
    {"extensible 16-bit stereo", Format{0xFFFE, 2, 44100, 4, 16, 4000, 1}, true},
    {"a-law", Format{6, 1, 8000, 1, 8, 4000}, true},
    // The crash and its variants.
    {"1 Hz, 135,158 bytes", Format{1, 1, 1, 2, 16, 135158}, false},
    {"3,999 Hz", Format{1, 1, 3999, 2, 16, 4000}, false},
    {"192,001 Hz", Format{1, 1, 192001, 2, 16, 4000}, false},
    {"no channels", Format{1, 0, 22050, 2, 16, 4000}, false},
    {"nine channels", Format{1, 9, 22050, 18, 16, 18000}, false},
    {"12-bit PCM", Format{1, 1, 22050, 2, 12, 4000}, false},
    {"block alignment too small", Format{1, 2, 22050, 2, 16, 4000}, false},
    {"block alignment too large", Format{1, 1, 22050, 4, 16, 4000}, false},
    {"16-bit float", Format{3, 1, 22050, 2, 16, 4000}, false},
    {"extensible 12-bit", Format{0xFFFE, 1, 22050, 2, 12, 4000, 1}, false},
    {"ADPCM at 8 bits", Format{2, 1, 22050, 256, 8, 4096}, false},
    {"a format no decoder knows (MPEG)", Format{0x55, 1, 22050, 1, 0, 4000}, false},
    // Sane rates, but over 64 MiB once the mixer has it at 44.1 kHz stereo (176 MB and 72 MB).
    {"8 MB at 4,000 Hz", Format{1, 1, 4000, 2, 16, 8000000}, false},
    {"8-bit 8 channels at 8,000 Hz", Format{1, 8, 8000, 8, 8, 26000000}, false},
};

class WavFormatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = TestFolder("zelvane_wav_format");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (dir_ + "/out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        ASSERT_TRUE(UseSdlBackend());
    }
    void TearDown() override {
        AudioClose();
        PlatformInit(true);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
        std::filesystem::remove_all(dir_);
    }
    std::string dir_;
};

TEST_F(WavFormatTest, ChecksNullMixerAndDeviceAgree) {
    for (AudioBackend backend : {AudioBackend::kNull, AudioBackend::kDevice}) {
        ASSERT_EQ(AudioOpen(backend, nullptr), backend) << "the disk audio driver must open";
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (backend == AudioBackend::kDevice ? " (device)" : " (null)"));
            const std::vector<uint8_t> wav = Wav(c.format);
            EXPECT_EQ(AudioCheckWav(wav.data(), wav.size()), c.loads);
            const std::string path = dir_ + "/effect.wav";
            WriteBytes(path, wav);
            EXPECT_EQ(AudioLoad(97, path.c_str(), 0), c.loads ? kAudioOk : kAudioErrFormat);
            EXPECT_EQ(AudioSlotLoaded(97), c.loads);
            if (c.loads) {
                EXPECT_EQ(AudioPlay(97, true, 1, 0), kAudioOk);
            }
        }
        AudioClose();
    }
}

}  // namespace
