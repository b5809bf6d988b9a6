// The key configuration screen (see key_config.h).
#include "frontend/key_config.h"

#include <cstdio>

#include "content/interface_parts.h"
#include "devices/input/input_devices.h"
#include "devices/sound/sound.h"
#include "frontend/fade.h"
#include "frontend/front_draw.h"
#include "frontend/title.h"
#include "gfx/display.h"
#include "state/input_state.h"
#include "state/scene.h"
#include "state/settings.h"

// Each due frame polls input, draws the rows, then lets the row under the cursor act. Pad buttons
// and the defaults row change only the working slots here; the exit row copies them to SystemData
// and starts a fade-out, and the key table is rebuilt when that fade ends. The scene, its drawing
// and the swap logic all index the slots by row number, so the row order ties them together.
uint8_t KeyConfigSlots[kKeyConfigSlots] = {};
int32_t KeyConfigLoaded = 0;
int8_t KeyConfigCursor = 0;
int32_t KeyConfigLeaving = 0;

namespace {
constexpr int kButtonCount = 11;
constexpr uint8_t kDefaultSlots[kKeyConfigSlots] = {0, 1, 2, 10, 5};
constexpr int32_t kCursorRepeat = 15;
constexpr int32_t kDefaultsRepeat = 30;

struct KeyRow {
    int32_t part;
    int32_t labelY;
    int32_t numberY;
};
// Indexed by row number. The last two rows show no number, so their numberY of 0 is not read.
constexpr KeyRow kRows[kKeyConfigRows] = {
    {kPartAttackA, 20, 30},  {kPartAttackB, 40, 50},         {kPartConfirmKey, 62, 70},
    {kPartPauseKey, 84, 90}, {kPartScreenshotKey, 106, 110}, {kPartDefaults, 128, 0},
    {kPartExit, 150, 0},
};

uint32_t KeyConfigLastFrame = 0;

void LoadWorkingSlots() {
    KeyConfigSlots[kKeyRowAttackA] = SystemData.slotAttackA;
    KeyConfigSlots[kKeyRowAttackB] = SystemData.slotAttackB;
    KeyConfigSlots[kKeyRowConfirm] = SystemData.slotConfirm;
    KeyConfigSlots[kKeyRowPause] = SystemData.slotPause;
    KeyConfigSlots[kKeyRowScreenshot] = SystemData.slotScreenshot;
}

void StoreWorkingSlots() {
    SystemData.slotAttackA = KeyConfigSlots[kKeyRowAttackA];
    SystemData.slotAttackB = KeyConfigSlots[kKeyRowAttackB];
    SystemData.slotConfirm = KeyConfigSlots[kKeyRowConfirm];
    SystemData.slotPause = KeyConfigSlots[kKeyRowPause];
    SystemData.slotScreenshot = KeyConfigSlots[kKeyRowScreenshot];
}

void DrawRows() {
    DrawPart(kPartOverlay, 0, 0, kOpaque, DRAW_BLEND, 10);
    DrawPart(kPartOptionsPicture, 0, 0, kOpaque, DRAW_BLEND, kHalfBlend);
    for (int row = 0; row < kKeyConfigRows; ++row) {
        DrawPartLit(kRows[row].part, 20, kRows[row].labelY, row == KeyConfigCursor);
    }
    for (int row = 0; row < kKeyConfigSlots; ++row) {
        char text[8];
        std::snprintf(text, sizeof text, "%02d", KeyConfigSlots[row]);
        DrawMenuValue(text, ScreenRect.right - 80, kRows[row].numberY, row == KeyConfigCursor);
    }
    // The numbers are pad buttons; the keyboard's keys are chosen in zelvane.cfg.
    DrawMenuValue("SETS PAD BUTTONS", 20, 180, false);
}
}  // namespace

// With slots {0, 1, 2, 10, 5}, row 0 and button 2 pressed, row 0 takes 2 and row 2 gets the old 0,
// giving {2, 1, 0, 10, 5}. Slots that were distinct therefore stay distinct. Holding the button
// changes nothing further, as the row already has that number.
void AssignKeySlot(uint8_t* slots, int row, const uint8_t* buttons) {
    if (row < 0 || row >= kKeyConfigSlots) return;
    const uint8_t old = slots[row];
    for (int b = 0; b < kButtonCount; ++b) {
        if (buttons[b] != 0) {
            slots[row] = static_cast<uint8_t>(b);
            break;
        }
    }
    for (int other = 0; other < kKeyConfigSlots; ++other) {
        if (other != row && slots[other] == slots[row]) {
            slots[other] = old;
            break;
        }
    }
}

void RebuildKeyTable() {
    // Cleared first, since a button moved away from an action would otherwise keep its former key.
    for (uint8_t& key : SystemData.keyTable) key = 0;
    WriteSystemActionKeys();
}

int32_t KeyConfigScene(WindowHandle window) {
    if (!KeyConfigLoaded) {
        LoadWorkingSlots();
        KeyConfigLoaded = 1;
    }
    if (!FrameDue(KeyConfigLastFrame)) return 0;
    PollInput();
    DrawRows();
    if (!KeyConfigLeaving) {
        if (KeyTrigger(KeyState, kKeyUp, kCursorRepeat) && KeyConfigCursor > 0) {
            KeyConfigCursor--;
            PlayCursorSound();
        }
        if (KeyTrigger(KeyState, kKeyDown, kCursorRepeat) && KeyConfigCursor < kKeyConfigRows - 1) {
            KeyConfigCursor++;
            PlayCursorSound();
        }
    }
    // Returning here keeps buttons and the confirm key from acting until the fade-in is over,
    // though the cursor can already move.
    if (FadeInLevel >= 10) {
        FadeInStep();
        PresentFrame(window);
        return 0;
    }
    JoyState joy{};
    const bool joyRead = ReadJoystick(&joy) != 0;
    if (KeyConfigCursor < kKeyConfigSlots) {
        // No confirmation is needed: a button held while the cursor rests on a slot row is
        // assigned at once.
        if (joyRead) AssignKeySlot(KeyConfigSlots, KeyConfigCursor, joy.buttons);
    } else if (KeyConfigCursor == kKeyRowDefaults) {
        if (KeyTrigger(KeyState, ConfirmKey(), kDefaultsRepeat)) {
            for (int i = 0; i < kKeyConfigSlots; ++i) KeyConfigSlots[i] = kDefaultSlots[i];
        }
    } else if (KeyConfigCursor == kKeyRowExit) {
        if (!KeyConfigLeaving && KeyTrigger(KeyState, ConfirmKey(), -1)) {
            KeyConfigLeaving = 1;
            FadeOutLevel = 10;
            PlayConfirmSound();
            // Must precede RebuildKeyTable, which works from SystemData and not from the working
            // slots.
            StoreWorkingSlots();
        }
    }
    if (KeyConfigLeaving) {
        FadeOutStep();
        // Tests the level itself because FadeOutStep returns kFadeOutDone one call later: the call
        // that raises 100 to 101 still returns kFadeRunning. Starting from 10, the scene changes
        // on the 91st call.
        if (FadeOutLevel > 100) {
            CurrentScene = OptionsScene;
            ChoiceMade = 0;
            KeyConfigLeaving = 0;
            FadeInLevel = 100;
            RebuildKeyTable();
        }
    }
    PresentFrame(window);
    return 0;
}
