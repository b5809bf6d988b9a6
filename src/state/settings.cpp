// The settings record. "System.dat" is the 4-byte check value followed by the 36-byte
// record as it lies in memory (little-endian, offsets fixed in the header). Writes go to a temporary
// file beside it that replaces the old one only once it is complete and on the disk; a save that
// fails keeps the old file and says so on stderr. What a file holds is clamped into the fields' ranges
// as it is read.
#include "state/settings.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/message_box.h"

static_assert(std::endian::native == std::endian::little, "System.dat is the record's memory image");

SystemDataRec SystemData;
std::string SystemDataPath = kSystemDataFile;

void DefaultSystemData(SystemDataRec* data) {
    data->lives = 2;
    data->effectVolume = 0;
    data->musicVolume = 0;
    data->credits = kCreditsDefault;
    data->fullScreen = 0;
    data->slotAttackA = 0;
    data->slotAttackB = 1;
    data->slotPause = 10;
    data->slotConfirm = 2;
    data->slotScreenshot = 5;
}

void ClampSystemData(SystemDataRec* data) {
    data->lives = std::clamp(data->lives, kLivesMin, kLivesMax);
    data->credits = std::clamp(data->credits, kCreditsMin, kCreditsMax);
    data->effectVolume = std::clamp(data->effectVolume, kVolumeMin, kVolumeMax);
    data->musicVolume = std::clamp(data->musicVolume, kVolumeMin, kVolumeMax);
    data->fullScreen = data->fullScreen != 0 ? 1 : 0;
    SystemDataRec defaults{};
    DefaultSystemData(&defaults);
    uint8_t SystemDataRec::*const slots[] = {&SystemDataRec::slotAttackA, &SystemDataRec::slotAttackB,
                                             &SystemDataRec::slotPause, &SystemDataRec::slotConfirm,
                                             &SystemDataRec::slotScreenshot};
    for (uint8_t SystemDataRec::*slot : slots)
        if (data->*slot > kSlotMax) data->*slot = defaults.*slot;
}

int32_t WriteSystemData(const SystemDataRec* data) {
    const std::string temp = SystemDataPath + ".tmp";
    FileHandle file = OpenFileWrite(temp.c_str());
    if (file == nullptr) {
        std::fprintf(stderr, "zelvane: %s could not be saved\n", ValidUtf8(SystemDataPath).c_str());
        return -1;
    }
    uint8_t image[kSystemDataFileSize];
    const int32_t check = kSystemDataCheck;
    std::memcpy(image, &check, 4);
    std::memcpy(image + 4, data, sizeof(SystemDataRec));
    bool complete = WriteFileData(file, image, sizeof(image)) == static_cast<int32_t>(sizeof(image));
    complete = PlatformFlush(file) == 1 && complete;
    complete = CloseFile(file) == 1 && complete;
    // A short or failed write leaves the old file as it was, and is no "written".
    if (complete && PlatformRename(temp.c_str(), SystemDataPath.c_str()) == 1) return 1;
    PlatformRemove(temp.c_str());
    // The player would otherwise find the old settings back at the next start without a word.
    std::fprintf(stderr, "zelvane: %s could not be saved%s\n", ValidUtf8(SystemDataPath).c_str(),
                 complete ? "" : " (disk full?)");
    return -1;
}

int32_t ReadSystemData(SystemDataRec* data) {
    FileHandle file = OpenFileRead(SystemDataPath.c_str());
    if (file == nullptr) {
        DefaultSystemData(data);
        // A file held by another player of the same folder for the moment of its read is no missing
        // file: writing the defaults would replace that player's settings.
        int64_t seconds = 0;
        if (PlatformFileWriteTime(kSystemDataFile, &seconds) != 1) WriteSystemData(data);
        return -1;
    }
    uint8_t check[4] = {0, 0, 0, 0};
    int32_t got = ReadFileData(file, check, 4);
    const int32_t expected = kSystemDataCheck;
    if (got == 4 && std::memcmp(check, &expected, 4) == 0) {
        uint8_t body[sizeof(SystemDataRec)];
        int32_t n = ReadFileData(file, body, sizeof(body));
        // A short file fills only what it holds; the rest of the record keeps its values.
        if (n > 0) std::memcpy(data, body, static_cast<size_t>(n));
        CloseFile(file);
        ClampSystemData(data);
        return 1;
    }
    CloseFile(file);
    DefaultSystemData(data);
    WriteSystemData(data);
    return 0;
}
