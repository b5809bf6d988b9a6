// Key state arrays, the trigger function, the joystick folding shared by menus and the game's
// input task, the front-end poll and the fixed action keys. The trigger bookkeeping is per key
// code and shared by every caller, so a press reported on one screen is not reported again on the
// next while it is held.
#include "state/input_state.h"

#include "devices/input/input_devices.h"
#include "state/settings.h"

uint8_t KeyState[kKeyCount];
uint8_t ViewerKeyState[kKeyCount];
uint8_t KeyHeld[kKeyCount];
int32_t KeyRepeat[kKeyCount];

int KeyTrigger(const uint8_t* state, int key, int32_t repeat) {
    if (key < 0 || key >= kKeyCount) return 0;
    if (!(state[key] & 0x80)) {
        KeyRepeat[key] = 0;
        KeyHeld[key] = 0;
        return 0;
    }
    if (!KeyHeld[key]) {
        KeyHeld[key] = 1;
        KeyRepeat[key] = repeat;
        if (repeat == 0) KeyHeld[key] = 0;
        return 1;
    }
    if (repeat == -1) return 0;
    // Other negative counts never reach zero here, so they also trigger once per press.
    // Wrapping count: a key held for years at a negative count must not overflow.
    KeyRepeat[key] = static_cast<int32_t>(static_cast<uint32_t>(KeyRepeat[key]) - 1u);
    if (KeyRepeat[key] == 0) KeyHeld[key] = 0;
    return 0;
}

void FoldJoystick(uint8_t* state, const JoyState& joy, const uint8_t* keyTable) {
    const int32_t x = joy.x / 100;  // truncates toward zero: -99..99 is centred
    const int32_t y = joy.y / 100;
    const struct {
        uint8_t key;
        bool down;
    } arrows[] = {{kKeyLeft, x < 0}, {kKeyUp, y < 0}, {kKeyRight, x > 0}, {kKeyDown, y > 0}};
    for (const auto& a : arrows) {
        if (!(state[a.key] & 0x80)) state[a.key] = a.down ? 0x80 : 0;
    }
    for (int i = 0; i < kKeySlotCount; ++i) {
        const uint8_t key = keyTable[i];
        if (!(state[key] & 0x80)) state[key] = joy.buttons[i] ? 0x80 : 0;
    }
    // Only ever pressing: a state without the flags (every raw device, every --joy script) folds as
    // it always did.
    const struct {
        uint8_t slot;
        bool down;
    } fixed[] = {{SystemData.slotPause, (joy.pause & 0x80) != 0},
                 {SystemData.slotScreenshot, (joy.screenshot & 0x80) != 0}};
    for (const auto& f : fixed) {
        // The slots come from the settings file unchecked.
        if (f.down && f.slot < kKeySlotCount && keyTable[f.slot] != 0) state[keyTable[f.slot]] = 0x80;
    }
}

void PollInput() {
    ReadKeyboard(KeyState);
    JoyState joy;
    if (!ReadJoystick(&joy)) return;
    FoldJoystick(KeyState, joy, SystemData.keyTable);
}

void WriteActionKeys(uint8_t* keyTable, uint8_t slotAttackA, uint8_t slotAttackB, uint8_t slotConfirm,
                     uint8_t slotPause, uint8_t slotScreenshot) {
    const uint8_t slots[] = {slotAttackA, slotAttackB, slotConfirm, slotPause, slotScreenshot};
    const uint8_t keys[] = {kKeyZ, kKeyX, kKeyEnter, kKeyEscape, kKeyF12};
    for (int i = 0; i < 5; ++i) {
        // The slots come from the settings file unchecked; a slot past the table names no button.
        if (slots[i] < kKeySlotCount) keyTable[slots[i]] = keys[i];
    }
}

void WriteSystemActionKeys() {
    WriteActionKeys(SystemData.keyTable, SystemData.slotAttackA, SystemData.slotAttackB,
                    SystemData.slotConfirm, SystemData.slotPause, SystemData.slotScreenshot);
}
