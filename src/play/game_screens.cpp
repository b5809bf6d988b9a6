// The HUD gauge and the interstitial screens: pause menu, replay pause menu, continue screen,
// save-replay question and stage-clear screen. Every picture is a numbered part of the parts sheet;
// every screen starts from the frozen picture in SnapshotImage, so the game behind it stands still.
#include "play/game_screens.h"

#include <cstdio>

#include "base/pixels.h"
#include "base/wrapping.h"
#include "content/interface_parts.h"
#include "devices/sound/sound.h"
#include "gfx/display.h"
#include "gfx/draw.h"
#include "gfx/screenshot.h"
#include "gfx/text.h"
#include "play/game_frame.h"
#include "state/game_status.h"
#include "state/input_state.h"
#include "state/replay.h"
#include "state/replay_sum.h"
#include "state/scene.h"
#include "state/settings.h"

// Draws the gauge and runs the screens that hold the game still, one frame's work per call:
// restore the snapshot, read key triggers, change global state, draw, and return kScreenRunning
// until there is an answer. Both pause menus go through RunMenu, which hands keys to MenuKeys and
// the picture to DrawMenu; they differ only in the key array and in the step, cursor and result
// that their MenuState points at. The continue and save questions share MoveTwoWayCursor and
// DrawQuestion. Cursors and blink levels are globals, so a value lasts into the next opening of a
// screen unless code here resets it.
int32_t PauseCursor;
uint8_t PauseResult;
int32_t ReplayPauseStep;
int32_t ReplayPauseCursor;
uint8_t ReplayPauseResult;
int8_t SaveReplayCursor;
int16_t ClearBlinkLevel = 100;
int8_t ClearBlinkStep = -3;

