// Running totals of every game (played frames, pixel hash, state checkpoints), the ".sum" files
// written beside saved replays, and the --timedemo driver: it waits for the start-up loading scene,
// starts the playback as the replay selection does, and when the playback returns to the title prints
// the summary line and ends the program through the main loop's quit (exit code 1 when --verify
// finds a difference or the playback did not end at the title).
#include "app/timedemo.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/harness.h"
#include "base/random.h"
#include "content/byte_order.h"
#include "frontend/loading_scene.h"
#include "frontend/replay_scene.h"
#include "frontend/title.h"
#include "game/stage_map.h"
#include "gfx/display.h"
#include "gfx/window_info.h"
#include "objects/object_record.h"
#include "objects/task_list.h"
#include "platform/window.h"
#include "play/game_frame.h"
#include "play/game_init.h"
#include "state/game_status.h"
#include "state/replay.h"
#include "state/scene.h"
#include "state/settings.h"

namespace {

// The state hash with the given value in the credits field.
uint64_t GameStateHashWith(int32_t credits);

// A playback whose keys have run out may wait for a press that never comes (a stage-clear screen,
// the end stage's prompt); this long after the last recorded key it is given up.
constexpr int32_t kIdleFramesAfterLastKey = 30000;

enum class Phase { kWaiting, kPlaying, kDone };

SceneProc gSceneBefore = nullptr;
int32_t gFrameBefore = 0;
Phase gPhase = Phase::kWaiting;
std::chrono::steady_clock::time_point gStart;
ReplaySumRec gExpected;
bool gVerify = false;
int32_t gExpectedNext = 0;
bool gDiffered = false;
int32_t gFirstDifference = 0;
// Checkpoints that met their expected value; a verify that compared none has checked nothing.
int32_t gCompared = 0;
// The credits setting a checksum file was recorded under, once a checkpoint told it (0 unknown).
int32_t gRecordedCredits = 0;

// Gathers the state in blocks and chains the hash over them: one hash call per 4 KiB, not per field.
struct Hasher {
    uint64_t h = 0;
    uint8_t block[4096];
    size_t used = 0;
    void Flush() {
        h = SumHash(block, used, h);
        used = 0;
    }
    void Bytes(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        while (n > 0) {
            const size_t take = n < sizeof block - used ? n : sizeof block - used;
            std::memcpy(block + used, b, take);
            used += take;
            b += take;
            n -= take;
            if (used == sizeof block) Flush();
        }
    }
    void I32(int32_t v) {
        uint8_t b[4];
        PutLe32(b, static_cast<uint32_t>(v));
        Bytes(b, 4);
    }
    uint64_t Digest() {
        Flush();
        return h;
    }
};

void NoteDifference(int32_t frame) {
    if (gDiffered) return;
    gDiffered = true;
    gFirstDifference = frame;
}

int32_t ContinuesUsed() {
    return static_cast<int32_t>(SystemData.credits) - GameStatus.credits;
}

// The state hash with the credits field as a game under that credits setting hashed it before the
// hash left the setting out: checksum files written then still verify.
bool MatchesRecordedCredits(const SumCheckpoint& e) {
    const uint64_t pixels = GameSum.pixelHash;
    if (gRecordedCredits != 0)
        return (GameStateHashWith(gRecordedCredits - ContinuesUsed()) ^ pixels) == e.hash;
    for (int32_t credits = kCreditsMin; credits <= kCreditsMax; ++credits) {
        if ((GameStateHashWith(credits - ContinuesUsed()) ^ pixels) != e.hash) continue;
        gRecordedCredits = credits;
        return true;
    }
    return false;
}

void CompareCheckpoint(const SumCheckpoint& c) {
    if (gExpectedNext >= gExpected.checkpointCount) return NoteDifference(c.frame);
    const SumCheckpoint& e = gExpected.checkpoints[gExpectedNext];
    if (e.frame < c.frame) return NoteDifference(e.frame);
    if (e.frame > c.frame || (e.hash != c.hash && !MatchesRecordedCredits(e))) return NoteDifference(c.frame);
    ++gExpectedNext;
    ++gCompared;
}

void NotePlayedFrame() {
    ReplaySumRec& s = GameSum;
    ++s.frames;
    s.lastFrame = frameCounter;
    // The game's own picture: on the frame that opens a pause menu the frame buffer already holds the
    // menu, which a playback watched without pausing never shows; the snapshot holds the game.
    if (SnapshotImage.pixels && SnapshotImage.pitch * SnapshotImage.height >= kSnapshotBytes)
        s.pixelHash = SumHash(SnapshotImage.pixels, kSnapshotBytes, s.pixelHash);
    if (frameCounter % kSumInterval != 0 || s.checkpointCount >= kSumCheckpointMax) return;
    SumCheckpoint& c = s.checkpoints[s.checkpointCount++];
    c.frame = frameCounter;
    c.hash = GameStateHash() ^ s.pixelHash;
    if (gVerify && gPhase == Phase::kPlaying) CompareCheckpoint(c);
}

void ResetSum() {
    GameSum.frames = 0;
    GameSum.lastFrame = 0;
    GameSum.score = 0;
    GameSum.pixelHash = 0;
    GameSum.checkpointCount = 0;
}

void Quit(int32_t code) {
    gPhase = Phase::kDone;
    std::fflush(stdout);
    PostQuit(code);
}

void StartPlayback() {
    const std::string& path = HarnessOptions.timedemoFile;
    gVerify = HarnessOptions.verify;
    if (gVerify) {
        const std::string sum = path + ".sum";
        int32_t format = -1;
        const SumRead read = ReadReplaySumFile(sum.c_str(), &gExpected, &format);
        if (read == SumRead::kOtherFormat) {
            // Its hashes were made another way: comparing them would only report a false difference.
            std::printf("timedemo: %s is a checksum file of format %d; this version reads format %d\n",
                        sum.c_str(), format, kSumFormat);
            return Quit(1);
        }
        if (read != SumRead::kOk) {
            std::printf("timedemo: cannot read %s\n", sum.c_str());
            return Quit(1);
        }
    }
    if (!ReadReplayFile(WindowInfo.window, path.c_str(), ReplayRecords)) {
        std::printf("timedemo: cannot read %s as a whole replay\n", path.c_str());
        return Quit(1);
    }
    replayActive = 1;
    CurrentScene = GameStartStep;
    gPhase = Phase::kPlaying;
    gStart = std::chrono::steady_clock::now();
}

void FinishPlayback(bool atTitle) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - gStart).count();
    const double fps = seconds > 0 ? GameSum.frames / seconds : 0.0;
    GameSum.score = GameStatus.score;
    std::printf("timedemo: %u frames, %.3f s, %.1f fps, score %d, hash %016" PRIx64 "\n", GameSum.frames,
                seconds, fps, GameSum.score, GameSum.pixelHash);
    if (!atTitle) {
        std::printf("timedemo: the playback did not return to the title\n");
        return Quit(1);
    }
    if (!gVerify) return Quit(0);
    if (gExpectedNext < gExpected.checkpointCount) NoteDifference(gExpected.checkpoints[gExpectedNext].frame);
    if (GameSum.frames != gExpected.frames || GameSum.lastFrame != gExpected.lastFrame ||
        GameSum.pixelHash != gExpected.pixelHash) {
        NoteDifference(GameSum.lastFrame < gExpected.lastFrame ? GameSum.lastFrame + 1
                                                               : gExpected.lastFrame + 1);
    }
    if (GameSum.score != gExpected.score) NoteDifference(GameSum.lastFrame);
    if (gDiffered) {
        std::printf("timedemo: verify failed: first difference at frame %d\n", gFirstDifference);
        return Quit(1);
    }
    if (gCompared == 0) {
        std::printf("timedemo: verify failed: no checkpoint of %s.sum was compared\n",
                    HarnessOptions.timedemoFile.c_str());
        return Quit(1);
    }
    std::printf("timedemo: verify ok, %d checkpoints\n", gCompared);
    Quit(0);
}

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
            if (CurrentScene == LoadingScene)
                FinishPlayback(true);
            else if (CurrentScene == ShutdownScene || CurrentScene == nullptr || PlaybackStalled())
                FinishPlayback(false);
            break;
        case Phase::kDone:
            break;
    }
}

}  // namespace

