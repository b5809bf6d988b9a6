// The settings file: defaults on a missing or foreign file, partial reads of short files, and the
// replace-in-one-step write that never leaves a torn file behind and says so when it fails.
#include "state/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {
namespace fs = std::filesystem;

const std::vector<uint8_t> kDefaultFile = {
    0x51, 0xD3, 0x0C, 0x00,                                            // check value
    0x02, 0x00, 0x00, 0x00,                                            // lives, padding
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                    // effect, music volume
    0x03, 0x00, 0x00, 0x00,                                            // credits, padding
    0x00, 0x00, 0x00, 0x00,                                            // full screen
    0x00, 0x01, 0x0A, 0x02, 0x05,                                      // slots
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // key table
};

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = fs::current_path();
        char tmpl[] = "/tmp/zelvane_settings_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    static std::vector<uint8_t> FileBytes() {
        std::ifstream in("System.dat", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static void Store(const std::vector<uint8_t>& bytes) {
        std::ofstream("System.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    fs::path old_;
    fs::path dir_;
};

TEST_F(SettingsTest, MissingFileGivesDefaultsAndExactlyFortyBytes) {
    SystemDataRec data{};
    EXPECT_EQ(ReadSystemData(&data), -1);
    EXPECT_EQ(FileBytes(), kDefaultFile);
    EXPECT_EQ(0, std::memcmp(&data, kDefaultFile.data() + 4, 36));
    EXPECT_FALSE(fs::exists("System.dat.tmp"));
}

TEST_F(SettingsTest, ForeignOrTooShortCheckValueGivesDefaultsWrittenBack) {
    const std::vector<std::vector<uint8_t>> foreign = {
        {},            // empty
        {0x51, 0xD3},  // check value cut short
        {0x52, 0xD3, 0x0C, 0x00, 9, 9, 9, 9},
        std::vector<uint8_t>(4000, 0xFF),
    };
    for (const auto& bytes : foreign) {
        SCOPED_TRACE(bytes.size());
        Store(bytes);
        SystemDataRec data;
        std::memset(&data, 0, sizeof(data));
        data.lives = 5;
        EXPECT_EQ(ReadSystemData(&data), 0);
        EXPECT_EQ(data.lives, 2);
        EXPECT_EQ(FileBytes(), kDefaultFile);
    }
}

TEST_F(SettingsTest, ShortFileWithTheCheckValueIsReadAsFarAsItGoes) {
    // Check value, then lives = 4 and two padding bytes: the rest of the record keeps its values.
    Store({0x51, 0xD3, 0x0C, 0x00, 0x04, 0xAA, 0xBB});
    SystemDataRec data;
    std::memset(&data, 0, sizeof(data));
    data.credits = 7;
    EXPECT_EQ(ReadSystemData(&data), 1);
    EXPECT_EQ(data.lives, 4);
    EXPECT_EQ(data.credits, 7);
    EXPECT_EQ(FileBytes().size(), 7u);  // a file that was read is not rewritten
}

TEST_F(SettingsTest, WrittenSettingsReadBackAndLongFilesReadOnlyTheRecord) {
    SystemDataRec out{};
    DefaultSystemData(&out);
    out.lives = 5;
    out.effectVolume = -9600;
    out.musicVolume = -100;
    out.fullScreen = 1;
    out.keyTable[10] = 200;
    EXPECT_EQ(WriteSystemData(&out), 1);
    std::vector<uint8_t> bytes = FileBytes();
    ASSERT_EQ(bytes.size(), kSystemDataFileSize);
    bytes.resize(100, 0xEE);  // trailing bytes are ignored
    Store(bytes);
    SystemDataRec in{};
    EXPECT_EQ(ReadSystemData(&in), 1);
    EXPECT_EQ(0, std::memcmp(&in, &out, sizeof(in)));
}

// A file with the check value but fields outside their ranges (a damaged or hand-edited file) is read
// with each field clamped into its range, and a slot beyond 10 takes its default; the key table is
// kept as it is, and the file is not rewritten.
TEST_F(SettingsTest, ValuesOutsideTheirRangesAreClampedAsTheyAreRead) {
    struct Fields {
        uint8_t lives;
        int32_t effect, music;
        uint8_t credits;
        int32_t fullScreen;
        uint8_t slots[5];
    };
    const struct {
        const char* name;
        Fields stored, read;
    } cases[] = {
        {"lowest",
         {0, INT32_MIN, INT32_MIN, 0, INT32_MIN, {0, 0, 0, 0, 0}},
         {1, -9600, -9600, 1, 1, {0, 0, 0, 0, 0}}},
        {"highest",
         {255, INT32_MAX, INT32_MAX, 255, INT32_MAX, {255, 255, 255, 255, 255}},
         {5, 0, 0, 9, 1, {0, 1, 10, 2, 5}}},
        {"just outside", {6, -9601, 1, 10, 2, {11, 11, 11, 11, 11}}, {5, -9600, 0, 9, 1, {0, 1, 10, 2, 5}}},
        {"inside", {3, -4200, -100, 7, 1, {10, 9, 0, 4, 3}}, {3, -4200, -100, 7, 1, {10, 9, 0, 4, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = kDefaultFile;
        auto put32 = [&](size_t at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
        bytes[4] = c.stored.lives;
        put32(8, c.stored.effect);
        put32(12, c.stored.music);
        bytes[16] = c.stored.credits;
        put32(20, c.stored.fullScreen);
        for (int k = 0; k < 5; ++k) bytes[24 + k] = c.stored.slots[k];
        bytes[29 + 10] = 0xC8;
        Store(bytes);
        SystemDataRec data{};
        EXPECT_EQ(ReadSystemData(&data), 1);
        EXPECT_EQ(data.lives, c.read.lives);
        EXPECT_EQ(data.effectVolume, c.read.effect);
        EXPECT_EQ(data.musicVolume, c.read.music);
        EXPECT_EQ(data.credits, c.read.credits);
        EXPECT_EQ(data.fullScreen, c.read.fullScreen);
        const uint8_t slots[5] = {data.slotAttackA, data.slotAttackB, data.slotPause, data.slotConfirm,
                                  data.slotScreenshot};
        for (int k = 0; k < 5; ++k) EXPECT_EQ(slots[k], c.read.slots[k]) << k;
        EXPECT_EQ(data.keyTable[10], 0xC8);
        EXPECT_EQ(FileBytes(), bytes);
    }
}

TEST_F(SettingsTest, FailedWriteKeepsTheOldFile) {
    SystemDataRec data{};
    DefaultSystemData(&data);
    data.lives = 4;
    ASSERT_EQ(WriteSystemData(&data), 1);
    std::vector<uint8_t> before = FileBytes();
    // The temporary file cannot be created: the write reports it and the settings file stays whole.
    fs::create_directory("System.dat.tmp");
    data.lives = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(WriteSystemData(&data), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "zelvane: System.dat could not be saved\n");
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(SettingsTest, FullDiskIsAFailedWriteAndKeepsTheOldFile) {
    SystemDataRec data{};
    DefaultSystemData(&data);
    ASSERT_EQ(WriteSystemData(&data), 1);
    const std::vector<uint8_t> before = FileBytes();
    // What the child says comes through a pipe: the size limit would cut a file short too.
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(said[1], 2);
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {20, 20};  // half a settings file fits
        setrlimit(RLIMIT_FSIZE, &limit);
        data.lives = 5;
        _exit(WriteSystemData(&data) == -1 ? 0 : 1);
    }
    close(said[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(said[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(said[0]);
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a short write reported as written";
    EXPECT_EQ(FileBytes(), before);
    EXPECT_FALSE(fs::exists("System.dat.tmp"));
    EXPECT_EQ(text, "zelvane: System.dat could not be saved (disk full?)\n") << "the player is told";
}

TEST_F(SettingsTest, UnopenableFileGivesDefaultsInMemory) {
    // An unopenable file reads as missing: defaults in memory; the next write tries again.
    fs::create_directory("System.dat");
    SystemDataRec data{};
    EXPECT_EQ(ReadSystemData(&data), -1);
    EXPECT_EQ(data.credits, 3);
    EXPECT_TRUE(fs::is_directory("System.dat"));
}

TEST_F(SettingsTest, FileInUseElsewhereGivesDefaultsAndIsLeftAlone) {
    // Another player of the same folder reading it at this moment holds it for exclusive use.
    std::vector<uint8_t> mine = kDefaultFile;
    mine[4] = 5;
    Store(mine);
    FileHandle held = OpenFileRead("System.dat");
    ASSERT_NE(held, nullptr);
    SystemDataRec data{};
    EXPECT_EQ(ReadSystemData(&data), -1);
    EXPECT_EQ(data.lives, 2);
    CloseFile(held);
    EXPECT_EQ(FileBytes(), mine);
}
}  // namespace
