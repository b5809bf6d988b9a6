// The logo, title screen, title menu, options scene and game-start step (see title.h). The scenes
// share the fade levels and ChoiceMade of fade.h; the settings they change live in SystemData and
// reach "System.dat" only when the options scene hands back to the title menu.
#include "frontend/title.h"

#include <algorithm>
#include <cstdio>

#include "base/pixels.h"
#include "content/interface_parts.h"
#include "devices/sound/sound.h"
#include "frontend/fade.h"
#include "frontend/front_draw.h"
#include "frontend/key_config.h"
#include "frontend/loading_scene.h"
#include "frontend/replay_scene.h"
#include "gfx/display.h"
#include "gfx/text.h"
#include "gfx/window_info.h"
#include "play/game_init.h"
#include "state/game_status.h"
#include "state/input_state.h"
#include "state/scene.h"
#include "state/settings.h"

int32_t MenuCursor = 0;
uint8_t MenuChoice = 0;
int32_t LogoFadeResult = 0;
int8_t OptionsCursor = 0;
int32_t OptionsLeaving = 0;

namespace {

// Both are handed to KeyTrigger as its last argument, where the confirm key passes -1 instead.
constexpr int32_t kMenuRepeat = 15;
constexpr int32_t kVolumeRepeat = 5;
constexpr int32_t kVolumeStep = 100;

// The maker notice and the version line of the title screen; only glyphs the sheet has.
constexpr const char* kMakerNotice = "Made by the Zelvane team. Art and music our own.";
constexpr const char* kVersionPrefix = "Zelvane ";

uint32_t LogoLastFrame = 0;
uint32_t TitleLastFrame = 0;
uint32_t MenuLastFrame = 0;
uint32_t OptionsLastFrame = 0;
// The title screen once its fade-in is over draws the same pixels over themselves every frame
// (keyed copies and unblended text only), so after one such frame its picture is left standing and
// presented again. Reset whenever the title starts, the logo being its only way in.
bool TitleStandsStill = false;

void DrawTitleNotice(const char* text, int32_t y) {
    DrawDesc ds = TextDesc(text, ScreenRect.left, y);
    ds.mode = DRAW_SCALE;
    ds.scaleX = 0.9;
    ds.scaleY = 0.9;
    ds.blend = 2;
    DrawString(ds, kTitleDigitBase, kLetterBase, -2);
}

// Shared by the title screen and the title menu, so the two lines stand at the same place in both.
// The version line goes to row 0, the notice ten pixels above the bottom of ScreenRect.
void DrawTitleNotices() {
    DrawTitleNotice(kMakerNotice, ScreenRect.bottom - 10);
    char version[64];
    std::snprintf(version, sizeof version, "%sVer. 1.05", kVersionPrefix);
    DrawTitleNotice(version, 0);
}

struct MenuItem {
    int32_t part;
    int32_t y;
    uint8_t choice;
};
// The row number is the value of MenuCursor, while the choice is a separate number: row 2 gives
// choice 4 (replays) and row 3 gives choice 3 (quit). TitleMenuScene also tests rows 1 and 2 by
// number, so a change of order here must be followed there.
constexpr MenuItem kMenuItems[4] = {
    {kPartStart, 40, kMenuChoiceStart},
    {kPartOptions, 80, kMenuChoiceOptions},
    {kPartReplays, 120, kMenuChoiceReplay},
    {kPartQuit, 160, kMenuChoiceQuit},
};

struct OptionLabel {
    int32_t part;
    int32_t x;
    int32_t y;
};
// Indexed by OptionsCursor. The switch in OptionsScene and the lit tests of the drawn values use
// the same row numbers, so the order here is fixed by them.
constexpr OptionLabel kOptionLabels[7] = {
    {kPartLives, 20, 20},       {kPartCredits, 18, 42},     {kPartEffectVolume, 17, 62},
    {kPartMusicVolume, 17, 84}, {kPartScreenMode, 17, 110}, {kPartKeyConfig, 22, 136},
    {kPartBack, 20, 156},
};

// Path 0 is the effect volume, path 1 the music. The new value goes to the sound device at once,
// so a change takes effect while the scene is still open. The limit is applied again after the
// step: 30 below kVolumeMax, a step right lands on kVolumeMax and not 70 past it.
void StepVolume(int32_t* volume, int path) {
    // Into the range before the step, so that no value, whatever a file held, can overflow.
    if (KeyTrigger(KeyState, kKeyLeft, kVolumeRepeat)) {
        *volume = std::max(kVolumeMin, std::clamp(*volume, kVolumeMin, kVolumeMax) - kVolumeStep);
        SetSoundVolume(path, *volume);
    }
    if (KeyTrigger(KeyState, kKeyRight, kVolumeRepeat)) {
        *volume = std::min(kVolumeMax, std::clamp(*volume, kVolumeMin, kVolumeMax) + kVolumeStep);
        SetSoundVolume(path, *volume);
    }
}

// The bound is tested before the step, so a count of 0 with a low bound of 0 stays 0 and does not
// wrap to 255.
void StepCount(uint8_t* value, uint8_t low, uint8_t high) {
    if (KeyTrigger(KeyState, kKeyLeft, kMenuRepeat) && *value > low) --*value;
    if (KeyTrigger(KeyState, kKeyRight, kMenuRepeat) && *value < high) ++*value;
}

// Shown shifted up by 9600: a volume of 0 reads 9600, -100 reads 9500 and -9600 reads 0000. The
// sum is made in 64 bits, since a volume near the top of int32_t would overflow.
void DrawVolumeValue(int32_t volume, int32_t y, bool lit) {
    char text[16];
    // Wide enough for any volume a damaged settings file holds.
    std::snprintf(text, sizeof text, "%04lld", static_cast<long long>(volume) + 9600);
    DrawMenuValue(text, ScreenRect.right - 80, y, lit);
}

void DrawCountValue(int32_t value, int32_t y, bool lit) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    DrawMenuValue(text, ScreenRect.right - 40, y, lit);
}
}  // namespace

