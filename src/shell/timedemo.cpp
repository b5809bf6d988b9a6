// Running totals of every game (played frames, pixel hash, state checkpoints), the ".sum" files
// written beside saved replays, and the --timedemo driver: it waits for the start-up loading scene,
// starts the playback as the replay selection does, and when the playback returns to the title prints
// the summary line and ends the program through the main loop's quit (exit code 1 when --verify
// finds a difference or the playback did not end at the title).
#include "shell/timedemo.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "content/byte_order.h"
#include "frontend/replay_scene.h"
#include "frontend/title.h"
#include "game/object_record.h"
#include "game/stage_map.h"
#include "game/task_list.h"
#include "gfx/display.h"
#include "gfx/loading_scene.h"
#include "platform/files.h"
#include "platform/window.h"
#include "shell/app.h"
#include "shell/game_frame.h"
#include "shell/game_init.h"
#include "shell/game_status.h"
#include "shell/harness.h"
#include "shell/random.h"
#include "shell/replay.h"
#include "shell/settings.h"

// Keeps a running digest of the game by bracketing scene calls: TimedemoBeforeScene notes the
// scene and frame counter, and TimedemoAfterScene compares them to see whether a game began or a
// frame was played. Each played frame is folded into GameSum, with a checkpoint of picture and
// game state at fixed intervals. Under verification a checkpoint is compared with gExpected as
// soon as it is made, and FinishPlayback compares the totals. The text form goes through
// FormatReplaySum and ParseReplaySum, which must agree byte for byte in layout.
ReplaySumRec GameSum;

