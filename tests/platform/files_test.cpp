// File helpers: exclusive use inside this process and across processes, shared data reads beside
// each other, pipes and devices refused without waiting, end-of-file and failure results, that a
// refused open never truncates the file someone else holds, and publishing a finished file without
// replacing another, on file systems with and without hard links; and that a backend keeping the
// files elsewhere decides when a change counts as done.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/posix/files_changed.h"

// Stand-ins for the system calls, so that a test can play a file system without hard links (FAT
// refuses them with EPERM) or one that also lacks the no-replace rename (EINVAL). Zero: the real call.
static int gLinkErrno = 0;
static int gRenameFlagsErrno = 0;
extern "C" int link(const char* from, const char* to) noexcept {
    if (gLinkErrno != 0) {
        errno = gLinkErrno;
        return -1;
    }
    return linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
}
extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
    if (gRenameFlagsErrno != 0 && flags != 0) {
        errno = gRenameFlagsErrno;
        return -1;
    }
    return static_cast<int>(syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
}

namespace {
namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zelvane_files_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/data.bin";
        std::ofstream(path_, std::ios::binary) << "0123456789";
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string dir_;
    std::string path_;
};

TEST_F(FilesTest, SecondOpenOfAnOpenFileFailsInThisProcess) {
    using Open = FileHandle (*)(const char*);
    const struct {
        const char* name;
        Open first;
        Open second;
    } cases[] = {
        {"read then read", OpenFileRead, OpenFileRead},
        {"read then write", OpenFileRead, OpenFileWrite},
        {"write then read", OpenFileWrite, OpenFileRead},
        {"write then write", OpenFileWrite, OpenFileWrite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileHandle a = c.first(path_.c_str());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(c.second(path_.c_str()), nullptr);
        EXPECT_EQ(CloseFile(a), 1);
        // Free again once closed.
        FileHandle b = c.second(path_.c_str());
        EXPECT_NE(b, nullptr);
        CloseFile(b);
    }
}

TEST_F(FilesTest, RefusedWriteOpenLeavesTheContentAlone) {
    FileHandle a = OpenFileRead(path_.c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(OpenFileWrite(path_.c_str()), nullptr);
    CloseFile(a);
    EXPECT_EQ(fs::file_size(path_), 10u);
}

TEST_F(FilesTest, OpenFromAnotherProcessFailsWhileHeld) {
    FileHandle a = OpenFileRead(path_.c_str());
    ASSERT_NE(a, nullptr);
    auto childCanOpen = [&]() {
        pid_t pid = fork();
        if (pid == 0) {
            FileHandle h = OpenFileRead(path_.c_str());
            _exit(h != nullptr ? 1 : 0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 1;
    };
    EXPECT_FALSE(childCanOpen());
    CloseFile(a);
    EXPECT_TRUE(childCanOpen());
}

// Data reads are shared: any number of them open together, here and in other processes (players of
// one install starting at once), while exclusive use still keeps every other open out.
TEST_F(FilesTest, SharedReadsOpenTogetherButNeverBesideExclusiveUse) {
    using Open = FileHandle (*)(const char*);
    const struct {
        const char* name;
        Open first;
        Open second;
        bool together;
    } cases[] = {
        {"shared then shared", OpenFileShared, OpenFileShared, true},
        {"shared then exclusive read", OpenFileShared, OpenFileRead, false},
        {"exclusive read then shared", OpenFileRead, OpenFileShared, false},
        {"shared then write", OpenFileShared, OpenFileWrite, false},
        {"write then shared", OpenFileWrite, OpenFileShared, false},
    };
    // What a shared read sees is the file.
    FileHandle f = OpenFileShared(path_.c_str());
    char buffer[16] = {};
    EXPECT_EQ(ReadFileData(f, buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "0123456789");
    CloseFile(f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileHandle a = c.first(path_.c_str());
        ASSERT_NE(a, nullptr);
        FileHandle b = c.second(path_.c_str());
        EXPECT_EQ(b != nullptr, c.together);
        CloseFile(b);
        pid_t pid = fork();
        if (pid == 0) _exit(c.second(path_.c_str()) != nullptr ? 1 : 0);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status) == 1, c.together) << "from another process";
        EXPECT_EQ(CloseFile(a), 1);
    }
}

// A pipe under a file's name would hold open() until a writer came; every open refuses it at once,
// as it refuses folders and devices. The opens run in a child that an alarm ends, so that a blocked
// open fails the test instead of hanging it.
TEST_F(FilesTest, PipesFoldersAndDevicesAreRefusedWithoutWaiting) {
    const std::string fifo = dir_ + "/pipe.rep";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    fs::create_directory(dir_ + "/folder.bmp");
    using Open = FileHandle (*)(const char*);
    const Open opens[] = {OpenFileRead, OpenFileShared, OpenFileWrite};
    const std::string names[] = {fifo, dir_ + "/folder.bmp", "/dev/null"};
    for (Open open : opens)
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            pid_t pid = fork();
            if (pid == 0) {
                alarm(30);
                _exit(open(name.c_str()) == nullptr ? 0 : 1);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status)) << "the open blocked";
            EXPECT_EQ(WEXITSTATUS(status), 0) << "the open succeeded";
        }
    EXPECT_TRUE(fs::is_fifo(fifo)) << "a refused write leaves the name as it was";
}

TEST_F(FilesTest, ReadReturnsCountThenZeroAtEndAndMinusOneOnFailure) {
    FileHandle f = OpenFileRead(path_.c_str());
    ASSERT_NE(f, nullptr);
    char buf[8];
    EXPECT_EQ(ReadFileData(f, buf, 8), 8);
    EXPECT_EQ(ReadFileData(f, buf, 8), 2);    // short at the end
    EXPECT_EQ(ReadFileData(f, buf, 8), 0);    // at the end: 0, not -1
    EXPECT_EQ(WriteFileData(f, buf, 1), -1);  // opened for reading
    CloseFile(f);
    EXPECT_EQ(ReadFileData(f, buf, 1), -1);  // closed handle
    EXPECT_EQ(ReadFileData(nullptr, buf, 1), -1);
    EXPECT_EQ(CloseFile(f), 0);
}

TEST_F(FilesTest, OpenRefusesMissingFilesAndFolders) {
    EXPECT_EQ(OpenFileRead((dir_ + "/missing").c_str()), nullptr);
    EXPECT_EQ(OpenFileRead(dir_.c_str()), nullptr);
    EXPECT_EQ(OpenFileWrite(dir_.c_str()), nullptr);
    EXPECT_EQ(OpenFileRead(nullptr), nullptr);
}

TEST_F(FilesTest, WriteCreatesOrTruncates) {
    std::string fresh = dir_ + "/new.bin";
    for (const std::string& p : {fresh, path_}) {
        FileHandle f = OpenFileWrite(p.c_str());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(WriteFileData(f, "abc", 3), 3);
        EXPECT_EQ(PlatformFlush(f), 1);
        EXPECT_EQ(CloseFile(f), 1);
        EXPECT_EQ(fs::file_size(p), 3u);
    }
}

// A disk that fills during a write: the first call gets part of the bytes in, the retry fails. The
// whole write must fail, as must a later one that gets nothing in at all.
TEST_F(FilesTest, WriteThatRunsIntoAFullDiskFails) {
    const std::string p = dir_ + "/full.bin";
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        FileHandle f = OpenFileWrite(p.c_str());
        static char bytes[4096];
        const bool partly = f && WriteFileData(f, bytes, sizeof bytes) == -1;
        const bool nothing = f && WriteFileData(f, bytes, 10) == -1;
        const bool fits = f && WriteFileData(f, bytes, 0) == 0;
        _exit(partly && nothing && fits ? 0 : 1);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(fs::file_size(p), 1000u);  // the bytes that fitted stay; the result says they are not all
}

TEST_F(FilesTest, FoldersRenameAndWriteTimes) {
    std::string sub = dir_ + "/Replay";
    EXPECT_EQ(PlatformCreateFolder(sub.c_str()), 1);
    EXPECT_EQ(PlatformCreateFolder(sub.c_str()), 1);    // already there
    EXPECT_EQ(PlatformCreateFolder(path_.c_str()), 0);  // a file is in the way
    int64_t t = 0;
    EXPECT_EQ(PlatformFileWriteTime(path_.c_str(), &t), 1);
    EXPECT_GT(t, 1000000000);
    EXPECT_EQ(PlatformFileWriteTime((dir_ + "/missing").c_str(), &t), 0);
    std::string moved = dir_ + "/moved.bin";
    EXPECT_EQ(PlatformRename(path_.c_str(), moved.c_str()), 1);
    EXPECT_EQ(fs::file_size(moved), 10u);
    EXPECT_EQ(PlatformRemove(moved.c_str()), 1);
    EXPECT_EQ(PlatformRemove(moved.c_str()), 0);
}

TEST_F(FilesTest, RunningOutOfHandlesIsAnOrdinaryFailure) {
    std::vector<FileHandle> held;
    for (int i = 0; i < 200; ++i) {
        std::string p = dir_ + "/f" + std::to_string(i);
        FileHandle f = OpenFileWrite(p.c_str());
        if (f == nullptr) break;
        held.push_back(f);
    }
    EXPECT_LT(held.size(), 200u);
    EXPECT_GE(held.size(), 16u);
    for (FileHandle f : held) EXPECT_EQ(CloseFile(f), 1);
}
TEST_F(FilesTest, PublishingGivesANewNameAndNeverReplacesAFile) {
    const struct {
        const char* fileSystem;
        int linkErrno, renameFlagsErrno;
    } cases[] = {
        {"hard links", 0, 0},
        {"no hard links (FAT)", EPERM, 0},
        {"no hard links, no no-replace rename", EOPNOTSUPP, EINVAL},
    };
    for (const auto& c : cases) {
        gLinkErrno = c.linkErrno;
        gRenameFlagsErrno = c.renameFlagsErrno;
        const std::string part = dir_ + "/new.part", fresh = dir_ + "/fresh.rep";
        std::ofstream(part, std::ios::binary) << "whole";
        EXPECT_EQ(PlatformLinkNew(part.c_str(), fresh.c_str()), 1) << c.fileSystem;
        EXPECT_FALSE(fs::exists(part)) << c.fileSystem;
        std::ifstream in(fresh, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "whole") << c.fileSystem;

        std::ofstream(part, std::ios::binary) << "other";
        EXPECT_EQ(PlatformLinkNew(part.c_str(), path_.c_str()), 0) << c.fileSystem << ": the name is taken";
        EXPECT_FALSE(fs::exists(part)) << c.fileSystem;
        std::ifstream kept(path_, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "0123456789") << c.fileSystem;
        fs::remove(fresh);
    }
    gLinkErrno = gRenameFlagsErrno = 0;
}

// The browser's store in small: counts the changes it is asked to store and gives the set answer.
int gStoreCalls = 0;
bool gStoreAnswer = true;
bool CountingStore() {
    ++gStoreCalls;
    return gStoreAnswer;
}

// Each change is stored before it counts as done, and one that cannot be stored fails as a failed
// fsync would; the close of a file flushed for its publish waits for the publish's store instead.
TEST_F(FilesTest, AChangeCountsAsDoneOnlyOnceTheBackendHasStoredIt) {
    const auto write = [this](bool flush) {
        FileHandle f = OpenFileWrite((dir_ + "/w.bin").c_str());
        if (f == nullptr || WriteFileData(f, "abc", 3) != 3) return 0;
        if (flush && PlatformFlush(f) != 1) return 0;
        return CloseFile(f);
    };
    const struct {
        const char* change;
        std::function<int32_t()> run;
        bool stores;
        int32_t result;  // when stored, or when nothing is to be stored
    } cases[] = {
        {"a file written in place, closed", [&] { return write(false); }, true, 1},
        {"a file flushed for its publish, closed", [&] { return write(true); }, false, 1},
        {"a file read, closed", [&] { return CloseFile(OpenFileRead(path_.c_str())); }, false, 1},
        {"a rename", [&] { return PlatformRename(path_.c_str(), (dir_ + "/moved.bin").c_str()); }, true, 1},
        {"a publish", [&] { return PlatformLinkNew(path_.c_str(), (dir_ + "/new.bin").c_str()); }, true, 1},
        {"a removal", [&] { return PlatformRemove(path_.c_str()); }, true, 1},
        {"a rename of nothing", [&] { return PlatformRename((dir_ + "/missing").c_str(), path_.c_str()); },
         false, 0},
    };
    FilesChangedHook = CountingStore;
    for (const auto& c : cases) {
        for (const bool answer : {true, false}) {
            std::ofstream(path_, std::ios::binary) << "0123456789";
            gStoreCalls = 0;
            gStoreAnswer = answer;
            EXPECT_EQ(c.run(), c.stores && !answer ? 0 : c.result)
                << c.change << (answer ? ", stored" : ", not stored");
            EXPECT_EQ(gStoreCalls, c.stores ? 1 : 0) << c.change;
            for (const char* name : {"/moved.bin", "/new.bin", "/w.bin"}) fs::remove(dir_ + name);
        }
    }
    FilesChangedHook = nullptr;
}

}  // namespace
