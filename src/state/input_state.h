// The one form of input the whole program reads: a 256-byte key state indexed by DirectInput key
// code, bit 7 = down, with the joystick folded in (stick = arrow keys, buttons 0..10 = the keys of
// their slots). Also the trigger function with auto-repeat, the per-frame poll of the front-end
// screens and the fixed keys that the start-up writes at the action slots of the key table.
#pragma once
#include <cstdint>

struct JoyState;

constexpr int kKeyCount = 256;
constexpr int kKeySlotCount = 11;

// DirectInput key codes the game uses by name.
enum : uint8_t {
    kKeyEscape = 1,
    kKeyBackspace = 14,
    kKeyTab = 15,
    kKeyEnter = 28,
    kKeyZ = 44,
    kKeyX = 45,
    kKeyF12 = 88,
    kKeyUp = 200,
    kKeyLeft = 203,
    kKeyRight = 205,
    kKeyDown = 208,
};

extern uint8_t KeyState[kKeyCount];
// Keyboard only, filled while a replay plays back: what the watcher presses.
extern uint8_t ViewerKeyState[kKeyCount];
// Trigger bookkeeping per key code, shared by every state array given to KeyTrigger.
extern uint8_t KeyHeld[kKeyCount];
extern int32_t KeyRepeat[kKeyCount];

// 1 when the key triggers this frame. repeat -1: once per press; 0: every frame held; N > 0: on the
// press and then every N + 1 frames; other negatives: once per press.
int KeyTrigger(const uint8_t* state, int key, int32_t repeat);

// Stick to arrows and buttons to slot keys, never releasing a key the keyboard holds. keyTable holds
// the key code of each of the 11 slots. A mapped pad's Start and Back also press the keys of the
// settings' pause and screenshot slots. Shared by the front-end poll and the in-game input task.
void FoldJoystick(uint8_t* state, const JoyState& joy, const uint8_t* keyTable);

// Front-end poll: keyboard, then joystick, into KeyState with the key table of the settings.
void PollInput();

// The fixed keys of the five actions, written at the slots the actions name in this order: attack A,
// attack B, confirm, pause, screenshot (so the last wins on a shared slot).
void WriteActionKeys(uint8_t* keyTable, uint8_t slotAttackA, uint8_t slotAttackB, uint8_t slotConfirm,
                     uint8_t slotPause, uint8_t slotScreenshot);
// The same on the settings record.
void WriteSystemActionKeys();