namespace {

constexpr int kCursorRepeat = 15;
constexpr int kVolumeRepeat = 5;
constexpr int kShotRepeat = 50;

DrawDesc PartDesc(int part, int32_t x, int32_t y, const RectRec& clip) {
    return PartDrawDesc(part, x, y, clip, kTransparentIndex);
}

void DrawPlain(int part, int32_t x, int32_t y, const RectRec& clip) {
    DrawImage(PartDesc(part, x, y, clip));
}

void DrawBlended(int part, int32_t x, int32_t y, const RectRec& clip, int32_t level) {
    DrawDesc ds = PartDesc(part, x, y, clip);
    ds.mode = DRAW_BLEND;
    ds.blend = level;
    DrawImage(ds);
}

void DrawOverlay() {
    DrawDesc ds = PartDesc(kPartOverlay, 0, 0, ScreenRect);
    ds.key = -1;
    ds.mode = DRAW_BLEND;
    ds.blend = 6;
    DrawImage(ds);
}

void DrawText(const char* text, int32_t x, int32_t y, const RectRec& clip, bool plain, int8_t spacing) {
    DrawDesc ds = TextDrawDesc(text, x, y, clip);
    ds.mode = plain ? DRAW_COPY : DRAW_BLEND;
    ds.blend = 5;
    DrawString(ds, kDigitBase, kLetterBase, spacing);
}

// Takes the right edge as the screen width, so the result is centred only while ScreenRect starts
// at 0; CentreY relies on the same for the bottom edge.
int32_t CentreX(int part) {
    return (ScreenRect.right - PartAt(part).width) / 2;
}
int32_t CentreY(int part) {
    return (ScreenRect.bottom - PartAt(part).height) / 2;
}

// Moves the volume by 100 and clamps it to kVolumeMin..0 before it is narrowed to 16 bits; from
// -50, for example, a step right computes 50 and stores 0. The new value is stored and also passed
// to the sound path, so the setting and what is heard stay together.
void StepVolume(const uint8_t* keys, int16_t* volume, int32_t path) {
    if (KeyTrigger(keys, kKeyLeft, kVolumeRepeat)) {
        *volume = static_cast<int16_t>(*volume - 100 < kVolumeMin ? kVolumeMin : *volume - 100);
        SetSoundVolume(path, *volume);
    }
    if (KeyTrigger(keys, kKeyRight, kVolumeRepeat)) {
        *volume = static_cast<int16_t>(*volume + 100 > 0 ? 0 : *volume + 100);
        SetSoundVolume(path, *volume);
    }
}

// Points at the globals of one menu, so RunMenu and MenuKeys write straight into state that
// outlives the frame. It owns nothing and is rebuilt for each call.
struct MenuState {
    int32_t* step;
    int32_t* cursor;
    uint8_t* result;
};

// While the menu is hidden the cursor keys are not read, but the switch below still runs. Hiding
// is done here only from item 0, so the cursor rests there and the next confirm shows the menu
// again.
void MenuKeys(const uint8_t* keys, const MenuState& m) {
    if (GameStatus.menuHidden == 1) {
        if (KeyTrigger(keys, GameActionKey(SystemData.slotScreenshot), kShotRepeat))
            SaveScreenshot(&SnapshotImage);
    } else {
        if (KeyTrigger(keys, kKeyUp, kCursorRepeat)) {
            PlayCursorSound();
            *m.cursor = *m.cursor <= 0 ? 4 : *m.cursor - 1;
        }
        if (KeyTrigger(keys, kKeyDown, kCursorRepeat)) {
            PlayCursorSound();
            *m.cursor = *m.cursor >= 4 ? 0 : *m.cursor + 1;
        }
    }
    // Step 2 does not close the menu in this frame: RunMenu still draws it and hands out the
    // result on its next call. Because this comes before the switch, a confirm on item 3 or 4 in
    // the same frame overwrites the resume.
    if (KeyTrigger(keys, GameActionKey(SystemData.slotPause), -1)) {
        *m.step = 2;
        *m.result = kScreenResume;
    }
    // On the two volume items the && stops before KeyTrigger, so the confirm key is not even
    // polled there.
    const bool confirm =
        *m.cursor != 1 && *m.cursor != 2 && KeyTrigger(keys, GameActionKey(SystemData.slotConfirm), -1);
    switch (*m.cursor) {
        case 0:
            if (confirm) {
                PlayConfirmSound();
                GameStatus.menuHidden = GameStatus.menuHidden ? 0 : 1;
            }
            break;
        case 1:
            StepVolume(keys, &GameStatus.effectVolume, kSoundPathEffects);
            break;
        case 2:
            StepVolume(keys, &GameStatus.musicVolume, kSoundPathMusic);
            break;
        case 3:
        case 4:
            if (confirm) {
                PlayConfirmSound();
                *m.step = 2;
                *m.result = *m.cursor == 3 ? kScreenToTitle : kScreenQuit;
            }
            break;
        default:
            break;
    }
}

void DrawMenu(int32_t cursor) {
    RestoreSnapshot();
    // A hidden menu leaves just the restored snapshot on screen, without the overlay.
    if (GameStatus.menuHidden == 1) return;
    DrawOverlay();
    struct Item {
        int part;
        int32_t dx;
        int32_t gap;  // y below the previous item
    };
    // The spacing follows the height of the first item. With height h the tops come out at 36, h +
    // 29, 2h + 29 and 3h + 34, and the last item sits directly under the fourth.
    const int32_t h58 = PartAt(kPartHideMenu).height;
    const Item items[5] = {{kPartHideMenu, 0, 0},
                           {kPartEffectVolume, -5, h58 - 7},
                           {kPartMusicVolume, -5, h58},
                           {kPartToTitle, 0, h58 + 5},
                           {kPartQuit, 0, PartAt(kPartToTitle).height}};
    int32_t y = 36;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) y += items[i].gap;
        DrawBlended(items[i].part, FieldRect.left + items[i].dx, y, FieldRect, cursor == i ? 10 : 5);
    }
    char text[16];
    // Adding 9600 turns the stored volume, which is at most 0, into a readable number: 0 shows as
    // 9600 and -2600 as 7000.
    std::snprintf(text, sizeof text, "%d", GameStatus.effectVolume + 9600);
    DrawText(text, FieldRect.right - 40, h58 + 36, ScreenRect, cursor == 1, 1);
    std::snprintf(text, sizeof text, "%d", GameStatus.musicVolume + 9600);
    DrawText(text, FieldRect.right - 40, 83, ScreenRect, cursor == 2, 1);
}

// Step 0 opens the menu and draws it without reading a key, step 1 handles keys, and any other
// step closes it. Closing puts the step back to 0 before returning the result, which is what lets
// the next pause open afresh; that last call draws nothing.
ScreenResult RunMenu(const uint8_t* keys, const MenuState& m) {
    switch (*m.step) {
        case 0:
            *m.step = 1;
            *m.cursor = 0;
            *m.result = kScreenRunning;
            // Both pause menus use this one flag, so each opening must clear what the other may
            // have left.
            GameStatus.menuHidden = 0;
            break;
        case 1:
            MenuKeys(keys, m);
            break;
        default:
            *m.step = 0;
            *m.cursor = 0;
            return static_cast<ScreenResult>(*m.result);
    }
    DrawMenu(*m.cursor);
    return kScreenRunning;
}

