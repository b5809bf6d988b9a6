// The settings record. "System.dat" is the 4-byte check value followed by the 36-byte
// record as it lies in memory (little-endian, offsets fixed in the header). Writes go to a temporary
// file beside it that replaces the old one only once it is complete and on the disk; a save that
// fails keeps the old file and says so on stderr.
#include "state/settings.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

static_assert(std::endian::native == std::endian::little, "System.dat is the record's memory image");

SystemDataRec SystemData;

namespace {
constexpr const char* kSystemDataTemp = "System.dat.tmp";
}

void DefaultSystemData(SystemDataRec* data) {
    data->lives = 2;
    data->effectVolume = 0;
    data->musicVolume = 0;
    data->credits = 3;
    data->fullScreen = 0;
    data->slotAttackA = 0;
    data->slotAttackB = 1;
    data->slotPause = 10;
    data->slotConfirm = 2;
    data->slotScreenshot = 5;
}

int32_t WriteSystemData(const SystemDataRec* data) {
    FileHandle file = OpenFileWrite(kSystemDataTemp);
    if (file == nullptr) {
        std::fprintf(stderr, "zelvane: %s could not be saved\n", kSystemDataFile);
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
    if (complete && PlatformRename(kSystemDataTemp, kSystemDataFile) == 1) return 1;
    PlatformRemove(kSystemDataTemp);
    // The player would otherwise find the old settings back at the next start without a word.
    std::fprintf(stderr, "zelvane: %s could not be saved%s\n", kSystemDataFile,
                 complete ? "" : " (disk full?)");
    return -1;
}

int32_t ReadSystemData(SystemDataRec* data) {
    FileHandle file = OpenFileRead(kSystemDataFile);
    if (file == nullptr) {
        DefaultSystemData(data);
        WriteSystemData(data);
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
        return 1;
    }
    CloseFile(file);
    DefaultSystemData(data);
    WriteSystemData(data);
    return 0;
}
