// Replay recording and replay files. Every game records the key state of each frame in which a key
// is down, stamped with the game frame; because stage 1 always starts from the same random seed,
// feeding the same states back on the same frames replays the game. Files are
// "Replay/Replay%02d.rep": check value, record count, lives setting, then the records.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/window.h"

constexpr uint32_t kReplayRecordMax = 30000;
constexpr int kReplayListLines = 10;
constexpr int kReplayLineSize = 256;
constexpr int32_t kReplayCheck = 0x00120000;  // bytes 00 00 12 00
constexpr uint32_t kReplayHeaderSize = 9;
constexpr uint32_t kReplayRecordSize = 260;

struct ReplayRecord {
    int32_t frame;  // frameCounter of the frame the state was taken in
    uint8_t keys[256];
};
static_assert(sizeof(ReplayRecord) == kReplayRecordSize);
static_assert(offsetof(ReplayRecord, keys) == 4);

extern ReplayRecord ReplayRecords[kReplayRecordMax];
// Recording: records written so far. Playback: index of the next record to use.
extern uint32_t replayPosition;
// Records the last load put into the buffer; playback never reads at or beyond it.
extern uint32_t replayLoaded;
extern int32_t replayActive;  // 1 while a chosen replay plays back
extern uint8_t replayLives;   // lives byte of the last replay loaded
// 1 while a game started past stage 1 (the harness's --stage) runs: a replay always starts at stage 1,
// so such a game is never offered for saving. Cleared when the game returns to the title.
extern uint8_t TrialGame;
extern char ReplayList[kReplayListLines][kReplayLineSize];
// The file number that each line of ReplayList shows, -1 for an empty line. Files that are not whole
// replays are left out of the list, so line i is not always file (first number + i): the selection opens
// the number held here.
extern int32_t ReplayListNumbers[kReplayListLines];

// Called by the input task every game frame while no replay plays back. Frames without a key down are
// not stored; once the buffer is full recording stops and the game goes on.
void RecordReplay(const uint8_t* keys);
// Called by the input task every game frame during playback; fills keys (all 0 without a record).
void PlayReplay(uint8_t* keys);
// Called by the save-replay question: writes the recording under the first free number. A file that
// cannot be created gets a box saying the replay was not saved (the system's own was empty), owned
// by the game window.
void SaveReplay(const ReplayRecord* records);
// Creates a new file (never replacing one) with replayPosition records. 1 written, 0 otherwise.
int32_t WriteReplayFile(WindowHandle window, const char* path, const ReplayRecord* records);
// Fills ReplayList with the first ten whole replays (as ReadReplayFile judges them) from firstNumber
// on; returns the first number from firstNumber that cannot be opened.
int32_t ListReplays(int32_t firstNumber);
// Loads a file into records (a buffer of kReplayRecordMax), cleared first. 1 when the file is a whole
// replay: the check value, a lives byte in the settings' range, every record the header counts
// (at most kReplayRecordMax) with frames that rise. 0 otherwise, and then nothing plays back.
int32_t ReadReplayFile(WindowHandle window, const char* path, ReplayRecord* records);
// "Replay/Replay%02d.rep" for a number.
void FormatReplayPath(int32_t number, char* out, size_t size);
// The path of the first number that no file holds: where SaveReplay writes.
void FreeReplayPath(char* out, size_t size);