// The continue screen and the save-replay question share their keys and layout.
bool MoveTwoWayCursor(int8_t* cursor) {
    // With two answers, up and down are the same toggle. If both trigger in one frame the cursor
    // ends where it began, yet the function still returns true.
    bool moved = false;
    if (KeyTrigger(KeyState, kKeyUp, kCursorRepeat)) {
        *cursor = *cursor == 0 ? 1 : 0;
        moved = true;
    }
    if (KeyTrigger(KeyState, kKeyDown, kCursorRepeat)) {
        *cursor = *cursor == 0 ? 1 : 0;
        moved = true;
    }
    return moved;
}

// The same two answer pictures serve both questions, with cursor 0 on the upper one; only the
// question picture changes.
void DrawQuestion(int question, int8_t cursor) {
    DrawOverlay();
    DrawPlain(question, CentreX(question), CentreY(question) - 20, ScreenRect);
    DrawBlended(kPartContinue, CentreX(kPartContinue) - 5, CentreY(kPartContinue) + 30, FieldRect,
                cursor == 0 ? 10 : 6);
    DrawBlended(kPartGiveUp, CentreX(kPartGiveUp) - 5, CentreY(kPartGiveUp) + 60, FieldRect,
                cursor == 1 ? 10 : 6);
}

}  // namespace

// The division absorbs the overshoot of StepBlink: a level of 103 still gives blend 10, and -2
// gives 0.
void DrawBlinkingPrompt(int16_t level) {
    const PartRec& prompt = PartAt(kPartKeyPrompt);
    DrawBlended(kPartKeyPrompt, ScreenRect.right - prompt.width, ScreenRect.bottom - prompt.height,
                ScreenRect, (level > 0 ? level : 0) / 10);
}

void DrawEndStagePrompt(int16_t level) {
    // The end stage's confirm ends the game, so its prompt says where it leads: "to title" in the
    // corner, the stage-clear screen's prompt right above it.
    const PartRec& prompt = PartAt(kPartKeyPrompt);
    const PartRec& toTitle = PartAt(kPartToTitle);
    const int32_t blend = (level > 0 ? level : 0) / 10;
    const int32_t titleTop = ScreenRect.bottom - toTitle.height;
    DrawBlended(kPartToTitle, ScreenRect.right - toTitle.width, titleTop, ScreenRect, blend);
    DrawBlended(kPartKeyPrompt, ScreenRect.right - prompt.width, titleTop - prompt.height, ScreenRect, blend);
}

// The step is subtracted, so a negative step raises the level. From 100 and -3 the level goes to
// 103, the step turns to 3, and the level falls through 100 and 97 down to 1 and -2, where the
// step turns again. The next value is then 1, back inside the range, so the sign does not flip
// twice in a row.
void StepBlink(int16_t* level, int8_t* step) {
    *level = static_cast<int16_t>(*level - *step);
    if (*level <= 0) *step = static_cast<int8_t>(-*step);
    if (*level > 100) *step = static_cast<int8_t>(-*step);
}

// One pixel of bar stands for 100 gauge points, cut to 0..100 pixels: 4550 gives 45. The frame is
// drawn after the bar and so lies over it; both take their y from the bar's height, which keeps
// the bar 3 pixels below the frame's top.
void DrawHudGauge(const GameStatusRec* status) {
    const PartRec& bar = PartAt(kPartGaugeBar);
    int32_t width = status->gauge / 100;
    if (width < 0) width = 0;
    if (width > 100) width = 100;
    DrawDesc ds = PartDesc(kPartGaugeBar, FieldRect.left + 4, FieldRect.bottom - bar.height - 7, FieldRect);
    ds.w = width;
    ds.mode = DRAW_BLEND;
    ds.blend = 6;
    DrawImage(ds);
    DrawPlain(kPartGaugeFrame, FieldRect.left, FieldRect.bottom - bar.height - 10, FieldRect);
}

ScreenResult PauseMenu() {
    return RunMenu(KeyState, MenuState{&GameStatus.pauseStep, &PauseCursor, &PauseResult});
}

