// The sound device over the null mixer: slots, primary and secondary sounds, stopping, path volumes
// and the failure reports, observed through the mixer's state and its --audio-log lines.
#include "devices/sound/sound.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "devices/sound_fixtures.h"
#include "platform/audio.h"
#include "platform/platform.h"

namespace {

// Drives the sound device through its public calls and reads the outcome back from the mixer's
// counters, the log file and captured stderr. Each test gets a fresh folder of small sounds, some
// of them unreadable on purpose, and a newly created device that is released afterwards. The log
// name is a global shared with the device code, so it is set before creation and cleared after
// release. Tests load a slot before playing it, except where the refusal itself is under test.
class SoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlatformInit(true);
        // File() builds on dir_, so the folder has to exist before the first file is written.
        dir_ = TestFolder("zelvane_sound");
        // 441 frames at 44,100 Hz last 10 ms and the 882 of b.wav 20 ms. The playing counts
        // checked below rely on such short sounds still counting as playing right after the call.
        WriteBytes(File("a.wav"), SquareWav(441, 8000));
        WriteBytes(File("b.wav"), SquareWav(882, 8000));
        WriteBytes(File("tune.mid"), MinimalMidi());
        // The track chunk announces 256 bytes (0, 0, 1, 0) and the file ends there.
        WriteBytes(File("broken.mid"),
                   {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 1, 0});
        // The names written here are the ones the table of bad loads refers to.
        for (const FreezingSong& song : FreezingSongs()) WriteBytes(File(song.name), song.bytes);
        SoundLogFile = File("audio.log");
        ASSERT_EQ(CreateSound(nullptr), 1);
    }
    // Runs even if SetUp stopped at its assertion, and after a test that has already released the
    // device, so the release must tolerate both.
    void TearDown() override {
        ReleaseSound();
        SoundLogFile.clear();
    }
    std::string File(const char* name) const { return (dir_ / name).string(); }
    std::string Log() const { return ReadText(File("audio.log")); }

    std::filesystem::path dir_;
};

TEST_F(SoundTest, LogsEveryCallAsOneLine) {
    EXPECT_EQ(LoadSound(File("a.wav").c_str(), 97, kSoundKindWav), 1);
    EXPECT_EQ(LoadSound(File("tune.mid").c_str(), 99, kSoundKindMidi), 1);
    SetSoundVolume(0, -600);
    EXPECT_EQ(PlaySoundSlot(99, kSegmentPrimary, 0, 1), 0);
    EXPECT_EQ(PlaySoundSlot(97, kSegmentSecondary, 1, 0), 0);
    StopSoundSlot(97);
    StopAllSounds();
    // The whole log is compared, so an extra line or a changed order fails too. Loads, volumes and
    // plays end with their result; the two kinds of stop have none. Creating the device leaves no
    // line of its own.
    EXPECT_EQ(Log(), "load 97 wav " + File("a.wav") + " ok\nload 99 midi " + File("tune.mid") +
                         " ok\nvolume 0 -600 ok\nplay 99 primary 0 1 ok\nplay 97 secondary 1 0 ok\n"
                         "stop 97\nstop all\n");
}

TEST_F(SoundTest, PrimaryReplacesPrimarySecondariesOverlap) {
    ASSERT_EQ(LoadSound(File("tune.mid").c_str(), 99, kSoundKindMidi), 1);
    ASSERT_EQ(LoadSound(File("a.wav").c_str(), 50, kSoundKindWav), 1);
    ASSERT_EQ(LoadSound(File("b.wav").c_str(), 97, kSoundKindWav), 1);

    PlaySoundSlot(99, kSegmentPrimary, 0, 1);
    EXPECT_EQ(AudioPrimarySlot(), 99);
    PlaySoundSlot(97, kSegmentSecondary, 1, 0);
    // The same slot twice on purpose: the count is of sounds playing, not of slots, so the second
    // play adds to the first instead of restarting it.
    PlaySoundSlot(97, kSegmentSecondary, 1, 0);
    EXPECT_EQ(AudioPlayingCount(97), 2);
    EXPECT_EQ(AudioPrimarySlot(), 99) << "secondary sounds leave the primary alone";

    PlaySoundSlot(50, kSegmentPrimary, 0, 1);  // a WAV primary replaces a MIDI primary
    EXPECT_EQ(AudioPrimarySlot(), 50);
    EXPECT_EQ(AudioPlayingCount(99), 0);
    // Both effects outlive the change of primary, which ends only the sound that held that place.
    EXPECT_EQ(AudioPlayingCount(97), 2);

    PlaySoundSlot(99, kSegmentPrimary, 0, 1);  // and back
    EXPECT_EQ(AudioPrimarySlot(), 99);
    EXPECT_EQ(AudioPlayingCount(50), 0);
    EXPECT_EQ(AudioPlayingCount(99), 1);
}