uint64_t GameStateHash() {
    // The continues used, in the terms the hash has always had: the default setting counted down.
    return GameStateHashWith(kCreditsDefault - ContinuesUsed());
}

namespace {

uint64_t GameStateHashWith(int32_t credits) {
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
                      credits,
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
    if (!ObjectTasks.pool) return h.Digest();
    // Priorities and the moving parts of every object, in list order; never pointers.
    const TaskNode* tail = TaskTail(&ObjectTasks);
    const TaskNode* node = TaskHead(&ObjectTasks)->next;
    for (uint32_t n = 0; node && node != tail && n < kTaskPoolSize; node = node->next, ++n) {
        h.I32(static_cast<int32_t>(node->priority));
        const ObjRec* o = node->obj;
        if (!o || !o->active) continue;
        for (int32_t v : {o->x, o->y, o->life, o->routine, o->wait, o->speed, o->direction, o->rotation,
                          static_cast<int32_t>(o->phase), o->look.sprite})
            h.I32(v);
    }
    return h.Digest();
}

}  // namespace

void TimedemoBeforeScene() {
    gSceneBefore = CurrentScene;
    gFrameBefore = frameCounter;
}

void TimedemoAfterScene() {
    if (gSceneBefore == GameInit && CurrentScene == GameScene) {
        ResetSum();
    } else if (gSceneBefore == GameScene && frameCounter != gFrameBefore &&
               (GameStatus.paused == 0 || MenuPaused())) {
        NotePlayedFrame();
    }
    if (!HarnessOptions.timedemoFile.empty()) DriveTimedemo();
}