namespace {

// The longest "state" line takes 35 bytes (6 + 11 + 1 + 16 + 1) and the header stays below 256, so
// a full set of checkpoints fits.
constexpr size_t kSumTextMax = 256 + static_cast<size_t>(kSumCheckpointMax) * 48;
// A playback whose keys have run out may wait for a press that never comes (a stage-clear screen,
// the end stage's prompt); this long after the last recorded key it is given up.
constexpr int32_t kIdleFramesAfterLastKey = 30000;

// Moves forward only; a start that fails goes from kWaiting straight to kDone.
enum class Phase { kWaiting, kPlaying, kDone };

SceneProc gSceneBefore = nullptr;
int32_t gFrameBefore = 0;
Phase gPhase = Phase::kWaiting;
std::chrono::steady_clock::time_point gStart;
ReplaySumRec gExpected;
bool gVerify = false;
// Index of the first expected checkpoint not matched yet. It advances only on a match, so what
// remains at the end shows a playback that stopped early.
int32_t gExpectedNext = 0;
int32_t gFirstDifference = -1;
// Shared by reading and writing sums; its content is needed only until the parse or the write is
// done.
char gSumText[kSumTextMax];

struct Hasher {
    uint64_t h = kFnvOffset;
    void Bytes(const void* p, size_t n) { h = Fnv1a(p, n, h); }
    // Integers are laid out by PutLe32 before hashing instead of being hashed from memory as they
    // stand.
    void I32(int32_t v) {
        uint8_t b[4];
        PutLe32(b, static_cast<uint32_t>(v));
        Bytes(b, 4);
    }
};

// The first call wins; later differences are usually consequences of it.
void NoteDifference(int32_t frame) {
    if (gFirstDifference < 0) gFirstDifference = frame;
}

// Reports the earlier frame of the two when they do not line up: expected 10 against made 20 gives
// 10, because the expected one never came, and expected 20 against made 10 also gives 10. A
// checkpoint beyond the expected list counts as a difference too.
void CompareCheckpoint(const SumCheckpoint& c) {
    if (gExpectedNext >= gExpected.checkpointCount) return NoteDifference(c.frame);
    const SumCheckpoint& e = gExpected.checkpoints[gExpectedNext];
    if (e.frame < c.frame) return NoteDifference(e.frame);
    if (e.frame > c.frame || e.hash != c.hash) return NoteDifference(c.frame);
    ++gExpectedNext;
}

void NotePlayedFrame() {
    ReplaySumRec& s = GameSum;
    ++s.frames;
    s.lastFrame = frameCounter;
    // The game's own picture: on the frame that opens a pause menu the frame buffer already holds the
    // menu, which a playback watched without pausing never shows; the snapshot holds the game.
    if (SnapshotImage.pixels && SnapshotImage.pitch * SnapshotImage.height >= kSnapshotBytes)
        s.pixelHash = Fnv1a(SnapshotImage.pixels, kSnapshotBytes, s.pixelHash);
    // Once the array is full, frames still count toward the totals but add no checkpoint.
    if (frameCounter % kSumInterval != 0 || s.checkpointCount >= kSumCheckpointMax) return;
    SumCheckpoint& c = s.checkpoints[s.checkpointCount++];
    c.frame = frameCounter;
    // The state hash covers this moment only, while pixelHash covers every picture so far, so a
    // wrong picture in an earlier frame also shows up here.
    c.hash = GameStateHash() ^ s.pixelHash;
    if (gVerify && gPhase == Phase::kPlaying) CompareCheckpoint(c);
}

void ResetSum() {
    GameSum.frames = 0;
    GameSum.lastFrame = 0;
    GameSum.score = 0;
    // The pixel hash is a chain, so it has to start from the FNV offset, not from zero.
    GameSum.pixelHash = kFnvOffset;
    GameSum.checkpointCount = 0;
}

bool ReadSumFile(const char* path, ReplaySumRec* out) {
    FileHandle file = OpenFileRead(path);
    if (!file) return false;
    size_t used = 0;
    for (;;) {
        // One byte is kept back from each read, and a file of kSumTextMax - 1 bytes or more is
        // refused instead of being parsed cut short.
        if (used + 1 >= sizeof gSumText) {
            CloseFile(file);
            return false;
        }
        const int32_t n =
            ReadFileData(file, gSumText + used, static_cast<uint32_t>(sizeof gSumText - 1 - used));
        if (n < 0) {
            CloseFile(file);
            return false;
        }
        // A read may deliver less than asked; only a result of 0 ends the file.
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    CloseFile(file);
    return ParseReplaySum(gSumText, used, out) == 1;
}

void Quit(int32_t code) {
    // With kDone set, DriveTimedemo does nothing in any scene call that still follows, so the
    // summary is not printed twice.
    gPhase = Phase::kDone;
    std::fflush(stdout);
    PostQuit(code);
}

void StartPlayback() {
    const std::string& path = HarnessOptions.timedemoFile;
    gVerify = HarnessOptions.verify;
    // The sum is read before the replay, so a missing or malformed one ends the run before any
    // playback starts.
    if (gVerify) {
        const std::string sum = path + ".sum";
        if (!ReadSumFile(sum.c_str(), &gExpected)) {
            std::printf("timedemo: cannot read %s\n", sum.c_str());
            return Quit(1);
        }
    }
    if (!ReadReplayFile(WindowInfo.window, path.c_str(), ReplayRecords)) {
        std::printf("timedemo: cannot read %s\n", path.c_str());
        return Quit(1);
    }
    replayActive = 1;
    CurrentScene = GameStartStep;
    gPhase = Phase::kPlaying;
    // The clock starts after the files are read, so their loading does not lower the frame rate;
    // the game's own start-up is included.
    gStart = std::chrono::steady_clock::now();
}

void FinishPlayback(bool atTitle) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - gStart).count();
    const double fps = seconds > 0 ? GameSum.frames / seconds : 0.0;
    // The score is not followed frame by frame, so it is taken here, before it is printed and
    // compared.
    GameSum.score = GameStatus.score;
    std::printf("timedemo: %u frames, %.3f s, %.1f fps, score %d, hash %016" PRIx64 "\n", GameSum.frames,
                seconds, fps, GameSum.score, GameSum.pixelHash);
    if (!atTitle) {
        std::printf("timedemo: the playback did not return to the title\n");
        return Quit(1);
    }
    if (!gVerify) return Quit(0);
    // Every checkpoint made has matched, but some expected ones were never reached; the first of
    // them is reported.
    if (gFirstDifference < 0 && gExpectedNext < gExpected.checkpointCount)
        NoteDifference(gExpected.checkpoints[gExpectedNext].frame);
    if (gFirstDifference < 0 &&
        (GameSum.frames != gExpected.frames || GameSum.lastFrame != gExpected.lastFrame ||
         GameSum.pixelHash != gExpected.pixelHash)) {
        // The totals catch what happened after the last checkpoint. The frame given is one past
        // the shorter run, 501 for runs ending at 500 and 510, and is not necessarily where the
        // pictures parted.
        NoteDifference(GameSum.lastFrame < gExpected.lastFrame ? GameSum.lastFrame + 1
                                                               : gExpected.lastFrame + 1);
    }
    if (gFirstDifference < 0 && GameSum.score != gExpected.score) NoteDifference(GameSum.lastFrame);
    if (gFirstDifference >= 0) {
        std::printf("timedemo: verify failed: first difference at frame %d\n", gFirstDifference);
        return Quit(1);
    }
    std::printf("timedemo: verify ok, %d checkpoints\n", gExpected.checkpointCount);
    Quit(0);
}