int32_t LogoScene(WindowHandle window) {
    // Leaves before input is polled or a fade is stepped, so both advance once per due frame
    // however often the scene is called.
    if (!FrameDue(LogoLastFrame)) return 0;
    PollInput();
    DrawPart(kPartLogo, 160 - PartWidth(kPartLogo) / 2, 120 - PartHeight(kPartLogo) / 2, kTransparentIndex,
             DRAW_COPY, 0);
    if (KeyTrigger(KeyState, ConfirmKey(), -1)) TitleProgress = 1;
    LogoFadeResult = FadeInStep();
    // Once the fade-in reports done, the fade-out runs in the same call and its result replaces
    // the stored one. That is how the test below gets to see kFadeOutDone.
    if (LogoFadeResult == kFadeInDone) LogoFadeResult = FadeOutStep();
    // Reached by the confirm key or by the end of the fade-out. FadeInLevel goes back to 100 so
    // that the title picture starts its own fade-in.
    if (TitleProgress == 1 || LogoFadeResult == kFadeOutDone) {
        PlaySoundSlot(kSlotTitleMusic, 0, 0, 1);
        SetSoundVolume(1, SystemData.musicVolume);
        CurrentScene = TitleScene;
        TitleStandsStill = false;
        FadeInLevel = 100;
    }
    PresentFrame(window);
    return 0;
}

int32_t TitleScene(WindowHandle window) {
    if (!FrameDue(TitleLastFrame)) return 0;
    // Read before the flag is updated: the first frame with the level below 10 is still drawn and
    // presented in full, and the shortcut starts with the frame after it.
    const bool unchanged = TitleStandsStill;
    if (!unchanged) {
        // Below 10 the fade draws nothing: this frame is the finished picture.
        TitleStandsStill = FadeInLevel < 10;
        DrawPart(kPartTitlePicture, 0, 0, kTransparentIndex, DRAW_COPY, 0);
        DrawTitleNotices();
    }
    PollInput();
    FadeInStep();
    if (KeyTrigger(KeyState, ConfirmKey(), -1)) TitleProgress = 2;
    // FadeInLevel is left as it is, so a confirm in the middle of the fade-in lets the title menu
    // carry on from the same level.
    if (TitleProgress == 2) CurrentScene = TitleMenuScene;
    if (unchanged)
        PresentSameFrame(window);
    else
        PresentFrame(window);
    return 0;
}