TEST_F(SoundTest, StopOneAndStopAllKeepSlotsLoaded) {
    ASSERT_EQ(LoadSound(File("a.wav").c_str(), 97, kSoundKindWav), 1);
    ASSERT_EQ(LoadSound(File("b.wav").c_str(), 98, kSoundKindWav), 1);
    ASSERT_EQ(LoadSound(File("tune.mid").c_str(), 99, kSoundKindMidi), 1);
    PlaySoundSlot(97, kSegmentSecondary, 1, 0);
    PlaySoundSlot(98, kSegmentSecondary, 1, 0);
    PlaySoundSlot(99, kSegmentPrimary, 0, 1);

    StopSoundSlot(97);
    EXPECT_EQ(AudioPlayingCount(97), 0);
    EXPECT_EQ(AudioPlayingCount(98), 1);
    EXPECT_EQ(AudioPlayingCount(99), 1);

    // Slot 97 is already silent here, so this also covers stopping a slot that has nothing
    // playing.
    StopAllSounds();
    for (int32_t slot : {97, 98, 99}) {
        EXPECT_EQ(AudioPlayingCount(slot), 0) << slot;
        EXPECT_TRUE(AudioSlotLoaded(slot)) << slot;
    }
    // -1 stands for no primary.
    EXPECT_EQ(AudioPrimarySlot(), -1);
    EXPECT_EQ(PlaySoundSlot(98, kSegmentSecondary, 1, 0), 0) << "a stopped slot plays again";

    StopSoundSlot(-1);  // out-of-range numbers are logged and ignored
    StopSoundSlot(100);
}

