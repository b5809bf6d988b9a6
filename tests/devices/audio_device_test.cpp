// The SDL2_mixer backend through SDL's disk audio driver, which writes the mixed output to a file:
// real samples come out, decibels are decibels, play counts are exact, music volume leaves effects be,
// stopping fades out without a click, and no song can hold the mixer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "devices/sound_fixtures.h"
#include "platform/audio.h"
#include "platform/common/backend.h"

namespace {

// One unbroken stretch of sound. `start` and `frames` count stereo frames, not samples, and `peak`
// is the largest magnitude of the left channel.
struct Burst {
    size_t start;
    size_t frames;
    int32_t peak;
};

// Runs of frames whose left sample is not zero; the fixtures' square waves never pass through zero.
std::vector<Burst> FindBursts(const std::vector<int16_t>& samples) {
    std::vector<Burst> bursts;
    for (size_t frame = 0; frame * 2 < samples.size(); ++frame) {
        // Widened before abs so that -32768 gives 32768, which int16_t cannot hold.
        int32_t v = std::abs(int32_t(samples[frame * 2]));
        if (v == 0) continue;
        // A frame that does not directly follow the last burst opens a new one. Sound in frames
        // 10, 11, 12 and 20 gives {10, 3 frames} and {20, 1 frame}.
        if (bursts.empty() || bursts.back().start + bursts.back().frames != frame)
            bursts.push_back({frame, 0, 0});
        bursts.back().frames++;
        bursts.back().peak = std::max(bursts.back().peak, v);
    }
    return bursts;
}

class AudioDeviceTest : public ::testing::Test {
  protected:
    // The SDL variables have to be set before the backend is chosen and the device opened, because
    // SDL looks at them when it opens its audio driver.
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
        // The file is raw 16-bit samples, left and right interleaved, so frame n has its left
        // sample at index 2n.
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }
    // Waits until the device has written `frames` more frames than it had at the call.
    void WaitForOutput(size_t frames) const {
        std::error_code ec;
        // On an error file_size returns the largest uintmax_t, and adding to that wraps round.
        // With no file yet and 4410 frames wanted, the target below becomes 17639 bytes, so the
        // wait still works from an empty file.
        const uintmax_t start = std::filesystem::file_size(output_, ec);
        for (int i = 0; i < 4000; ++i) {
            uintmax_t now = std::filesystem::file_size(output_, ec);
            // A frame is 4 bytes, two 16-bit samples. After 4000 polls of 5 ms, about 20 seconds,
            // the function returns without a result, so it is the caller's checks on the samples
            // that notice a stalled device.
            if (!ec && now >= start + frames * 4) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Polls for at least 20 seconds. False means that the slot was still playing, which a test
    // must assert on before it reads the output.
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
    // Set only after the first sound has ended, so that the first burst keeps its full level. The
    // unit is a hundredth of a decibel: -600 is -6 dB, a factor of 10^(-6/20) = 0.501187, and
    // 16000 becomes about 8019.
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
    // The repeats follow each other without a silent frame, so FindBursts sees one burst of 13230
    // frames, not three.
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
    // A synthesized wave does pass through zero, which splits one note into many bursts. The
    // lengths are therefore added up instead of expecting a single burst.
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
    // -96 dB is a factor of about 0.000016, so even a full-scale sample of 32767 shrinks to about
    // half a step.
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
        // One step of music left in the mix would show here, as 16001 for example. The test
        // therefore proves both that the music is silent and that the effect is not scaled.
        ASSERT_TRUE(s == 0 || s == 16000 || s == -16000) << s;
        loud += s != 0;
    }
    // Both channels are counted, hence twice the 4410 frames.
    EXPECT_EQ(loud, 2 * 4410u);
}

// A quarter-second note, then a second of rest before the end of the track.
std::vector<uint8_t> NoteThenRestMidi() {
    // With 96 ticks to a quarter note and MIDI's default tempo of half a second per quarter, the
    // delta 0x30 (48 ticks) is 0.25 s. The delta 0x81 0x40 is 1 * 128 + 64 = 192 ticks, or 1 s.
    std::vector<uint8_t> midi = {'M',  'T', 'h', 'd',  0,    0,  0, 6,    0,    0,    0,    1,    0,
                                 96,   'M', 'T', 'r',  'k',  0,  0, 0,    17,   0x00, 0xC0, 0x00, 0x00,
                                 0x90, 60,  120, 0x30, 0x80, 60, 0, 0x81, 0x40, 0xFF, 0x2F, 0x00};
    // The track's data starts at byte 22, after the 14-byte header chunk and the 8-byte track
    // header. The low length byte is set from the real size: 38 - 22 = 16.
    midi[21] = uint8_t(midi.size() - 22);
    return midi;
}

// Times the level rises from near silence to clearly audible, in 10 ms windows.
int CountOnsets(const std::vector<int16_t>& samples) {
    // Starts at 1, not 0. For pure silence peak / 4 is then 0, no level exceeds it, and the count
    // stays 0.
    int32_t peak = 1;
    for (int16_t s : samples) peak = std::max(peak, std::abs(int32_t(s)));
    int onsets = 0;
    bool quiet = true;
    // 882 samples are 441 stereo frames, 10 ms at 44100 Hz. A last, incomplete window is left out.
    for (size_t start = 0; start + 882 <= samples.size(); start += 882) {
        int32_t level = 0;
        for (size_t i = start; i < start + 882; ++i) level = std::max(level, std::abs(int32_t(samples[i])));
        // Two thresholds keep a wavering note from counting twice. With a peak of 10000 a note
        // starts above 2500, and the next can count only after a window below 200.
        if (quiet && level > peak / 4) {
            ++onsets;
            quiet = false;
        } else if (!quiet && level < peak / 50) {
            quiet = true;
        }
    }
    return onsets;
}

// The second of rest in the song lets each note die away below the quiet threshold of CountOnsets
// before the next repeat.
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
    // The samples do not matter here. The call is made to show that closing the device returns.
    Output();
}