int32_t TitleMenuScene(WindowHandle window) {
    if (!FrameDue(MenuLastFrame)) return 0;
    // The options scene changes just the setting; the window follows here, when the menu next runs
    // and finds the two different.
    if (SystemData.fullScreen != WindowInfo.fullScreen) {
        StopSoundSlot(kSlotTitleMusic);
        SwitchDisplayMode(window, LoadingScene);
    }
    PollInput();
    // The opaque copy must come first: it covers the last frame, on which the half blend would
    // otherwise pile up. The notices lie under the blended picture, the menu items on top of it.
    DrawPart(kPartOverlay, 0, 0, kOpaque, DRAW_COPY, 0);
    DrawTitleNotices();
    DrawPart(kPartTitlePicture, 0, 0, kOpaque, DRAW_BLEND, kHalfBlend);
    for (int i = 0; i < 4; ++i) {
        const MenuItem& item = kMenuItems[i];
        DrawPartLit(item.part, 160 - PartWidth(item.part) / 2, item.y, i == MenuCursor);
    }
    // Held back once a choice is made, so that the fade-in and the fade-out never run together.
    if (MenuChoice == kMenuChoiceNone && FadeInLevel > 10) FadeInStep();
    // Set by the confirm below and not cleared in this scene; OptionsScene clears it on its way
    // out, which makes the menu answer keys again.
    if (ChoiceMade == 0) {
        // The cursor sound plays also when pushing against an end, as the players expect of this menu.
        if (KeyTrigger(KeyState, kKeyUp, kMenuRepeat)) {
            PlayCursorSound();
            if (--MenuCursor < 0) MenuCursor = 0;
        }
        if (KeyTrigger(KeyState, kKeyDown, kMenuRepeat)) {
            PlayCursorSound();
            if (++MenuCursor > 3) MenuCursor = 3;
        }
        if (KeyTrigger(KeyState, ConfirmKey(), -1)) {
            // MenuCursor is a global, so a value outside the table falls back to row 0 before it
            // is used as an index.
            const int item = MenuCursor >= 0 && MenuCursor <= 3 ? MenuCursor : 0;
            MenuChoice = kMenuItems[item].choice;
            FadeOutLevel = 10;
            ChoiceMade = 1;
            PlayConfirmSound();
            // Options and replays start with a fade-in. The level can be set this early because
            // FadeInStep is not called here while a choice is pending.
            if (item == 1 || item == 2) FadeInLevel = 100;
        }
    }
    if (MenuChoice != kMenuChoiceNone && FadeOutStep() == kFadeOutDone) {
        // Start stops the title music and quit stops all sounds, while options and replays leave
        // the music running.
        switch (MenuChoice) {
            case kMenuChoiceStart:
                CurrentScene = GameStartStep;
                StopSoundSlot(kSlotTitleMusic);
                break;
            case kMenuChoiceOptions:
                CurrentScene = OptionsScene;
                break;
            case kMenuChoiceQuit:
                CurrentScene = ShutdownScene;
                StopAllSounds();
                break;
            case kMenuChoiceReplay:
                CurrentScene = ReplayScene;
                break;
        }
        // Without this the next visit would go straight into another fade-out instead of waiting
        // for a key.
        MenuChoice = kMenuChoiceNone;
    }
    PresentFrame(window);
    return 0;
}