ScreenResult ReplayPauseMenu() {
    // The watcher's keyboard, never the replayed keys.
    return RunMenu(ViewerKeyState, MenuState{&ReplayPauseStep, &ReplayPauseCursor, &ReplayPauseResult});
}

ScreenResult ContinueScreen() {
    RestoreSnapshot();
    MoveTwoWayCursor(&GameStatus.continueCursor);
    // Must follow the cursor move, which may just have picked 0; otherwise a player without
    // credits could confirm a continue.
    if (GameStatus.credits <= 0) GameStatus.continueCursor = 1;
    // A replay never waits for an answer here: it leaves on the first call, before lives or
    // credits are touched.
    if (replayActive) {
        StopAllSounds();
        return kScreenToTitle;
    }
    if (KeyTrigger(KeyState, GameActionKey(SystemData.slotConfirm), kCursorRepeat)) {
        if (GameStatus.continueCursor == 0) {
            GameStatus.lives = static_cast<int8_t>(SystemData.lives);
            GameStatus.credits = static_cast<int8_t>(GameStatus.credits - 1);
            return kScreenResume;
        }
        // Credits still equal to the setting lead to the save question, fewer lead straight to the
        // title. With a setting of 3, giving up at 3 returns kScreenQuit and at 2 kScreenToTitle.
        if (GameStatus.credits == static_cast<int8_t>(SystemData.credits)) return kScreenQuit;
        StopAllSounds();
        return kScreenToTitle;
    }
    DrawQuestion(kPartContinueQuestion, GameStatus.continueCursor);
    return kScreenRunning;
}

// Both answers return kScreenResume, so the caller cannot tell from the result whether a replay
// was saved.
ScreenResult SaveReplayQuestion() {
    RestoreSnapshot();
    MoveTwoWayCursor(&SaveReplayCursor);
    if (KeyTrigger(KeyState, GameActionKey(SystemData.slotConfirm), kCursorRepeat)) {
        StopAllSounds();
        if (SaveReplayCursor == 0) SaveReplayWithSum();
        return kScreenResume;
    }
    DrawQuestion(kPartSaveQuestion, SaveReplayCursor);
    return kScreenRunning;
}

ScreenResult StageClearScreen() {
    RestoreSnapshot();
    DrawOverlay();
    // Each credit below the setting costs 5000: with a setting of 3 and 1 left, the bonus is
    // 100000 - 10000 = 90000.
    const int32_t bonus = 100000 + 5000 * (GameStatus.credits - static_cast<int32_t>(SystemData.credits));
    // Scores from script files can sit anywhere in the 32-bit range; the bonus wraps like every
    // other score addition.
    if (KeyTrigger(KeyState, GameActionKey(SystemData.slotConfirm), -30)) {
        // The blink is rewound for the next clear. The score changes only in this branch, which
        // returns at once, so the bonus is added a single time however long the screen stays up.
        ClearBlinkLevel = 100;
        ClearBlinkStep = -3;
        GameStatus.score = WrapAdd(GameStatus.score, bonus);
        return kScreenResume;
    }
    DrawBlinkingPrompt(ClearBlinkLevel);
    const int32_t h75 = PartAt(kPartClearBonus).height;
    const int32_t h76 = PartAt(kPartClearGap).height;
    DrawPlain(kPartClearTitle, FieldRect.left, PartAt(kPartClearTitle).height, ScreenRect);
    DrawPlain(kPartClearBonus, FieldRect.left, 100, ScreenRect);
    DrawPlain(kPartClearTotal, FieldRect.left, h75 + h76 + 120, ScreenRect);
    const int32_t digit = PartAt(kPartDigitZero).width;
    char text[32];
    std::snprintf(text, sizeof text, "%06d", bonus);
    // Six digit widths back from the right edge fit the zero-padded text, so 90000 appears as
    // 090000 and the column does not shift.
    DrawText(text, FieldRect.right - 6 * digit - 3, 100, FieldRect, true, -1);
    // Shows the total with the same wrapping sum that confirming stores, without changing the
    // score yet.
    std::snprintf(text, sizeof text, "%09d", WrapAdd(GameStatus.score, bonus));
    DrawText(text, FieldRect.right - 9 * digit, h75 + h76 + 123, FieldRect, true, -1);
    StepBlink(&ClearBlinkLevel, &ClearBlinkStep);
    return kScreenRunning;
}