// A WAV sound of one level held for `frames` frames, stereo.
std::vector<uint8_t> LevelWav(int32_t frames, int16_t level) {
    std::vector<uint8_t> out = SquareWav(frames, level);
    for (size_t at = 44; at + 1 < out.size(); at += 2) {
        out[at] = uint8_t(uint16_t(level));
        out[at + 1] = uint8_t(uint16_t(level) >> 8);
    }
    return out;
}

std::vector<int32_t> Left(const std::vector<int16_t>& samples) {
    std::vector<int32_t> left;
    for (size_t i = 0; i < samples.size(); i += 2) left.push_back(samples[i]);
    return left;
}

// Looks at neighbouring samples within [from, to), cut off at the end of the data. To include the
// step into sample n, pass n + 1 as `to`.
int32_t LargestStep(const std::vector<int32_t>& left, size_t from, size_t to) {
    int32_t step = 0;
    for (size_t i = from; i + 1 < to && i + 1 < left.size(); ++i)
        step = std::max(step, std::abs(left[i + 1] - left[i]));
    return step;
}

int32_t Peak(const std::vector<int32_t>& left, size_t from, size_t to) {
    int32_t peak = 0;
    for (size_t i = from; i < to && i < left.size(); ++i) peak = std::max(peak, std::abs(left[i]));
    return peak;
}

// Returns one past the last sample that is not zero, or 0 if all are silent.
size_t LastSound(const std::vector<int32_t>& left) {
    size_t last = left.size();
    while (last > 0 && left[last - 1] == 0) --last;
    return last;
}

TEST_F(AudioDeviceTest, StoppedEffectsFadeOutAndTheNextOneStartsAtOnce) {
    ASSERT_EQ(AudioLoad(10, File("high.wav").c_str(), 0), kAudioErrNoFile);
    WriteBytes(File("high.wav"), LevelWav(44100, 16000));
    // The two levels add up to 24000, which still fits a 16-bit sample, so the overlap can be
    // measured without clipping.
    WriteBytes(File("low.wav"), LevelWav(44100, 8000));
    ASSERT_EQ(AudioLoad(10, File("high.wav").c_str(), 0), kAudioOk);
    ASSERT_EQ(AudioLoad(11, File("low.wav").c_str(), 0), kAudioOk);
    ASSERT_EQ(AudioPlay(10, false, 0, 0), kAudioOk);
    WaitForOutput(4410);
    ASSERT_EQ(AudioPlay(11, false, 0, 0), kAudioOk);
    EXPECT_EQ(AudioPlayingCount(10), 0) << "the replaced sound counts as stopped at once";
    EXPECT_EQ(AudioPrimarySlot(), 11);
    WaitForOutput(4410);
    AudioStop(11);
    EXPECT_EQ(AudioPlayingCount(11), 0);
    WaitForOutput(4410);

    const std::vector<int32_t> left = Left(Output());
    // `change` becomes the first frame after the steady 16000, where the second sound joins in.
    // `low` is the first frame at exactly 8000, where the first sound has faded away completely.
    size_t high = 0;
    while (high < left.size() && left[high] != 16000) ++high;
    size_t change = high;
    while (change < left.size() && left[change] == 16000) ++change;
    ASSERT_LT(change, left.size());
    EXPECT_EQ(left[change], 24000) << "the next sound starts while the last one is still at full level";
    size_t low = change;
    while (low < left.size() && left[low] != 8000) ++low;
    ASSERT_LT(low, left.size());
    const size_t end = LastSound(left);
    // Searches backwards from the end, so `lastLow` is one past the last frame at full 8000: the
    // start of the fade that AudioStop causes.
    size_t lastLow = end;
    while (lastLow > 0 && left[lastLow - 1] != 8000) --lastLow;
    for (auto [from, to] : {std::pair{change, low}, std::pair{lastLow, end}}) {
        SCOPED_TRACE(from);
        // The range ends at to + 1 so that the final step, down to 8000 or to silence, is checked
        // too. The jump up to 24000 lies just before the first range and is not measured.
        EXPECT_LE(LargestStep(left, from, to + 1), 200) << "a fade, not a cut";
        EXPECT_GE(to - from, 44u) << "at least a millisecond";
        EXPECT_LE(to - from, 882u) << "a few milliseconds at most";
    }
}

