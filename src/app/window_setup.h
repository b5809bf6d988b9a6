// The window's size and the picture's shape, chosen once at start-up from "zelvane.cfg" and the
// command line (which wins). Headless runs have no window and read or write no such file.
#pragma once
#include <cstdint>

// The largest whole multiple of 320 x 240 that fits in 85 % of a work area of workWidth x workHeight,
// at least 1 and at most 8.
int32_t ChooseWindowScale(int32_t workWidth, int32_t workHeight);

// Called by the entry before the window is made: reads "zelvane.cfg" (writing it with the defaults
// when there is none), applies --scale and --stretch, and sets WindowScale, the video stretch and
// PauseOnFocusLoss (off headless).
void ApplyWindowSettings();
