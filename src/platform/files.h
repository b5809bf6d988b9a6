// The file layer. A file opened for writing, or read where the process also writes it (settings,
// replays, screenshots, zelvane.cfg), cannot be opened a second time, neither by this process nor by
// another; the game's data is read shared, so players of one install can start at the same moment.
// Only regular files open: a pipe or device under a data name is refused at once instead of hanging
// the start. Paths are relative to the working directory with "/" as separator. Results as the file
// helpers define them: a handle or null, byte counts or -1, 1 or 0. No SDL: the content tools link it.
#pragma once
#include <cstdint>

struct PlatformFile;
using FileHandle = PlatformFile*;

// The five file helpers, called by every part that reads or writes a file (settings, images,
// scripts, maps, replays, screenshots, blend tables, zelvane.cfg), whenever it does.
// Opens an existing file for reading, for exclusive use: called for the files the process also writes
// (System.dat, replays and their sums, screenshot names, zelvane.cfg). Null when it does not exist, is
// not a regular file or is in use.
FileHandle OpenFileRead(const char* path);
// Opens an existing data file for reading beside other readers, in this process or another: called
// for pictures, scripts, maps, parts tables, sounds and the blend-table cache. Null when it does not
// exist, is not a regular file or is open for exclusive use.
FileHandle OpenFileShared(const char* path);
// Creates or truncates a file for writing (truncation only after the lock is held). Null on failure.
FileHandle OpenFileWrite(const char* path);
// Bytes read (fewer, or 0, at the end of the file), or -1 when the read fails.
int32_t ReadFileData(FileHandle file, void* buffer, uint32_t count);
// Writes every byte, retrying short writes: `count`, or -1 when the system reports an error first
// (a full disk included).
int32_t WriteFileData(FileHandle file, const void* buffer, uint32_t count);
// 1 on success, 0 on failure; the handle is gone either way. A null handle gives 0.
int32_t CloseFile(FileHandle file);

// Called by the replay save: creates a new file for writing; null when the name already exists or on
// failure, so that an existing replay is never overwritten.
FileHandle PlatformOpenNew(const char* path);
// Called before every rename or link that publishes a file: forces the written bytes to the disk.
// 1 on success, 0 on failure.
int32_t PlatformFlush(FileHandle file);
// Called by the settings, blend-table, checksum and screenshot writers to replace `to` by `from` in
// one step. 1 on success, 0 on failure.
int32_t PlatformRename(const char* from, const char* to);
// Called by the replay save and the screenshots: gives the finished file `from` the name `to` unless
// `to` already exists, so that a file is published whole and never replaces another. 1 on success; 0
// when `to` exists or on failure. `from` is gone either way. Works where hard links do not (FAT, some
// FUSE).
int32_t PlatformLinkNew(const char* from, const char* to);
// Called by the screenshots before writing: 1 when the name is held by something other than a
// regular file (a folder, a device), which a published file must never replace; 0 when it is free or
// a file.
int32_t PlatformNotAFile(const char* path);
// Called by the writers to drop a half-written or stale file. 1 when removed, 0 otherwise.
int32_t PlatformRemove(const char* path);
// Called by the screenshots, the replay save and the checksum writer before their first file: creates
// one folder; 1 when it was created or already exists, 0 otherwise.
int32_t PlatformCreateFolder(const char* path);
// Called by the replay list, the replay save, the checksum writer and the screenshots: last-write time
// in seconds since 1970; 1 when the file exists, 0 otherwise.
int32_t PlatformFileWriteTime(const char* path, int64_t* seconds);