// A church organ held for four seconds: a level that neither rises nor falls while it sounds.
std::vector<uint8_t> HeldOrgan() {
    // The delta 0x86 0x00 is 6 * 128 = 768 ticks, eight quarter notes at 96 ticks each.
    return MidiFile({{0x00, 0xC0, 19, 0x00, 0x90, 72, 110, 0x86, 0x00, 0x80, 72, 0, 0x00, 0xFF, 0x2F, 0x00}});
}

TEST_F(AudioDeviceTest, StoppedMusicFadesOutInAFewMillisecondsAndTheNextSongStartsAtOnce) {
    WriteBytes(File("organ.mid"), HeldOrgan());
    int32_t result = AudioLoad(99, File("organ.mid").c_str(), 1);
    if (result == kAudioErrSoundfont) GTEST_SKIP() << "no General MIDI soundfont installed";
    ASSERT_EQ(result, kAudioOk);
    ASSERT_EQ(AudioLoad(98, File("organ.mid").c_str(), 1), kAudioOk);
    ASSERT_EQ(AudioPlay(98, false, 0, 1), kAudioOk);
    WaitForOutput(22050);
    ASSERT_EQ(AudioPlay(99, false, 0, 1), kAudioOk);
    EXPECT_EQ(AudioPlayingCount(98), 0) << "the replaced song counts as stopped at once";
    EXPECT_EQ(AudioPrimarySlot(), 99);
    WaitForOutput(22050);
    AudioStopAll();
    EXPECT_EQ(AudioPlayingCount(99), 0) << "stopped at once for the bookkeeping";
    WaitForOutput(4410);

    const std::vector<int32_t> left = Left(Output());
    const size_t end = LastSound(left);
    // Also keeps the unsigned subtractions from `end` below from wrapping round.
    ASSERT_GT(end, 4000u);
    // The reference window ends 2000 frames, about 45 ms, before the last sound, so the fade is
    // not part of it. It gives the held note's own level and its own steepest step.
    const int32_t level = Peak(left, end - 4000, end - 2000);
    const int32_t step = LargestStep(left, end - 4000, end - 2000);
    ASSERT_GT(level, 1000) << "the note was sounding when it was stopped";
    EXPECT_GT(Peak(left, end - 700, end - 441), level / 2) << "a few milliseconds before, at full level";
    EXPECT_LT(Peak(left, end - 44, end), level / 3) << "faded by the last millisecond";
    EXPECT_LE(LargestStep(left, end - 441, end + 1), step + 50) << "no step the note did not have itself";
    // The next song starts under the fading one: the music never falls silent between them.
    size_t first = 0;
    while (first < end && std::abs(left[first]) < level / 2) ++first;
    // Each window is 44 frames, a little over half a period of note 72 (about 523 Hz, 84 frames),
    // so it holds a crest of the wave and a mere zero crossing does not pass for a gap.
    int32_t quietest = level;
    for (size_t at = first; at + 44 < end - 4000; at += 22)
        quietest = std::min(quietest, Peak(left, at, at + 44));
    EXPECT_GT(quietest, level / 5) << "a gap between the songs";
}

