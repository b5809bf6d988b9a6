// The SDL2_mixer backend through SDL's disk audio driver, which writes the mixed output to a file:
// real samples come out, decibels are decibels, play counts are exact, music volume leaves effects be.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "devices/sound_fixtures.h"
#include "platform/audio.h"

namespace {

struct Burst {
    size_t start;
    size_t frames;
    int32_t peak;
};

// Runs of frames whose left sample is not zero; the fixtures' square waves never pass through zero.
std::vector<Burst> FindBursts(const std::vector<int16_t>& samples) {
    std::vector<Burst> bursts;
    for (size_t frame = 0; frame * 2 < samples.size(); ++frame) {
        int32_t v = std::abs(int32_t(samples[frame * 2]));
        if (v == 0) continue;
        if (bursts.empty() || bursts.back().start + bursts.back().frames != frame)
            bursts.push_back({frame, 0, 0});
        bursts.back().frames++;
        bursts.back().peak = std::max(bursts.back().peak, v);
    }
    return bursts;
}

class AudioDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = TestFolder("zelvane_audio_device");
        output_ = (dir_ / "out.raw").string();
        std::filesystem::remove(output_);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "2", 1);  // about ten times real time
        WriteBytes(File("square.wav"), SquareWav(4410, 16000));
        WriteBytes(File("tune.mid"), MinimalMidi());
        ASSERT_TRUE(UseSdlBackend());
        ASSERT_EQ(AudioOpen(AudioBackend::kDevice, nullptr), AudioBackend::kDevice);
    }
    void TearDown() override {
        AudioClose();
        PlatformInit(true);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
    }
    std::string File(const char* name) const { return (dir_ / name).string(); }
    // Closes the device so that the file is complete, then reads it.
    std::vector<int16_t> Output() {
        AudioClose();
        std::string bytes = ReadText(output_);
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }
    static bool WaitUntilDone(int32_t slot) {
        for (int i = 0; i < 4000; ++i) {
            if (AudioPlayingCount(slot) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::filesystem::path dir_;
    std::string output_;
};

TEST_F(AudioDeviceTest, VolumeIsInDecibelsAndPlayCountsAreExact) {
    ASSERT_EQ(AudioLoad(97, File("square.wav").c_str(), 0), kAudioOk);
    ASSERT_EQ(AudioPlay(97, true, 1, 0), kAudioOk);
    ASSERT_TRUE(WaitUntilDone(97));
    ASSERT_EQ(AudioSetVolume(0, -600), kAudioOk);
    ASSERT_EQ(AudioPlay(97, true, 1, 0), kAudioOk);
    ASSERT_TRUE(WaitUntilDone(97));
    ASSERT_EQ(AudioSetVolume(0, 0), kAudioOk);
    ASSERT_EQ(AudioPlay(97, true, 3, 0), kAudioOk);
    ASSERT_TRUE(WaitUntilDone(97));

    std::vector<Burst> bursts = FindBursts(Output());
    ASSERT_EQ(bursts.size(), 3u);
    EXPECT_EQ(bursts[0].frames, 4410u);
    EXPECT_EQ(bursts[0].peak, 16000);
    EXPECT_EQ(bursts[1].frames, 4410u);
    EXPECT_NEAR(bursts[1].peak, 16000 * 0.501187, 1.0) << "-600 halves the amplitude";
    EXPECT_EQ(bursts[2].frames, 3 * 4410u) << "a count of 3 plays three times";
    EXPECT_EQ(bursts[2].peak, 16000);
}

TEST_F(AudioDeviceTest, MidiMusicIsHeard) {
    int32_t result = AudioLoad(99, File("tune.mid").c_str(), 1);
    if (result == kAudioErrSoundfont) GTEST_SKIP() << "no General MIDI soundfont installed";
    ASSERT_EQ(result, kAudioOk);
    ASSERT_EQ(AudioPlay(99, false, 1, 1), kAudioOk);
    EXPECT_EQ(AudioPrimarySlot(), 99);
    ASSERT_TRUE(WaitUntilDone(99));

    std::vector<Burst> bursts = FindBursts(Output());
    int32_t peak = 0;
    size_t frames = 0;
    for (const Burst& b : bursts) {
        peak = std::max(peak, b.peak);
        frames += b.frames;
    }
    EXPECT_GT(peak, 1000);
    EXPECT_GT(frames, 44100u / 4) << "the chord sounds for about half a second";
}

TEST_F(AudioDeviceTest, SilencedMusicPathLeavesEffectsAtFullVolume) {
    int32_t result = AudioLoad(99, File("tune.mid").c_str(), 1);
    if (result == kAudioErrSoundfont) GTEST_SKIP() << "no General MIDI soundfont installed";
    ASSERT_EQ(result, kAudioOk);
    ASSERT_EQ(AudioLoad(97, File("square.wav").c_str(), 0), kAudioOk);
    ASSERT_EQ(AudioSetVolume(1, -9600), kAudioOk);
    ASSERT_EQ(AudioPlay(99, false, 0, 1), kAudioOk);
    ASSERT_EQ(AudioPlay(97, true, 1, 0), kAudioOk);
    ASSERT_TRUE(WaitUntilDone(97));
    EXPECT_EQ(AudioPlayingCount(99), 1) << "the music loops on until stopped";
    AudioStopAll();
    EXPECT_EQ(AudioPlayingCount(99), 0);

    std::vector<int16_t> samples = Output();
    size_t loud = 0;
    for (int16_t s : samples) {
        ASSERT_TRUE(s == 0 || s == 16000 || s == -16000) << s;
        loud += s != 0;
    }
    EXPECT_EQ(loud, 2 * 4410u);
}

// A quarter-second note, then a second of rest before the end of the track.
std::vector<uint8_t> NoteThenRestMidi() {
    std::vector<uint8_t> midi = {'M',  'T', 'h', 'd',  0,    0,  0, 6,    0,    0,    0,    1,    0,
                                 96,   'M', 'T', 'r',  'k',  0,  0, 0,    17,   0x00, 0xC0, 0x00, 0x00,
                                 0x90, 60,  120, 0x30, 0x80, 60, 0, 0x81, 0x40, 0xFF, 0x2F, 0x00};
    midi[21] = uint8_t(midi.size() - 22);
    return midi;
}

// Times the level rises from near silence to clearly audible, in 10 ms windows.
int CountOnsets(const std::vector<int16_t>& samples) {
    int32_t peak = 1;
    for (int16_t s : samples) peak = std::max(peak, std::abs(int32_t(s)));
    int onsets = 0;
    bool quiet = true;
    for (size_t start = 0; start + 882 <= samples.size(); start += 882) {
        int32_t level = 0;
        for (size_t i = start; i < start + 882; ++i) level = std::max(level, std::abs(int32_t(samples[i])));
        if (quiet && level > peak / 4) {
            ++onsets;
            quiet = false;
        } else if (!quiet && level < peak / 50) {
            quiet = true;
        }
    }
    return onsets;
}

TEST_F(AudioDeviceTest, MidiPlayCountIsTheNumberOfTimesItPlays) {
    WriteBytes(File("note.mid"), NoteThenRestMidi());
    int32_t result = AudioLoad(60, File("note.mid").c_str(), 1);
    if (result == kAudioErrSoundfont) GTEST_SKIP() << "no General MIDI soundfont installed";
    ASSERT_EQ(result, kAudioOk);
    ASSERT_EQ(AudioPlay(60, false, 3, 1), kAudioOk);
    ASSERT_TRUE(WaitUntilDone(60));
    EXPECT_EQ(CountOnsets(Output()), 3);
}

// A song without length played for ever must not spin the synthesizer's loop inside one render
// call (that held the mixer for good); it plays once, and the device closes as usual.
TEST_F(AudioDeviceTest, EmptySongPlayedForEverDoesNotHang) {
    const std::vector<uint8_t> empty = {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0,    0,    1,    0,
                                        96,  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(MidiLength(empty.data(), empty.size()), 0);
    const std::vector<uint8_t> tune = MinimalMidi();
    EXPECT_EQ(MidiLength(tune.data(), tune.size()), 96);
    WriteBytes(File("empty.mid"), empty);
    int32_t result = AudioLoad(99, File("empty.mid").c_str(), 1);
    if (result == kAudioErrSoundfont) GTEST_SKIP() << "no General MIDI soundfont installed";
    ASSERT_EQ(result, kAudioOk);
    ASSERT_EQ(AudioPlay(99, false, 0, 1), kAudioOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(WaitUntilDone(99));
    Output();
}

TEST(AudioDeviceFallback, NoDeviceRunsTheNullMixer) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_TRUE(UseSdlBackend());
    testing::internal::CaptureStderr();
    EXPECT_EQ(AudioOpen(AudioBackend::kDevice, nullptr), AudioBackend::kNull);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("running silent"), std::string::npos);
    EXPECT_TRUE(AudioDeviceRefused());
    std::string wav = TestFolder("zelvane_audio_fallback") + "/fallback.wav";
    WriteBytes(wav, SquareWav(100, 1000));
    EXPECT_EQ(AudioLoad(97, wav.c_str(), 0), kAudioOk);
    EXPECT_EQ(AudioPlay(97, true, 1, 0), kAudioOk);
    AudioClose();
    PlatformInit(true);
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
