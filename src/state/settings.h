// The settings record. SystemData is read once at start-up from "System.dat" (check value + 36
// bytes) and written back by the options scene; the file is replaced in one step, so an interrupted write
// never leaves a torn or empty settings file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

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

constexpr uint8_t kCreditsDefault = 3;

constexpr int32_t kSystemDataCheck = 840529;  // 0x000CD351, bytes 51 D3 0C 00
constexpr const char* kSystemDataFile = "System.dat";
// Where the settings are read and written: kSystemDataFile in the working folder unless the process
// shell, at start-up, names the user's configuration folder.
extern std::string SystemDataPath;
constexpr uint32_t kSystemDataFileSize = 40;

// The ranges of the fields; the options screens step inside them.
constexpr uint8_t kLivesMin = 1, kLivesMax = 5;
constexpr uint8_t kCreditsMin = 1, kCreditsMax = 9;
constexpr int32_t kVolumeMin = -9600, kVolumeMax = 0;
constexpr uint8_t kSlotMax = 10;

// 1 read from the file; 0 not a settings file (defaults used and written); -1 no file (defaults written),
// or one that cannot be opened now (in use, a folder: defaults in memory only, the file left alone).
// Values read outside their ranges are clamped into them (a slot beyond 10 takes its default), so no
// later step of a value can overflow.
int32_t ReadSystemData(SystemDataRec* data);
// Brings every named field into its range, as ReadSystemData does.
void ClampSystemData(SystemDataRec* data);
// 1 written; -1 when the file could not be created or written whole (the old file then stays).
int32_t WriteSystemData(const SystemDataRec* data);
// Fills the named fields with their defaults; padding and key table are left as they are.
void DefaultSystemData(SystemDataRec* data);