// True once all loaded keys are used and the idle limit has passed: with the last key at frame
// 5000, from frame 35001 on. Without any record the count starts at frame 0. The 64-bit difference
// cannot overflow, whatever frame number a record holds.
bool PlaybackStalled() {
    const uint32_t loaded = replayLoaded < kReplayRecordMax ? replayLoaded : kReplayRecordMax;
    if (replayPosition < loaded) return false;
    const int32_t lastKey = loaded > 0 ? ReplayRecords[loaded - 1].frame : 0;
    return static_cast<int64_t>(frameCounter) - lastKey > kIdleFramesAfterLastKey;
}

void DriveTimedemo() {
    switch (gPhase) {
        case Phase::kWaiting:
            // The start-up loading scene has run once it hands over to the logo.
            if (CurrentScene == LogoScene || CurrentScene == ReplayScene)
                StartPlayback();
            else if (CurrentScene == ShutdownScene || CurrentScene == nullptr) {
                std::printf("timedemo: the program stopped before the playback started\n");
                Quit(1);
            }
            break;
        case Phase::kPlaying:
            // The loading scene becoming current is taken as the return to the title. Shutdown, a
            // missing scene or a stall ends the run as a failure.
            if (CurrentScene == LoadingScene)
                FinishPlayback(true);
            else if (CurrentScene == ShutdownScene || CurrentScene == nullptr || PlaybackStalled())
                FinishPlayback(false);
            break;
        case Phase::kDone:
            break;
    }
}

// Strict reader helpers over a bounded text.
struct Cursor {
    // Every helper checks p against end before reading, so the text needs no terminator. Decimal
    // and Hex may have moved p when they fail; the parser therefore gives up at the first failure
    // and never retries.
    const char* p;
    const char* end;
    bool Word(const char* w) {
        const size_t n = std::strlen(w);
        if (static_cast<size_t>(end - p) < n || std::memcmp(p, w, n) != 0) return false;
        p += n;
        return true;
    }
    bool Space() { return p < end && *p == ' ' ? (++p, true) : false; }
    bool Newline() { return p < end && *p == '\n' ? (++p, true) : false; }
    // Takes at most 12 digits, so v cannot overflow before the range test; a 13th digit is
    // refused. 4294967296 passes the digit limit but fails a range ending at 0xFFFFFFFF.
    bool Decimal(int64_t lo, int64_t hi, int64_t* out) {
        bool negative = p < end && *p == '-';
        if (negative) ++p;
        int64_t v = 0;
        int digits = 0;
        while (p < end && *p >= '0' && *p <= '9' && digits < 12) {
            v = v * 10 + (*p++ - '0');
            ++digits;
        }
        if (digits == 0 || (p < end && *p >= '0' && *p <= '9')) return false;
        if (negative) v = -v;
        if (v < lo || v > hi) return false;
        *out = v;
        return true;
    }
    // Exactly 16 lower-case digits, as "%016" PRIx64 prints them; a 17th makes the caller's next
    // Space or Newline fail.
    bool Hex(uint64_t* out) {
        uint64_t v = 0;
        for (int i = 0; i < 16; ++i) {
            if (p >= end) return false;
            const char c = *p++;
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) return false;
            v = v << 4 | static_cast<uint64_t>(d);
        }
        *out = v;
        return true;
    }
    bool Field(const char* name, int64_t lo, int64_t hi, int64_t* out) {
        return Word(name) && Space() && Decimal(lo, hi, out) && Newline();
    }
};

}  // namespace

