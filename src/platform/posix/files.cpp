// The file layer over POSIX descriptors. Exclusive use is an flock taken on every open but the shared
// data reads, which take a shared one: flock locks belong to the open file, so an exclusive open
// conflicts both inside this process and from others, while any number of data readers coexist.
// Handles come from a fixed pool; running out of it is an ordinary open failure.
// A backend that must persist the user's files itself is told of each change through FilesChangedHook,
// and the change counts as done only once the hook says it is stored.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/files_changed.h"

bool (*FilesChangedHook)() = nullptr;

struct PlatformFile {
    int fd;
    bool used;
    bool writes;
    bool flushed;  // flushed for a rename or link, whose own store carries it
};

namespace {
constexpr int kMaxOpenFiles = 64;
PlatformFile gFiles[kMaxOpenFiles];

bool Stored() {
    return FilesChangedHook == nullptr || FilesChangedHook();
}

FileHandle TakeSlot(int fd, bool writes) {
    for (PlatformFile& f : gFiles) {
        if (!f.used) {
            f.used = true;
            f.fd = fd;
            f.writes = writes;
            f.flushed = false;
            return &f;
        }
    }
    return nullptr;
}

bool Valid(FileHandle file) {
    return file != nullptr && file >= gFiles && file < gFiles + kMaxOpenFiles && file->used;
}

FileHandle OpenLocked(const char* path, int flags, bool truncate, int lock = LOCK_EX) {
    if (path == nullptr) return nullptr;
    // Without O_NONBLOCK a FIFO under the name would hold open() until a writer came, for ever.
    int fd = open(path, flags | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return nullptr;
    struct stat st;
    // Folders, pipes and devices are not files to read or write.
    const int status = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status < 0 ||
        fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 || flock(fd, lock | LOCK_NB) != 0) {
        close(fd);
        return nullptr;
    }
    // Truncate only once the lock is ours, so a refused open never destroys another user's file.
    if (truncate && ftruncate(fd, 0) != 0) {
        close(fd);
        return nullptr;
    }
    FileHandle h = TakeSlot(fd, (flags & O_ACCMODE) != O_RDONLY);
    if (h == nullptr) close(fd);
    return h;
}
}  // namespace

FileHandle OpenFileRead(const char* path) {
    return OpenLocked(path, O_RDONLY, false);
}

FileHandle OpenFileShared(const char* path) {
    return OpenLocked(path, O_RDONLY, false, LOCK_SH);
}

FileHandle OpenFileWrite(const char* path) {
    return OpenLocked(path, O_WRONLY | O_CREAT, true);
}

FileHandle PlatformOpenNew(const char* path) {
    return OpenLocked(path, O_WRONLY | O_CREAT | O_EXCL, false);
}

int32_t ReadFileData(FileHandle file, void* buffer, uint32_t count) {
    if (!Valid(file) || (buffer == nullptr && count != 0)) return -1;
    if (count > 0x7FFFFFFFu) count = 0x7FFFFFFFu;
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = read(file->fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
    }
    return static_cast<int32_t>(done);
}

int32_t WriteFileData(FileHandle file, const void* buffer, uint32_t count) {
    if (!Valid(file) || (buffer == nullptr && count != 0)) return -1;
    if (count > 0x7FFFFFFFu) count = 0x7FFFFFFFu;
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = write(file->fd, static_cast<const char*>(buffer) + done, count - done);
        // A full disk shows as a short write first and an error on the retry: both are failures, or
        // the callers would report a torn file as written.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        done += static_cast<uint32_t>(n);
    }
    return static_cast<int32_t>(done);
}

int32_t PlatformFlush(FileHandle file) {
    if (!Valid(file)) return 0;
    file->flushed = true;
#if defined(__EMSCRIPTEN__)
    // The browser's files live in memory until the folder is stored, which the publish that follows
    // does; its fsync would start a store of its own beside ours.
    return 1;
#else
    return fsync(file->fd) == 0 ? 1 : 0;
#endif
}

int32_t CloseFile(FileHandle file) {
    if (!Valid(file)) return 0;
    int r = close(file->fd);
    const bool inPlace = file->writes && !file->flushed;
    file->used = false;
    file->fd = -1;
    const bool stored = !inPlace || Stored();
    return r == 0 && stored ? 1 : 0;
}

int32_t PlatformRename(const char* from, const char* to) {
    if (std::rename(from, to) != 0) return 0;
    return Stored() ? 1 : 0;
}

namespace {
// The errors of a link that the file system has no hard links for. The browser's answers every link
// with EMLINK; elsewhere EMLINK means a file with too many links, which the fallback must not hide.
bool NoHardLinks(int error) {
#if defined(__EMSCRIPTEN__)
    if (error == EMLINK) return true;
#endif
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

int RenameNoReplace(const char* from, const char* to) {
#if defined(RENAME_NOREPLACE)
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
    (void)from, (void)to;
    errno = ENOSYS;
    return -1;
#endif
}
}  // namespace

int32_t PlatformLinkNew(const char* from, const char* to) {
    int r = link(from, to);
    // File systems without hard links (FAT on a memory stick, some FUSE) refuse the link itself; a
    // rename that never replaces publishes the same way there. Where even that flag is unknown, a
    // plain rename after a look at the name: the one place a race could replace a file, and only
    // where nothing better exists.
    if (r != 0 && NoHardLinks(errno)) {
        r = RenameNoReplace(from, to);
        if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
            struct stat st;
            r = lstat(to, &st) == 0 || errno != ENOENT ? -1 : std::rename(from, to);
        }
        if (r == 0) return Stored() ? 1 : 0;
    }
    unlink(from);
    const bool stored = Stored();
    return r == 0 && stored ? 1 : 0;
}

int32_t PlatformNotAFile(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && !S_ISREG(st.st_mode) ? 1 : 0;
}

int32_t PlatformRemove(const char* path) {
    if (unlink(path) != 0) return 0;
    return Stored() ? 1 : 0;
}

int32_t PlatformCreateFolder(const char* path) {
    if (mkdir(path, 0755) == 0) return 1;
    struct stat st;
    return (errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode)) ? 1 : 0;
}

int32_t PlatformFileWriteTime(const char* path, int64_t* seconds) {
    struct stat st;
    if (stat(path, &st) != 0) return 0;
    if (seconds != nullptr) *seconds = static_cast<int64_t>(st.st_mtime);
    return 1;
}
