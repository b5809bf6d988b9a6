// File access with exclusive use: a file open through these helpers cannot be opened a second time,
// neither by this process nor by another (flock on every open). Paths are relative to the working
// directory with "/" as separator. Used by the settings, images, scripts, maps, replays and screenshots.
#pragma once
#include <cstdint>

struct PlatformFile;
using FileHandle = PlatformFile*;

// Opens an existing file for reading. Null when it does not exist or is in use.
FileHandle PlatformOpenRead(const char* path);
// Creates or truncates a file for writing (truncation only after the lock is held). Null on failure.
FileHandle PlatformOpenWrite(const char* path);
// Creates a new file for writing; null when the name already exists or on failure. Used by the
// replay save, so that an existing replay is never overwritten.
FileHandle PlatformOpenNew(const char* path);
// Bytes read (fewer, or 0, at the end of the file), or -1 when the read fails.
int32_t PlatformRead(FileHandle file, void* buffer, uint32_t count);
// Writes every byte, retrying short writes: `count`, or -1 when the system reports an error first
// (a full disk included).
int32_t PlatformWrite(FileHandle file, const void* buffer, uint32_t count);
// Forces the written bytes to the disk: 1 on success, 0 on failure. Used before an atomic rename.
int32_t PlatformFlush(FileHandle file);
// 1 on success, 0 on failure; the handle is gone either way. A null handle gives 0.
int32_t PlatformClose(FileHandle file);
// Replaces `to` by `from` in one step (the atomic settings write). 1 on success, 0 on failure.
int32_t PlatformRename(const char* from, const char* to);
// Gives the finished file `from` the name `to` unless `to` already exists, so that a file is
// published whole and never replaces another (the replay save). 1 on success; 0 when `to` exists or
// on failure. `from` is gone either way. Works where hard links do not (FAT, some FUSE).
int32_t PlatformLinkNew(const char* from, const char* to);
// 1 when the name is held by something other than a regular file (a folder, a device), which a
// published file must never replace; 0 when it is free or a file.
int32_t PlatformNotAFile(const char* path);
// 1 when removed, 0 otherwise.
int32_t PlatformRemove(const char* path);
// Creates one folder; 1 when it was created or already exists, 0 otherwise. Used by screenshots, replays.
int32_t PlatformCreateFolder(const char* path);
// Last-write time in seconds since 1970; 1 when the file exists, 0 otherwise. Used by the replay list.
int32_t PlatformFileWriteTime(const char* path, int64_t* seconds);
