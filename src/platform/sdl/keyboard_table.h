// The key table of the SDL backend: SDL scancodes (USB usage numbers) to the DirectInput key codes
// every key table of the game and its settings file is written in.
#pragma once
#include <cstdint>

// The DirectInput key code of an SDL scancode (given as its number), 0 when it has none.
uint8_t DikFromScancode(int32_t scancode);
