// The replay record buffer, the recorder and player hooks of the input task, and the replay files.
// Files are written and read field by field, little-endian; a file is taken only when it is whole and
// its count fits the buffer.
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

namespace {

// Reads a whole replay from an open file and checks it: the check value, a lives byte the settings
// allow, every record the header announces (a file cut short would leave whatever the buffer held
// before), and frames that rise, as the recorder stamps them. Records go to `records` when given.
bool ReadCheckedReplay(FileHandle file, ReplayRecord* records, uint32_t* count, uint8_t* lives) {
    uint8_t header[kReplayHeaderSize];
    if (ReadFileData(file, header, sizeof header) != static_cast<int32_t>(sizeof header)) return false;
    if (GetLe32(header) != static_cast<uint32_t>(kReplayCheck)) return false;
    const uint32_t announced = GetLe32(header + 4);
    if (announced > kReplayRecordMax) return false;  // the recorder never writes more
    if (header[8] < kLivesMin || header[8] > kLivesMax) return false;
    uint8_t buffer[kReplayRecordSize];
    ReplayRecord record;
    int64_t lastFrame = -1;
    for (uint32_t i = 0; i < announced; ++i) {
        if (ReadFileData(file, buffer, sizeof buffer) != static_cast<int32_t>(sizeof buffer)) return false;
        DecodeRecord(buffer, &record);
        if (record.frame <= lastFrame) return false;
        lastFrame = record.frame;
        if (records) records[i] = record;
    }
    *count = announced;
    *lives = header[8];
    return true;
}

}  // namespace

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
        // Only files the player would play are listed; a broken one still holds its number.
        uint32_t count = 0;
        uint8_t lives = 0;
        const bool valid = line < kReplayListLines && ReadCheckedReplay(file, nullptr, &count, &lives);
        CloseFile(file);
        if (valid) {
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
    }
}

int32_t ReadReplayFile(WindowHandle, const char* path, ReplayRecord* records) {
    // Nothing of an earlier replay may play back, whatever this file turns out to be.
    std::memset(records, 0, sizeof(ReplayRecord) * kReplayRecordMax);
    replayPosition = replayLoaded = 0;
    FileHandle file = OpenFileRead(path);
    if (!file) return 0;
    uint32_t count = 0;
    uint8_t lives = 0;
    const bool whole = ReadCheckedReplay(file, records, &count, &lives);
    CloseFile(file);
    if (!whole) {
        std::memset(records, 0, sizeof(ReplayRecord) * kReplayRecordMax);
        return 0;
    }
    replayPosition = replayLoaded = count;
    replayLives = lives;
    return 1;
}
