// The key table of the SDL backend: SDL scancodes (USB usage numbers) to the DirectInput key codes
// every key table of the game and its settings file is written in.
#pragma once
#include <cstdint>

// The DirectInput key code of an SDL scancode (given as its number) by the table alone, 0 when it has
// none.
uint8_t DikFromScancode(int32_t scancode);
// The code SdlKeyboardRead gives for a scancode: the table with the user's bindings.
uint8_t BoundDikFromScancode(int32_t scancode);
// The key SDL names `keyName` gives `dik` from now on (KeyboardSetBinding); false for a name SDL does
// not know.
bool SdlKeyboardSetBinding(uint8_t dik, const char* keyName);
// Drops every binding: the table alone again.
void SdlKeyboardClearBindings();
