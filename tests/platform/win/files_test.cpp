// The Windows file layer, cross-built and run under Wine by scripts/windows-test: exclusive use and
// shared reads through share modes, publishing under a new name only, replacing the settings, folders,
// write times and UTF-8 names (the screenshot folder's Japanese one). Each test works in a fresh
// folder of its own under the current one.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

// SetUp makes a folder named after the running test and keeps its name in dir, and Path builds
// names below it, so two tests do not share a file. Write and Read each go from open to close,
// leaving no handle behind when they succeed; an exclusive handle still open would make later
// opens of the same file fail. Tests prepare and check contents through them and call the file
// layer directly for the results under test.
class WinFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::string("win-files-") + info->name();
        ASSERT_EQ(PlatformCreateFolder(dir.c_str()), 1);
    }
    std::string Path(const char* name) const { return dir + "/" + name; }
    // A failed ASSERT ends only this helper; the calling test goes on with its next line.
    void Write(const std::string& path, const char* text) {
        FileHandle f = OpenFileWrite(path.c_str());
        ASSERT_NE(f, nullptr) << path;
        ASSERT_EQ(WriteFileData(f, text, uint32_t(std::strlen(text))), int32_t(std::strlen(text)));
        ASSERT_EQ(CloseFile(f), 1);
    }
    std::string Read(const std::string& path) {
        FileHandle f = OpenFileShared(path.c_str());
        // A refused open gives this text too, so a file held exclusively reads the same as a
        // missing one.
        if (f == nullptr) return "<none>";
        char buffer[256];
        // A single read of at most 256 bytes, so longer contents would come back cut off.
        const int32_t n = ReadFileData(f, buffer, sizeof buffer);
        CloseFile(f);
        return n < 0 ? "<error>" : std::string(buffer, size_t(n));
    }
    std::string dir;
};

TEST_F(WinFilesTest, ExclusiveUseAndSharedReads) {
    const std::string path = Path("System.dat");
    Write(path, "settings");
    struct Case {
        const char* what;
        FileHandle (*first)(const char*);
        FileHandle (*second)(const char*);
        bool secondOpens;
    };
    // The first open is still held when the second is tried. Only two shared opens get along; an
    // exclusive handle on either side refuses the other.
    const Case cases[] = {
        {"read beside read", OpenFileRead, OpenFileRead, false},
        {"write beside read", OpenFileRead, OpenFileWrite, false},
        {"shared beside exclusive", OpenFileRead, OpenFileShared, false},
        {"exclusive beside shared", OpenFileShared, OpenFileRead, false},
        {"shared beside shared", OpenFileShared, OpenFileShared, true},
    };
    for (const Case& c : cases) {
        FileHandle a = c.first(path.c_str());
        ASSERT_NE(a, nullptr) << c.what;
        FileHandle b = c.second(path.c_str());
        EXPECT_EQ(b != nullptr, c.secondOpens) << c.what;
        // Both handles must be gone before the next row, whose first open would otherwise be
        // refused.
        if (b != nullptr) CloseFile(b);
        CloseFile(a);
    }
    // The refused write open truncated nothing.
    EXPECT_EQ(Read(path), "settings");
}

TEST_F(WinFilesTest, ReadsWritesAndRefusals) {
    const std::string path = Path("a.bin");
    Write(path, "0123456789");
    FileHandle f = OpenFileRead(path.c_str());
    ASSERT_NE(f, nullptr);
    char buffer[8];
    EXPECT_EQ(ReadFileData(f, buffer, 8), 8);
    // The file holds 10 bytes: the first read takes 8, the second the remaining 2, and 0 then
    // marks the end, distinct from -1 for an error.
    EXPECT_EQ(ReadFileData(f, buffer, 8), 2);
    EXPECT_EQ(ReadFileData(f, buffer, 8), 0);
    EXPECT_EQ(WriteFileData(f, "x", 1), -1);
    EXPECT_EQ(CloseFile(f), 1);
    EXPECT_EQ(CloseFile(nullptr), 0);
    EXPECT_EQ(ReadFileData(nullptr, buffer, 1), -1);
    EXPECT_EQ(OpenFileRead(Path("missing").c_str()), nullptr);
    EXPECT_EQ(OpenFileShared(dir.c_str()), nullptr);
    // NUL is a Windows device name that can be opened from any folder, so the layer has to refuse
    // it itself.
    EXPECT_EQ(OpenFileRead("NUL"), nullptr);
    EXPECT_EQ(OpenFileRead(nullptr), nullptr);
    // These two bytes are not valid UTF-8, so they name no file.
    EXPECT_EQ(OpenFileRead("\xff\xfe"), nullptr);
}

