// The replay record buffer, the recorder and player hooks of the input task, and the replay files.
// Files are written and read field by field, little-endian. Counts read from a file are clamped to the
// buffer before anything is copied.
#include "state/replay.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "content/byte_order.h"
#include "gfx/window_info.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "state/game_status.h"
#include "state/settings.h"

ReplayRecord ReplayRecords[kReplayRecordMax];
uint32_t replayPosition;
uint32_t replayLoaded;
int32_t replayActive;
uint8_t replayLives;
uint8_t TrialGame = 0;
char ReplayList[kReplayListLines][kReplayLineSize];
int32_t ReplayListNumbers[kReplayListLines];

namespace {

void EncodeRecord(const ReplayRecord& r, uint8_t* out) {
    PutLe32(out, static_cast<uint32_t>(r.frame));  // int32 frame
    std::memcpy(out + 4, r.keys, sizeof r.keys);   // 256 key bytes
}

void DecodeRecord(const uint8_t* in, ReplayRecord* r) {
    r->frame = static_cast<int32_t>(GetLe32(in));
    std::memcpy(r->keys, in + 4, sizeof r->keys);
}

}  // namespace

void FormatReplayPath(int32_t number, char* out, size_t size) {
    std::snprintf(out, size, "Replay/Replay%02d.rep", number);
}

void RecordReplay(const uint8_t* keys) {
    bool any = false;
    for (int i = 0; i < 256 && !any; ++i) any = keys[i] != 0;
    if (!any) return;
    if (replayPosition >= kReplayRecordMax) return;  // full: the game goes on unrecorded
    ReplayRecord& r = ReplayRecords[replayPosition];
    std::memcpy(r.keys, keys, sizeof r.keys);
    r.frame = frameCounter;
    ++replayPosition;
}

void PlayReplay(uint8_t* keys) {
    if (replayPosition < replayLoaded && replayPosition < kReplayRecordMax &&
        ReplayRecords[replayPosition].frame == frameCounter) {
        std::memcpy(keys, ReplayRecords[replayPosition].keys, 256);
        ++replayPosition;
        return;
    }
    std::memset(keys, 0, 256);
}

int32_t WriteReplayFile(WindowHandle, const char* path, const ReplayRecord* records) {
    // Written under a working name and published whole, so that a game killed mid-save never leaves
    // a torn replay to be listed; a working file left by such a kill is simply replaced.
    char part[80];
    std::snprintf(part, sizeof part, "%s.part", path);
    PlatformRemove(part);
    FileHandle file = PlatformOpenNew(part);
    if (!file) return 0;
    const uint32_t count = replayPosition < kReplayRecordMax ? replayPosition : kReplayRecordMax;
    uint8_t header[kReplayHeaderSize];
    PutLe32(header, static_cast<uint32_t>(kReplayCheck));  // Kaku
    PutLe32(header + 4, count);                            // record count
    header[8] = SystemData.lives;                          // lives setting
    bool ok = WriteFileData(file, header, sizeof header) == static_cast<int32_t>(sizeof header);
    uint8_t buffer[kReplayRecordSize];
    for (uint32_t i = 0; i < count && ok; ++i) {
        EncodeRecord(records[i], buffer);
        ok = WriteFileData(file, buffer, sizeof buffer) == static_cast<int32_t>(sizeof buffer);
    }
    ok = PlatformFlush(file) == 1 && ok;
    ok = CloseFile(file) == 1 && ok;
    if (!ok) {
        PlatformRemove(part);
        return 0;
    }
    // Fails without touching it when a file of that name appeared meanwhile.
    return PlatformLinkNew(part, path);
}

void FreeReplayPath(char* out, size_t size) {
    for (int32_t number = 0;; ++number) {
        FormatReplayPath(number, out, size);
        FileHandle file = OpenFileRead(out);
        if (file) {
            CloseFile(file);
            continue;
        }
        // A replay held open elsewhere cannot be opened but still holds its number.
        int64_t seconds = 0;
        if (PlatformFileWriteTime(out, &seconds) != 1) return;
    }
}

void SaveReplay(const ReplayRecord* records) {
    PlatformCreateFolder("Replay");
    char path[64];
    FreeReplayPath(path, sizeof path);
    if (!WriteReplayFile(WindowInfo.window, path, records))
        ShowMessageBox(WindowInfo.window, "The replay was not saved.", "", "");
}

int32_t ListReplays(int32_t firstNumber) {
    std::memset(ReplayList, 0, sizeof ReplayList);
    for (int32_t& n : ReplayListNumbers) n = -1;
    int line = 0;
    int32_t number = firstNumber < 0 ? 0 : firstNumber;
    char path[64];
    for (;; ++number) {
        FormatReplayPath(number, path, sizeof path);
        FileHandle file = OpenFileRead(path);
        if (!file) return number;
        uint8_t check[4];
        const bool valid =
            ReadFileData(file, check, 4) == 4 && GetLe32(check) == static_cast<uint32_t>(kReplayCheck);
        if (valid && line < kReplayListLines) {
            int64_t seconds = 0;
            PlatformFileWriteTime(path, &seconds);
            const time_t t = static_cast<time_t>(seconds);
            struct tm local {};
            localtime_r(&t, &local);
            std::snprintf(ReplayList[line], kReplayLineSize, "Replay%02d.rep %04d / %02d/%02d %02d:%02d",
                          number, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min);
            ReplayListNumbers[line] = number;
            ++line;
        }
        CloseFile(file);
    }
}

int32_t ReadReplayFile(WindowHandle, const char* path, ReplayRecord* records) {
    FileHandle file = OpenFileRead(path);
    if (!file) return 0;
    uint8_t header[kReplayHeaderSize];
    const int32_t got = ReadFileData(file, header, sizeof header);
    if (got != static_cast<int32_t>(sizeof header) ||
        GetLe32(header) != static_cast<uint32_t>(kReplayCheck)) {
        // Not a replay: play nothing back rather than whatever the bytes would say.
        replayPosition = replayLoaded = 0;
        CloseFile(file);
        return 0;
    }
    uint32_t count = GetLe32(header + 4);
    if (count > kReplayRecordMax) count = kReplayRecordMax;
    replayPosition = replayLoaded = count;
    replayLives = header[8];
    uint8_t buffer[kReplayRecordSize];
    for (uint32_t i = 0; i < count; ++i) {
        // A record cut short keeps the bytes the buffer held where the file ends.
        EncodeRecord(records[i], buffer);
        const int32_t n = ReadFileData(file, buffer, sizeof buffer);
        if (n <= 0) break;
        DecodeRecord(buffer, &records[i]);
        if (n < static_cast<int32_t>(sizeof buffer)) break;
    }
    CloseFile(file);
    return 1;
}