TEST_F(SoundTest, LoadingIntoAPlayingSlotStopsTheOldSound) {
    ASSERT_EQ(LoadSound(File("a.wav").c_str(), 40, kSoundKindWav), 1);
    PlaySoundSlot(40, kSegmentPrimary, 0, 1);
    ASSERT_EQ(AudioPlayingCount(40), 1);

    // The slot changes from WAV to MIDI as well. The old sound held the primary place, so loading
    // over it must clear that too, and the new sound stays silent until it is played.
    EXPECT_EQ(LoadSound(File("tune.mid").c_str(), 40, kSoundKindMidi), 1);
    EXPECT_EQ(AudioPlayingCount(40), 0);
    EXPECT_EQ(AudioPrimarySlot(), -1);
    EXPECT_EQ(PlaySoundSlot(40, kSegmentPrimary, 0, 1), 0);
    EXPECT_EQ(AudioPlayingCount(40), 1);

    // A failed load leaves the slot empty, never half-loaded.
    testing::internal::CaptureStderr();
    // Slot 40 is playing a good sound at this point. The failed load takes that away as well: the
    // count drops to 0 and a later play finds an empty slot.
    EXPECT_EQ(LoadSound(File("missing.wav").c_str(), 40, kSoundKindWav), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(AudioPlayingCount(40), 0);
    EXPECT_FALSE(AudioSlotLoaded(40));
    EXPECT_EQ(PlaySoundSlot(40, kSegmentPrimary, 0, 1), kAudioErrEmpty);
}

TEST_F(SoundTest, VolumesArePerPathAndBadOnesKeepTheOld) {
    SetSoundVolume(0, 0);
    // -9600 and 0 are the two ends of the accepted range, both included. The refused values below
    // lie one step outside, at -9601 and 1, and path 3 is one past the last.
    SetSoundVolume(1, -9600);
    SetSoundVolume(2, -600);
    EXPECT_EQ(AudioVolume(0), 0);
    EXPECT_EQ(AudioVolume(1), -9600);
    EXPECT_EQ(AudioVolume(2), -600);

    // Capturing starts after the accepted calls, so the text holds one report for each of the
    // three refused ones.
    testing::internal::CaptureStderr();
    SetSoundVolume(1, -9601);
    SetSoundVolume(0, 1);
    SetSoundVolume(3, -100);
    std::string reports = testing::internal::GetCapturedStderr();
    EXPECT_EQ(AudioVolume(1), -9600);
    EXPECT_EQ(AudioVolume(0), 0);
    EXPECT_EQ(
        reports,
        "directsound: The sound device reported a failure. line 256, result -2 (bad-argument): 音量設定失敗\n"
        "directsound: The sound device reported a failure. line 256, result -2 (bad-argument): 音量設定失敗\n"
        "directsound: The sound device reported a failure. line 256, result -2 (bad-argument): "
        "音量設定失敗\n");
}

TEST_F(SoundTest, BadLoadsAndPlaysAreReportedAndPlayNothing) {
    struct Case {
        const char* file;
        int32_t slot;
        int32_t kind;
        const char* report;
    };
    // Each readable slot number is used once, so the check for an empty slot cannot be met by an
    // earlier case. The slots 100 and -1 lie just outside 0 to 99 and are refused as arguments,
    // although a.wav itself is fine.
    const Case cases[] = {
        {"missing.wav", 30, kSoundKindWav, "line 141, result -3 (no-file)"},
        {"tune.mid", 31, kSoundKindWav, "line 141, result -4 (bad-format)"},  // MIDI bytes as WAV
        {"a.wav", 32, kSoundKindMidi, "line 141, result -4 (bad-format)"},    // WAV bytes as MIDI
        {"broken.mid", 33, kSoundKindMidi, "line 141, result -4 (bad-format)"},
        {"header7.mid", 34, kSoundKindMidi, "line 141, result -4 (bad-format)"},
        {"short-tempo.mid", 35, kSoundKindMidi, "line 141, result -4 (bad-format)"},
        {"not-a-track.mid", 36, kSoundKindMidi, "line 141, result -4 (bad-format)"},
        {"a.wav", 100, kSoundKindWav, "line 141, result -2 (bad-argument)"},
        {"a.wav", -1, kSoundKindWav, "line 141, result -2 (bad-argument)"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadSound(File(c.file).c_str(), c.slot, c.kind), 0) << c.file;
        std::string report = testing::internal::GetCapturedStderr();
        // The file first, then the system's report.
        const std::string why(c.report + std::string(c.report).find('(') + 1,
                              std::string(c.report).find(')') - std::string(c.report).find('(') - 1);
        // The reason in the first line is cut from between the brackets of the expected report:
        // "result -3 (no-file)" gives "no-file". Both lines must therefore name the same failure.
        EXPECT_EQ(report, File(c.file) + ": the sound did not load (" + why +
                              ")\ndirectsound: The sound device reported a failure. " + c.report +
                              ": WAVファイルの読み込みにシッパイ\n");
        EXPECT_FALSE(AudioSlotLoaded(c.slot));
    }

    // Slot 97 is loaded so that the refusals on it below can come only from the bad arguments, not
    // from an empty slot.
    ASSERT_EQ(LoadSound(File("a.wav").c_str(), 97, kSoundKindWav), 1);
    EXPECT_EQ(PlaySoundSlot(0, kSegmentSecondary, 1, 0), kAudioErrEmpty);  // never loaded
    EXPECT_EQ(PlaySoundSlot(100, kSegmentSecondary, 1, 0), kAudioErrArgument);
    EXPECT_EQ(PlaySoundSlot(97, kSegmentSecondary, 1, 3), kAudioErrArgument);
    EXPECT_EQ(PlaySoundSlot(97, kSegmentSecondary, -1, 0), kAudioErrArgument);
    EXPECT_EQ(AudioPlayingCount(97), 0);
    // A refused play is logged too, with the name of its error where "ok" would stand. The log
    // already holds the failed loads, hence the search instead of a full comparison.
    EXPECT_NE(Log().find("play 0 secondary 1 0 empty-slot\n"), std::string::npos);
}

TEST_F(SoundTest, CallsBeforeCreateOrAfterReleaseDoNothing) {
    // Undoes the creation in SetUp, so the calls below meet a device that is gone. They must fail
    // or do nothing without a word on stderr; only the load has an exact result to match.
    ReleaseSound();
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadSound(File("a.wav").c_str(), 97, kSoundKindWav), 0);
    SetSoundVolume(0, -100);
    EXPECT_NE(PlaySoundSlot(97, kSegmentSecondary, 1, 0), 0);
    StopSoundSlot(97);
    StopAllSounds();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ReleaseSound();  // twice is harmless
}

TEST_F(SoundTest, ManySecondarySoundsReuseTheOldestChannel) {
    ASSERT_EQ(LoadSound(File("a.wav").c_str(), 97, kSoundKindWav), 1);
    ASSERT_EQ(LoadSound(File("b.wav").c_str(), 98, kSoundKindWav), 1);
    // Far more plays than there are channels. The newest sound must still get one: slot 98 ends
    // with 1 and slot 97 with 30, which makes 31 secondary sounds at once.
    for (int i = 0; i < 200; ++i) PlaySoundSlot(97, kSegmentSecondary, 1, 0);
    PlaySoundSlot(98, kSegmentSecondary, 1, 0);
    EXPECT_EQ(AudioPlayingCount(98), 1);
    EXPECT_EQ(AudioPlayingCount(97), 30);
}

}  // namespace