// Passing an earlier result as `hash` continues it: hashing two blocks in turn equals hashing them
// joined. The product wraps modulo 2^64, and size 0 returns `hash` unchanged.
uint64_t Fnv1a(const void* data, size_t size, uint64_t hash) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= kFnvPrime;
    }
    return hash;
}

// The choice, order and width of the hashed values are part of the result. Changing any of them
// makes the checkpoints in existing ".sum" files fail verification.
uint64_t GameStateHash() {
    Hasher h;
    const GameStatusRec& g = GameStatus;
    const StageProgressRec& sp = g.StageProgress;
    // A pause menu is no part of the game: its pause and its play state (which outlives it) are left out.
    const bool screen = g.paused != 0 && !MenuPaused();
    const int32_t paused = screen ? g.paused : 0;
    const int32_t playState = screen ? g.playState : 0;
    for (int32_t v : {static_cast<int32_t>(stageNumber),
                      static_cast<int32_t>(stageLoad),
                      frameCounter,
                      static_cast<int32_t>(RandomState),
                      mapIndex,
                      static_cast<int32_t>(g.lives),
                      static_cast<int32_t>(g.credits),
                      paused,
                      playState,
                      g.score,
                      static_cast<int32_t>(g.gauge),
                      static_cast<int32_t>(g.endCount),
                      static_cast<int32_t>(g.endTotal),
                      static_cast<int32_t>(g.invulnerableTimer),
                      sp.cameraX,
                      sp.scrollPos,
                      sp.scrollSpeed,
                      sp.bgStep,
                      sp.loopLeft,
                      sp.targetSpeed,
                      sp.speedDelay,
                      sp.shadowScale,
                      static_cast<int32_t>(sp.nextStage),
                      static_cast<int32_t>(sp.hideBackground)})
        h.I32(v);
    h.Bytes(sp.flags, sizeof sp.flags);
    if (!ObjectTasks.pool) return h.h;
    // Priorities and the moving parts of every object, in list order; never pointers.
    const TaskNode* tail = TaskTail(&ObjectTasks);
    const TaskNode* node = TaskHead(&ObjectTasks)->next;
    // The count limit ends the walk even if the links never reach the tail.
    for (uint32_t n = 0; node && node != tail && n < kTaskPoolSize; node = node->next, ++n) {
        // Hashed before the object test, so nodes with no object or an inactive one still count.
        h.I32(static_cast<int32_t>(node->priority));
        const ObjRec* o = node->obj;
        if (!o || !o->active) continue;
        for (int32_t v : {o->x, o->y, o->life, o->routine, o->wait, o->speed, o->direction, o->rotation,
                          static_cast<int32_t>(o->phase), o->look.sprite})
            h.I32(v);
    }
    return h.h;
}

void TimedemoBeforeScene() {
    gSceneBefore = CurrentScene;
    gFrameBefore = frameCounter;
}

void TimedemoAfterScene() {
    // GameInit handing over to the game scene marks a new game, so totals never run across two
    // games.
    if (gSceneBefore == GameInit && CurrentScene == GameScene) {
        ResetSum();
    } else if (gSceneBefore == GameScene && frameCounter != gFrameBefore &&
               (GameStatus.paused == 0 || MenuPaused())) {
        NotePlayedFrame();
    }
    // Runs after the totals are updated, so the last played frame is already counted when the
    // playback is finished.
    if (!HarnessOptions.timedemoFile.empty()) DriveTimedemo();
}

