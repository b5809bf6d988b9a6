// The keyboard as the game knows it: 256 bytes indexed by DirectInput key code, bit 7 set while the
// key is down. The SDL backend translates scancodes through a table covering a full PC keyboard, and a
// key that went down since the last read shows down in this read even when it is up again, so a tap
// between two frames is never lost. When a key script is active (harness --keys, or always headless)
// the state comes from the script instead, exactly as written.
#pragma once
#include <cstdint>

// Called each frame by ReadKeyboard: fills all 256 bytes.
void KeyboardRead(uint8_t state[256]);
// Called by the harness before each scene call when a key script is loaded; from then on KeyboardRead
// returns this state (0x80 = down) instead of the real keyboard. Null goes back to the real keyboard.
void KeyboardSetScripted(const uint8_t state[256]);
