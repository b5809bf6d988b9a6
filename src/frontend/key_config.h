// The key configuration screen, reached from the options scene: the player picks which joystick
// button (slot 0..10) each of the five actions uses. The keyboard keys of the actions are fixed; an
// assignment that collides with another action swaps the two, a defaults row restores the standard
// slots, and the exit stores the slots in SystemData and rebuilds its key table.
#pragma once
#include <cstdint>

#include "platform/window.h"

constexpr int kKeyConfigSlots = 5;  // attack A, attack B, confirm, pause, screenshot
constexpr int kKeyConfigRows = 7;   // the five slots, restore defaults, exit

enum : int8_t {
    kKeyRowAttackA = 0,
    kKeyRowAttackB = 1,
    kKeyRowConfirm = 2,
    kKeyRowPause = 3,
    kKeyRowScreenshot = 4,
    kKeyRowDefaults = 5,
    kKeyRowExit = 6,
};

// Working slots in row order; loaded from SystemData on the first run and kept between visits.
extern uint8_t KeyConfigSlots[kKeyConfigSlots];
extern int32_t KeyConfigLoaded;   // 1 once the working slots were loaded
extern int8_t KeyConfigCursor;    // row 0..6, kept between visits
extern int32_t KeyConfigLeaving;  // 1 from the exit until the fade-out has finished

// Installed by the options scene.
int32_t KeyConfigScene(WindowHandle window);

// Row `row` (0..4) takes the lowest pressed button 0..10 of `buttons`; the first other working slot,
// in row order, that already holds it gets the row's old slot. No button pressed: nothing changes.
void AssignKeySlot(uint8_t* slots, int row, const uint8_t* buttons);
// The key table rebuilt from the action slots of SystemData: every slot 0, then Z, X, Enter,
// Escape and F12 at the slots of attack A, attack B, confirm, pause and screenshot, in that order.
void RebuildKeyTable();