// Songs the synthesizer cannot read, played for ever straight on the device (the file check would
// refuse them), in a fresh process; returns a bit for each song that was never silenced.
int PlayEverySongForEver(const std::vector<FreezingSong>& songs) {
    if (!UseSdlBackend()) return 90;
    static const std::atomic<float> gains[kAudioPathCount] = {1.0f, 1.0f, 1.0f};
    const AudioDevice* device = Backend().audioOpen(gains);
    if (!device) return 90;
    if (device->prepareMidi(0, nullptr) != kAudioOk) return 77;
    int stillPlaying = 0;
    for (size_t i = 0; i < songs.size(); ++i) {
        const std::vector<uint8_t>& bytes = songs[i].bytes;
        if (device->playMidi(0, bytes.data(), bytes.size(), nullptr, -1, 1) != kAudioOk) return 91;
        // Each song gets about 20 seconds to fall silent before its bit is set.
        for (int waited = 0; device->midiPlaying(0) && waited < 4000; ++waited) usleep(5000);
        if (device->midiPlaying(0)) stillPlaying |= 1 << i;
        device->haltWav(0);
        device->stopMidi(0);
    }
    device->close();
    return stillPlaying;
}

// Every call returns and each song is silenced. A frozen mixer holds the calls for good, so they run
// in a child process, given up after a deadline; it is this program started anew, since a forked copy
// of a process that has loaded a soundfont can hang in the synthesizer's thread pool.
TEST(SongWatchdog, SongsTheSynthesizerCannotReadNeverHoldTheMixer) {
    std::vector<FreezingSong> songs = FreezingSongs();
    songs.push_back({"tempo0.mid", MidiFile({OrganNote({0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00})})});
    // Has to come before the fork: the restarted program runs this same test, and would otherwise
    // start children of its own. _exit skips the test framework's own ending, so the exit code is
    // exactly the result.
    if (std::getenv("ZELVANE_SONG_WATCHDOG_CHILD")) _exit(PlayEverySongForEver(songs));

    const std::string dir = TestFolder("zelvane_song_watchdog");
    // Built from the running test's own name, so that the child runs this test alone, even after a
    // rename.
    const std::string filter = std::string("--gtest_filter=") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                               "." + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("ZELVANE_SONG_WATCHDOG_CHILD", "1", 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (dir + "/out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "2", 1);
        // The variables set above pass through execl to the new program. execl returns only if it
        // fails, and 92 reports that.
        execl("/proc/self/exe", "test_devices", filter.c_str(), static_cast<char*>(nullptr));
        _exit(92);
    }
    int status = 0;
    pid_t done = 0;
    // waitpid with WNOHANG returns 0 while the child runs. 24000 polls of 5 ms allow at least two
    // minutes for all songs together.
    for (int i = 0; i < 24000 && done == 0; ++i) {
        done = waitpid(child, &status, WNOHANG);
        if (done == 0) usleep(5000);
    }
    if (done == 0) {
        kill(child, SIGKILL);
        // Collects the killed child, so that no zombie process is left.
        waitpid(child, &status, 0);
        FAIL() << "the device's calls never returned: a song froze the mixer";
    }
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    if (code == 77) GTEST_SKIP() << "no General MIDI soundfont installed";
    // A mask for n songs is below 1 << n. With six songs it is at most 63, clear of the codes 77,
    // 90, 91 and 92. A seventh song would raise the limit to 128 and let masks and codes overlap.
    ASSERT_LT(code, 1 << songs.size()) << "the device did not open or play (exit code " << code << ")";
    for (size_t i = 0; i < songs.size(); ++i)
        EXPECT_FALSE(code & (1 << i)) << songs[i].name << " was never silenced";
}

TEST(AudioDeviceFallback, NoDeviceRunsTheNullMixer) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_TRUE(UseSdlBackend());
    // Capturing has to begin before AudioOpen, which prints the message checked below.
    testing::internal::CaptureStderr();
    EXPECT_EQ(AudioOpen(AudioBackend::kDevice, nullptr), AudioBackend::kNull);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("running silent"), std::string::npos);
    EXPECT_TRUE(AudioDeviceRefused());
    std::string wav = TestFolder("zelvane_audio_fallback") + "/fallback.wav";
    WriteBytes(wav, SquareWav(100, 1000));
    // Loading and playing still report success without a device, so a caller needs no separate
    // path for a silent machine.
    EXPECT_EQ(AudioLoad(97, wav.c_str(), 0), kAudioOk);
    EXPECT_EQ(AudioPlay(97, true, 1, 0), kAudioOk);
    AudioClose();
    PlatformInit(true);
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
