// The file layer over Win32 handles, for the Windows program. Exclusive use is the share mode of the
// open itself: a file the process writes is opened sharing nothing, so a second open fails in this
// process and in any other, while the data is opened sharing reads, so any number of readers
// coexist. Paths arrive as UTF-8 with "/" separators and become UTF-16 at each call. Handles come
// from a fixed pool; running out of it is an ordinary open failure.
#include "platform/files.h"

#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/win/wide_path.h"

struct PlatformFile {
    HANDLE handle;
    bool used;
};

namespace {
// The program is a windowed one, without a console of its own: started from a terminal, it writes
// there all the same, unless its output already goes somewhere (a file, a pipe). Its output is the
// Linux program's byte for byte (timedemo lines, messages): no "\r" before each "\n". Set before
// main, as the file layer is in every program that prints.
bool HasHandle(DWORD which) {
    const HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

[[maybe_unused]] const bool gProgramOutput = [] {
    const bool out = HasHandle(STD_OUTPUT_HANDLE), err = HasHandle(STD_ERROR_HANDLE);
    if ((!out || !err) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!out) std::freopen("CONOUT$", "w", stdout);
        if (!err) std::freopen("CONOUT$", "w", stderr);
    }
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return true;
}();

constexpr int kMaxOpenFiles = 64;
PlatformFile gFiles[kMaxOpenFiles];

bool Valid(FileHandle file) {
    return file != nullptr && file >= gFiles && file < gFiles + kMaxOpenFiles && file->used;
}

FileHandle Open(const char* path, DWORD access, DWORD share, DWORD disposition) {
    const std::wstring wide = WidePath(path);
    if (wide.empty()) return nullptr;
    HANDLE h = CreateFileW(wide.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    // Devices (NUL, CON, COM1) and pipes are not files to read or write.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return nullptr;
    }
    for (PlatformFile& f : gFiles) {
        if (!f.used) {
            f.used = true;
            f.handle = h;
            return &f;
        }
    }
    CloseHandle(h);
    return nullptr;
}

DWORD Attributes(const char* path) {
    const std::wstring wide = WidePath(path);
    return wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
}
}  // namespace

FileHandle OpenFileRead(const char* path) {
    return Open(path, GENERIC_READ, 0, OPEN_EXISTING);
}

FileHandle OpenFileShared(const char* path) {
    return Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

// CREATE_ALWAYS truncates only once the open itself succeeded, so a file in use is never destroyed.
FileHandle OpenFileWrite(const char* path) {
    return Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
}

FileHandle PlatformOpenNew(const char* path) {
    return Open(path, GENERIC_WRITE, 0, CREATE_NEW);
}

int32_t ReadFileData(FileHandle file, void* buffer, uint32_t count) {
    if (!Valid(file) || (buffer == nullptr && count != 0)) return -1;
    if (count > 0x7FFFFFFFu) count = 0x7FFFFFFFu;
    uint32_t done = 0;
    while (done < count) {
        DWORD n = 0;
        if (!ReadFile(file->handle, static_cast<char*>(buffer) + done, count - done, &n, nullptr)) return -1;
        if (n == 0) break;
        done += n;
    }
    return static_cast<int32_t>(done);
}

int32_t WriteFileData(FileHandle file, const void* buffer, uint32_t count) {
    if (!Valid(file) || (buffer == nullptr && count != 0)) return -1;
    if (count > 0x7FFFFFFFu) count = 0x7FFFFFFFu;
    uint32_t done = 0;
    while (done < count) {
        DWORD n = 0;
        // A short write without an error is a full disk as well: the callers must not report a torn
        // file as written.
        if (!WriteFile(file->handle, static_cast<const char*>(buffer) + done, count - done, &n, nullptr) ||
            n == 0)
            return -1;
        done += n;
    }
    return static_cast<int32_t>(done);
}

int32_t PlatformFlush(FileHandle file) {
    if (!Valid(file)) return 0;
    return FlushFileBuffers(file->handle) ? 1 : 0;
}

int32_t CloseFile(FileHandle file) {
    if (!Valid(file)) return 0;
    const BOOL ok = CloseHandle(file->handle);
    file->used = false;
    file->handle = INVALID_HANDLE_VALUE;
    return ok ? 1 : 0;
}

int32_t PlatformRename(const char* from, const char* to) {
    const std::wstring wideFrom = WidePath(from), wideTo = WidePath(to);
    if (wideFrom.empty() || wideTo.empty()) return 0;
    return MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 1
               : 0;
}

int32_t PlatformLinkNew(const char* from, const char* to) {
    const std::wstring wideFrom = WidePath(from), wideTo = WidePath(to);
    if (wideFrom.empty()) return 0;
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken, in one step.
    const bool ok = !wideTo.empty() && MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileW(wideFrom.c_str());
    return ok ? 1 : 0;
}

int32_t PlatformNotAFile(const char* path) {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 1 : 0;
}

int32_t PlatformRemove(const char* path) {
    const std::wstring wide = WidePath(path);
    return !wide.empty() && DeleteFileW(wide.c_str()) ? 1 : 0;
}

int32_t PlatformCreateFolder(const char* path) {
    const std::wstring wide = WidePath(path);
    if (wide.empty()) return 0;
    if (CreateDirectoryW(wide.c_str(), nullptr)) return 1;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 1 : 0;
}

int32_t PlatformFileWriteTime(const char* path, int64_t* seconds) {
    const std::wstring wide = WidePath(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (wide.empty() || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return 0;
    // 100 ns ticks since 1601 to seconds since 1970.
    const int64_t ticks =
        (int64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    if (seconds != nullptr) *seconds = (ticks - 116444736000000000LL) / 10000000;
    return 1;
}
