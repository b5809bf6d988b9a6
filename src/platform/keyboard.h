// The keyboard as the game knows it: 256 bytes indexed by DirectInput key code, bit 7 set while the
// key is down. The SDL backend translates scancodes through a table covering a full PC keyboard, which
// the user's key choices amend at start-up, and a key that went down since the last read shows down in
// this read even when it is up again, so a tap between two frames is never lost. When a key script is
// active (harness --keys, or always headless) the state comes from the script instead, exactly as written.
#pragma once
#include <cstdint>

// Called each frame by ReadKeyboard: fills all 256 bytes.
void KeyboardRead(uint8_t state[256]);
// Called by the harness before each scene call when a key script is loaded; from then on KeyboardRead
// returns this state (0x80 = down) instead of the real keyboard. Null goes back to the real keyboard.
void KeyboardSetScripted(const uint8_t state[256]);
// Called at start-up from the window settings: from then on the key the backend names `keyName`
// (SDL's key names, such as "Space" or "Left Shift") gives the key code `dik`, in place of its own.
// False when the backend knows no such key or has no keyboard of its own (headless).
bool KeyboardSetBinding(uint8_t dik, const char* keyName);
