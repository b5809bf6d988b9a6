// The settings record and the file helpers every part uses. SystemData is read once at start-up from
// "System.dat" (check value + 36 bytes) and written back by the options scene; the file is replaced in one
// step, so an interrupted write never leaves a torn or empty settings file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/files.h"

struct SystemDataRec {
    uint8_t lives;  // 1..5, default 2
    uint8_t pad1[3];
    int32_t effectVolume;  // hundredths of a dB, -9600..0
    int32_t musicVolume;
    uint8_t credits;  // 1..9, default 3
    uint8_t pad2[3];
    int32_t fullScreen;   // 0 windowed, 1 full screen
    uint8_t slotAttackA;  // joystick slot 0..10 of each action
    uint8_t slotAttackB;
    uint8_t slotPause;
    uint8_t slotConfirm;
    uint8_t slotScreenshot;
    uint8_t keyTable[11];  // DirectInput key code of each slot
};
static_assert(sizeof(SystemDataRec) == 36);
static_assert(offsetof(SystemDataRec, lives) == 0);
static_assert(offsetof(SystemDataRec, effectVolume) == 4);
static_assert(offsetof(SystemDataRec, musicVolume) == 8);
static_assert(offsetof(SystemDataRec, credits) == 12);
static_assert(offsetof(SystemDataRec, fullScreen) == 16);
static_assert(offsetof(SystemDataRec, slotAttackA) == 20);
static_assert(offsetof(SystemDataRec, slotAttackB) == 21);
static_assert(offsetof(SystemDataRec, slotPause) == 22);
static_assert(offsetof(SystemDataRec, slotConfirm) == 23);
static_assert(offsetof(SystemDataRec, slotScreenshot) == 24);
static_assert(offsetof(SystemDataRec, keyTable) == 25);

extern SystemDataRec SystemData;

constexpr int32_t kSystemDataCheck = 840529;  // 0x000CD351, bytes 51 D3 0C 00
constexpr const char* kSystemDataFile = "System.dat";
constexpr uint32_t kSystemDataFileSize = 40;

// 1 read from the file; 0 not a settings file (defaults used and written); -1 no file (defaults written).
int32_t ReadSystemData(SystemDataRec* data);
// 1 written, -1 the file could not be created.
int32_t WriteSystemData(const SystemDataRec* data);
// Fills the named fields with their defaults; padding and key table are left as they are.
void DefaultSystemData(SystemDataRec* data);

// The five file helpers, with exclusive use of every open file.
// Opens an existing file; null when missing or in use.
FileHandle OpenFileRead(const char* path);
// Creates or truncates; null on failure.
FileHandle OpenFileWrite(const char* path);
// Bytes read, 0 at the end of the file, -1 on failure.
int32_t ReadFileData(FileHandle file, void* buffer, uint32_t count);
// Bytes written, -1 on failure.
int32_t WriteFileData(FileHandle file, const void* buffer, uint32_t count);
// 1 closed, 0 failed (or a null handle).
int32_t CloseFile(FileHandle file);

// Whether the first `length` characters of a name taken from a content file stay inside the folder
// they are joined to: not absolute and no ".." component ('/' and '\' both separate).
bool StaysInFolder(const char* name, size_t length);
