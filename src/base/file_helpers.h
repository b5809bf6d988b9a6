// The five file helpers every part reads and writes its files with, over the exclusive-use file
// layer: results as the system defines them (a handle or null, byte counts or -1, 1 or 0), and the
// check that keeps names taken from content files inside their folder.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/files.h"

// The five file helpers, with exclusive use of every open file.
// Opens an existing file; null when missing or in use.
FileHandle OpenFileRead(const char* path);
// Creates or truncates; null on failure.
FileHandle OpenFileWrite(const char* path);
// Bytes read, 0 at the end of the file, -1 on failure.
int32_t ReadFileData(FileHandle file, void* buffer, uint32_t count);
// All `count` bytes written, or -1 on failure (a full disk included).
int32_t WriteFileData(FileHandle file, const void* buffer, uint32_t count);
// 1 closed, 0 failed (or a null handle).
int32_t CloseFile(FileHandle file);

// Whether the first `length` characters of a name taken from a content file stay inside the folder
// they are joined to: not absolute and no ".." component ('/' and '\' both separate).
bool StaysInFolder(const char* name, size_t length);