TEST_F(WinFilesTest, PublishingNeverReplacesAndRenameDoes) {
    const std::string target = Path("Replay00.rep");
    Write(target, "old");
    Write(Path("new.tmp"), "new");
    FileHandle again = PlatformOpenNew(target.c_str());
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(PlatformLinkNew(Path("new.tmp").c_str(), target.c_str()), 0);
    EXPECT_EQ(Read(target), "old");
    // The refused publish still used up its source file, which is why new.tmp is written again
    // below.
    EXPECT_EQ(Read(Path("new.tmp")), "<none>");

    Write(Path("new.tmp"), "new");
    EXPECT_EQ(PlatformLinkNew(Path("new.tmp").c_str(), Path("Replay01.rep").c_str()), 1);
    EXPECT_EQ(Read(Path("Replay01.rep")), "new");

    Write(Path("settings.tmp"), "newer");
    FileHandle f = OpenFileRead(Path("settings.tmp").c_str());
    ASSERT_NE(f, nullptr);
    // Flushing needs a handle opened for writing: the read handle gives 0, the write handle below
    // 1.
    EXPECT_EQ(PlatformFlush(f), 0);
    // The handle is exclusive and would block the rename of settings.tmp below.
    CloseFile(f);
    FileHandle w = OpenFileWrite(Path("flushed.tmp").c_str());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(PlatformFlush(w), 1);
    CloseFile(w);
    EXPECT_EQ(PlatformRename(Path("settings.tmp").c_str(), target.c_str()), 1);
    EXPECT_EQ(Read(target), "newer");
    EXPECT_EQ(PlatformRemove(target.c_str()), 1);
    EXPECT_EQ(PlatformRemove(target.c_str()), 0);
}

TEST_F(WinFilesTest, FoldersWriteTimesAndUtf8Names) {
    const std::string shots = Path("\xe8\xa1\x9b\xe6\x98\x9f\xe5\x86\x99\xe7\x9c\x9f");  // 衛星写真
    EXPECT_EQ(PlatformCreateFolder(shots.c_str()), 1);
    EXPECT_EQ(PlatformCreateFolder(shots.c_str()), 1);
    EXPECT_EQ(PlatformNotAFile(shots.c_str()), 1);
    const std::string shot = shots + "/Shot000.bmp";
    Write(shot, "BM");
    EXPECT_EQ(Read(shot), "BM");
    EXPECT_EQ(PlatformNotAFile(shot.c_str()), 0);
    EXPECT_EQ(PlatformNotAFile(Path("free").c_str()), 0);
    EXPECT_EQ(PlatformCreateFolder(shot.c_str()), 0);
    int64_t seconds = 0;
    EXPECT_EQ(PlatformFileWriteTime(shot.c_str(), &seconds), 1);
    const int64_t now = int64_t(std::time(nullptr));
    // The bounds leave 5 seconds of clock difference ahead and an hour behind. A time still
    // counted from 1601, the Windows epoch, would land far above the upper one.
    EXPECT_LE(seconds, now + 5);
    EXPECT_GE(seconds, now - 3600);
    EXPECT_EQ(PlatformFileWriteTime(Path("missing").c_str(), &seconds), 0);
}

}  // namespace