size_t FormatReplaySum(const ReplaySumRec& sum, char* out, size_t size) {
    if (size == 0) return 0;
    size_t used = 0;
    auto put = [&](int n) {
        if (n > 0) used += static_cast<size_t>(n);
        // snprintf returns the length it wanted, not what it wrote. With size 100 and used 90, a
        // 35-byte line gives 125, which is cut back to 99, the place of the terminator.
        if (used >= size) used = size - 1;
    };
    put(std::snprintf(out, size,
                      "zelvane-sum 1\nframes %u\nlast %d\nscore %d\nhash %016" PRIx64 "\ncheckpoints %d\n",
                      sum.frames, sum.lastFrame, sum.score, sum.pixelHash, sum.checkpointCount));
    const int32_t count = sum.checkpointCount < 0                   ? 0
                          : sum.checkpointCount > kSumCheckpointMax ? kSumCheckpointMax
                                                                    : sum.checkpointCount;
    for (int32_t i = 0; i < count && used + 1 < size; ++i) {
        put(std::snprintf(out + used, size - used, "state %d %016" PRIx64 "\n", sum.checkpoints[i].frame,
                          sum.checkpoints[i].hash));
    }
    out[used] = '\0';
    return used;
}

// Returns 1 only when the whole text matches the written form. `out` is untouched if the header
// fails, but partly filled if a later "state" line does, so it must not be used after a 0.
int32_t ParseReplaySum(const char* text, size_t size, ReplaySumRec* out) {
    Cursor c{text, text + size};
    int64_t frames = 0, last = 0, score = 0, count = 0;
    if (!c.Word("zelvane-sum 1") || !c.Newline()) return 0;
    if (!c.Field("frames", 0, 0xFFFFFFFFLL, &frames) || !c.Field("last", INT32_MIN, INT32_MAX, &last) ||
        !c.Field("score", INT32_MIN, INT32_MAX, &score))
        return 0;
    uint64_t hash = 0;
    if (!c.Word("hash") || !c.Space() || !c.Hex(&hash) || !c.Newline()) return 0;
    // The upper limit keeps the loop below inside out->checkpoints.
    if (!c.Field("checkpoints", 0, kSumCheckpointMax, &count)) return 0;
    out->frames = static_cast<uint32_t>(frames);
    out->lastFrame = static_cast<int32_t>(last);
    out->score = static_cast<int32_t>(score);
    out->pixelHash = hash;
    out->checkpointCount = static_cast<int32_t>(count);
    for (int64_t i = 0; i < count; ++i) {
        int64_t frame = 0;
        uint64_t h = 0;
        if (!c.Word("state") || !c.Space() || !c.Decimal(INT32_MIN, INT32_MAX, &frame) || !c.Space() ||
            !c.Hex(&h) || !c.Newline())
            return 0;
        out->checkpoints[i].frame = static_cast<int32_t>(frame);
        out->checkpoints[i].hash = h;
    }
    // Anything left after the last checkpoint line refuses the text.
    return c.p == c.end ? 1 : 0;
}

void SaveReplayWithSum() {
    // The number SaveReplay is about to take.
    char path[64];
    // Must come before SaveReplay: once the replay exists, its number is no longer free.
    FreeReplayPath(path, sizeof path);
    SaveReplay(ReplayRecords);
    // Opening the file shows whether the replay was really saved; if not, no sum is written.
    FileHandle saved = OpenFileRead(path);
    if (!saved) return;
    CloseFile(saved);
    char sumPath[80];
    std::snprintf(sumPath, sizeof sumPath, "%s.sum", path);
    FileHandle file = OpenFileWrite(sumPath);
    if (!file) return;
    GameSum.score = GameStatus.score;
    const size_t n = FormatReplaySum(GameSum, gSumText, sizeof gSumText);
    WriteFileData(file, gSumText, static_cast<uint32_t>(n));
    CloseFile(file);
}
