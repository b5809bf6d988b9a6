// The shared records of a running game: GameStatus with the StageProgress of the running stage,
// the flow globals that steer the game frame, and the attack-held flags of the player's buttons.
// Plain global data, zero at program start (stageNumber excepted); the game frame, stage set-ups,
// interstitial screens, objects, map controller and script commands change them in place.
#pragma once
#include <cstdint>

struct ObjRec;

constexpr int kStageFlagCount = 256;
constexpr int kGameKeyCount = 11;
constexpr int kAttackCount = 7;
constexpr int16_t kGaugeMax = 10000;
// nextStage value that ends the game instead of asking for a stage.
constexpr int16_t kNextStageEndGame = 10;
// Stage numbers past 6 set up the end stage; the demo's maps ask for 7.
constexpr uint8_t kEndStageNumber = 7;

struct StageProgressRec {
    uint8_t hideBackground;
    int32_t cameraX;      // 1/100 pixel, -4000..4000
    int32_t scrollPos;    // 1/100 pixel, 0..2,400,000
    int32_t scrollSpeed;  // 1/100 pixel per frame
    int32_t bgStep;       // whole pixels per frame
    ObjRec* player;
    int32_t loopLeft;
    int32_t targetSpeed;
    int32_t speedDelay;
    int32_t shadowScale;  // 1/10000
    int16_t nextStage;
    uint8_t flags[kStageFlagCount];
};

struct GameStatusRec {
    int8_t lives;
    int8_t credits;
    int32_t paused;
    uint8_t menuHidden;
    int8_t playState;      // while paused: 1 pause, 2 continue, 3 stage clear, 4 replay pause, 5 save replay
    int16_t effectVolume;  // hundredths of a decibel, -9600..0
    int16_t musicVolume;
    uint8_t musicSlot;
    uint8_t invulnerableTimer;
    uint8_t gameKeys[kGameKeyCount];
    int32_t score;
    int16_t endCount;
    int16_t endTotal;
    int16_t gauge;  // 0..10000
    int8_t continueCursor;
    int32_t pauseStep;
    StageProgressRec StageProgress;
};

// Play states while paused.
enum : int8_t {
    kPlayPauseMenu = 1,
    kPlayContinue = 2,
    kPlayStageClear = 3,
    kPlayReplayPause = 4,
    kPlaySaveReplay = 5,
};

// stageLoad values.
enum : uint8_t {
    kStageLoadDue = 0,
    kStageRunning = 1,
    kStageLeave = 2,
};

extern GameStatusRec GameStatus;
extern uint8_t stageNumber;   // 1 at program start and after every return to the title
extern uint8_t stageLoad;     // 0 set-up due, 1 running, 2 leave at the next frame
extern int32_t frameCounter;  // game frames since stage 1 was set up; replay records are keyed by it
extern uint8_t AttackHeld[kAttackCount];
// The front end's progress: 0 logo running; 1 the logo was cut short by a key press; 2 the title was
// confirmed. Kept here because the game clears it: only the game scene does, when the player leaves
// the end stage, so after any other game the title screen hands over to the menu after one frame.
extern uint8_t TitleProgress;

// The pause menus (the player's and the watcher's) stand outside the game's time: no frame number
// passes, the gauge does not fill and no key state is recorded or played back, so a replay runs on
// the frames of its game however long either of them paused.
inline bool MenuPaused() {
    return GameStatus.paused != 0 &&
           (GameStatus.playState == kPlayPauseMenu || GameStatus.playState == kPlayReplayPause);
}

// The key of a game action: `slot` comes from the settings file unchecked, so one outside the table
// gives key code 0, which names no key.
inline uint8_t GameActionKey(uint8_t slot) {
    return slot < kGameKeyCount ? GameStatus.gameKeys[slot] : 0;
}

// Initial values of every stage set-up; `player` is the player's record.
void ResetStageProgress(ObjRec* player);