int32_t OptionsScene(WindowHandle window) {
    if (!FrameDue(OptionsLastFrame)) return 0;
    PollInput();
    DrawPart(kPartOverlay, 0, 0, kOpaque, DRAW_BLEND, 10);
    DrawPart(kPartOptionsPicture, 0, 0, kOpaque, DRAW_BLEND, kHalfBlend);
    for (int i = 0; i < 7; ++i) {
        const OptionLabel& label = kOptionLabels[i];
        DrawPartLit(label.part, label.x, label.y, i == OptionsCursor);
    }
    DrawCountValue(SystemData.lives, 25, OptionsCursor == 0);
    DrawCountValue(SystemData.credits, 45, OptionsCursor == 1);
    DrawVolumeValue(SystemData.effectVolume, 70, OptionsCursor == 2);
    DrawVolumeValue(SystemData.musicVolume, 90, OptionsCursor == 3);
    DrawPartLit(SystemData.fullScreen ? kPartFullScreenMode : kPartWindowMode, 255, 110, OptionsCursor == 4);

    // Comes before the fade-in return below, so the cursor can already move while the scene fades
    // in. Unlike the title menu, pushing against an end is silent.
    if (OptionsLeaving == 0) {
        if (KeyTrigger(KeyState, kKeyUp, kMenuRepeat) && OptionsCursor > 0) {
            OptionsCursor--;
            PlayCursorSound();
        }
        if (KeyTrigger(KeyState, kKeyDown, kMenuRepeat) && OptionsCursor < 6) {
            OptionsCursor++;
            PlayCursorSound();
        }
    }
    // Until the level drops below 10 the frame ends here, so no setting changes and the confirm
    // key does nothing.
    if (FadeInLevel >= 10) {
        FadeInStep();
        PresentFrame(window);
        return 0;
    }
    // While the scene is leaving, the cursor is frozen on row 5 or 6, so the settings of rows 0 to
    // 4 cannot change during the fade-out.
    switch (OptionsCursor) {
        case 0:
            StepCount(&SystemData.lives, kLivesMin, kLivesMax);
            break;
        case 1:
            StepCount(&SystemData.credits, kCreditsMin, kCreditsMax);
            break;
        case 2:
            StepVolume(&SystemData.effectVolume, 0);
            break;
        case 3:
            StepVolume(&SystemData.musicVolume, 1);
            break;
        case 4:
            if (KeyTrigger(KeyState, kKeyLeft, kMenuRepeat) && SystemData.fullScreen == 1) {
                SystemData.fullScreen = 0;
            }
            if (KeyTrigger(KeyState, kKeyRight, kMenuRepeat) && SystemData.fullScreen == 0) {
                SystemData.fullScreen = 1;
            }
            break;
        case 5:
        case 6:
            // The test of OptionsLeaving keeps a second press from setting the fade-out back to
            // 10.
            if (OptionsLeaving == 0 && KeyTrigger(KeyState, ConfirmKey(), -1)) {
                OptionsLeaving = OptionsCursor == 5 ? 2 : 1;
                FadeOutLevel = 10;
                PlayConfirmSound();
            }
            break;
    }
    // The file is written once, after the fade-out has passed 100. The way to the key
    // configuration writes nothing here: changes stay in SystemData until the scene is left by row
    // 6.
    if (OptionsLeaving == 1) {
        FadeOutStep();
        if (FadeOutLevel > 100) {
            CurrentScene = TitleMenuScene;
            WriteSystemData(&SystemData);
            ChoiceMade = 0;
            OptionsLeaving = 0;
            FadeInLevel = 100;
        }
    } else if (OptionsLeaving == 2) {
        FadeOutStep();
        if (FadeOutLevel > 100) {
            CurrentScene = KeyConfigScene;
            ChoiceMade = 0;
            OptionsLeaving = 0;
            FadeInLevel = 100;
        }
    }
    PresentFrame(window);
    return 0;
}

// Has no frame gate and presents nothing, so GameInit is in place after a single call.
int32_t GameStartStep(WindowHandle) {
    CurrentScene = GameInit;
    return 0;
}
