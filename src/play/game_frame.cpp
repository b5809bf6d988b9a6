// The game scene frame by frame: stage set-up when due, one run of the object
// list, the HUD, the pause check with the snapshot of the finished picture, and
// while paused the interstitial screen of the play state with the dispatch of
// its result. A replay's watcher sets the pace: up to four frames a scene call,
// or one every other call.
#include "play/game_frame.h"

#include <cstdio>
#include <cstring>

#include "base/pixels.h"
#include "base/random.h"
#include "content/interface_parts.h"
#include "devices/sound/sound.h"
#include "game/collision.h"
#include "game/hitboxes.h"
#include "game/stage_map.h"
#include "game/trace.h"
#include "gfx/display.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "objects/hit_list.h"
#include "objects/task_list.h"
#include "play/game_init.h"
#include "play/game_screens.h"
#include "state/game_status.h"
#include "state/input_state.h"
#include "state/replay.h"
#include "state/scene.h"
#include "state/settings.h"

ImageRec SnapshotImage;
uint32_t lastGameFrame;
int16_t blinkLevel = 100;
int8_t blinkStep = -3;
bool DrawHitBoxesEachFrame = false;
bool PauseOnFocusLoss = false;
bool ReplayPaceKeys = true;

namespace {
// A focus loss waiting for the next game frame's pause check.
bool gFocusPauseDue = false;
// Half pace: every other scene call runs no game frame.
bool gSlowTurn = false;

void SetUpDueStage(WindowHandle window) {
    switch (stageNumber) {
        case 1:
            GameStatus.score = 0;
            SetupStage1(window);
            SeedRandom(0);
            ResetReplayPosition();
            break;
        case 2:
            SetupStage2(window);
            break;
        case 3:
            SetupStage3(window);
            break;
        case 4:
        case 5:
        case 6:
            break;
        default:
            SetupEndStage(window);
            break;
    }
    bgOffset = 0;
    stageLoad = kStageRunning;
    GameStatus.paused = 0;
}

void DrawScore() {
    DrawDesc ds = TextDrawDesc("", FieldRect.right - 80, 0, ScreenRect);
    std::snprintf(ds.text, sizeof ds.text, "%09d", GameStatus.score);
    ds.blend = 2;
    DrawString(ds, kDigitBase, kLetterBase, 1);
}

void DrawLives() {
    const int32_t w = PartAt(kPartLifeIcon).width;
    for (int i = 0; i < GameStatus.lives; ++i) {
        DrawImage(PartDrawDesc(kPartLifeIcon, FieldRect.left + i * w, 0, FieldRect, kTransparentIndex));
    }
}

// Copies the whole picture when both images hold one.
void CopyPicture(ImageRec* to, const ImageRec& from) {
    if (!to->pixels || !from.pixels) return;
    if (to->pitch * to->height < kSnapshotBytes) return;
    if (from.pitch * from.height < kSnapshotBytes) return;
    std::memcpy(to->pixels, from.pixels, kSnapshotBytes);
}

void RunInterstitial() {
    ScreenResult result = kScreenRunning;
    switch (GameStatus.playState) {
        case kPlayPauseMenu:
            result = PauseMenu();
            if (result == kScreenResume) GameStatus.paused = 0;
            if (result == kScreenToTitle) ReturnToTitle();
            if (result == kScreenQuit) CurrentScene = ShutdownScene;
            break;
        case kPlayContinue:
            result = ContinueScreen();
            if (result == kScreenResume) GameStatus.paused = 0;
            if (result == kScreenToTitle) ReturnToTitle();
            if (result == kScreenQuit) {
                if (TrialGame)
                    ReturnToTitle();
                else
                    GameStatus.playState = kPlaySaveReplay;
            }
            break;
        case kPlayStageClear:
            if (StageClearScreen() == kScreenResume) {
                stageNumber = static_cast<uint8_t>(GameStatus.StageProgress.nextStage);
                stageLoad = kStageLoadDue;
            }
            break;
        case kPlayReplayPause:
            result = ReplayPauseMenu();
            if (result == kScreenResume) GameStatus.paused = 0;
            if (result == kScreenToTitle) ReturnToTitle();
            if (result == kScreenQuit) CurrentScene = ShutdownScene;
            break;
        case kPlaySaveReplay:
            if (SaveReplayQuestion() == kScreenResume) ReturnToTitle();
            break;
        default:
            break;
    }
}

}  // namespace

void KeepSnapshot() {
    CopyPicture(&SnapshotImage, FrameImage);
}

void RestoreSnapshot() {
    CopyPicture(&FrameImage, SnapshotImage);
}

void GameFocusLost() {
    if (!PauseOnFocusLoss || CurrentScene != GameScene || GameStatus.paused != 0) return;
    gFocusPauseDue = true;
}

void ReturnToTitle() {
    gFocusPauseDue = false;
    CurrentScene = FrontEndScene;
    stageLoad = kStageLoadDue;
    stageNumber = 1;
    TrialGame = 0;
    StopAllSounds();
}

void ResetReplayPosition() {
    frameCounter = 0;
    replayPosition = 0;
}

namespace {

constexpr int32_t kFastFramesPerCall = 4;

// The watcher's hold on a pace key, as the input task last read it; never during a pause, whose
// menu keeps its own pace.
bool PaceKeyHeld(uint8_t key) {
    return ReplayPaceKeys && replayActive && GameStatus.paused == 0 && stageLoad == kStageRunning &&
           (ViewerKeyState[key] & 0x80) != 0;
}

// One game frame. False when the call is over without a picture to present.
bool RunGameFrame(WindowHandle window) {
    DrawImage(PartDrawDesc(kPartTitlePicture, 0, 0, ScreenRect, -1));

    switch (stageLoad) {
        case kStageLoadDue:
            SetUpDueStage(window);
            break;
        case kStageRunning:
            break;
        case kStageLeave:
            ReturnToTitle();
            TitleProgress = 0;  // the logo plays again
            return false;
        default:
            return false;
    }

    StartHitFrame(&HitEntries);
    if (ObjectTasks.pool) RunTasks(TaskHead(&ObjectTasks));
    TraceGameFrame();
    if (DrawHitBoxesEachFrame) DrawHitBoxes();

    // A pause menu neither counts a frame nor fills the gauge: a replay, which never sees the
    // menu, must meet the same numbers.
    if (!MenuPaused()) {
        ++frameCounter;
        GameStatus.gauge = static_cast<int16_t>(GameStatus.gauge + 50);
    }
    DrawHudGauge(&GameStatus);
    const int16_t next = GameStatus.StageProgress.nextStage;
    if (next != 0 && next != kNextStageEndGame) {
        GameStatus.paused = 1;
        GameStatus.playState = kPlayStageClear;
    }
    if (GameStatus.gauge >= kGaugeMax) GameStatus.gauge = kGaugeMax;

    if (!GameStatus.paused) DrawScore();
    DrawLives();

    if (stageNumber > 6) {
        DrawEndStagePrompt(blinkLevel);
        StepBlink(&blinkLevel, &blinkStep);
        // A new press: the one that confirmed the last stage-clear screen is still down when this
        // stage starts and would end the game unseen. A press in a pause menu is the menu's.
        if (!MenuPaused() && KeyTrigger(KeyState, GameActionKey(SystemData.slotConfirm), -1))
            stageLoad = kStageLeave;
    }

    // Taken whether or not it can act: a screen that opened this frame (stage clear) has stopped the
    // game already, and a pause left waiting would open over the next stage.
    const bool focusPause = gFocusPauseDue;
    gFocusPauseDue = false;
    if (!GameStatus.paused) {
        // During playback the pause key comes from the watcher, never from the
        // recorded keys.
        const uint8_t* keys = replayActive ? ViewerKeyState : KeyState;
        if (KeyTrigger(keys, GameActionKey(SystemData.slotPause), -1) || focusPause) {
            GameStatus.paused = 1;
            GameStatus.playState = replayActive ? kPlayReplayPause : kPlayPauseMenu;
        }
        KeepSnapshot();
    }

    if (GameStatus.paused) RunInterstitial();
    return true;
}

}  // namespace

int32_t GameScene(WindowHandle window) {
    if (!FrameDue(lastGameFrame)) return 0;
    // The watcher's pace: only how many game frames a scene call runs changes, never a frame.
    gSlowTurn = PaceKeyHeld(kKeyBackspace) && !gSlowTurn;
    if (gSlowTurn) {
        PresentFrame(window);
        return 0;
    }
    for (int32_t i = 0; i < kFastFramesPerCall; ++i) {
        if (!RunGameFrame(window)) return 0;
        // A frame that ended the game, paused it or let go of the key ends the call.
        if (CurrentScene != GameScene || !PaceKeyHeld(kKeyTab)) break;
    }
    PresentFrame(window);
    return 0;
}
