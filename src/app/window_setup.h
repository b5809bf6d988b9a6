// The window's size and the picture's shape, chosen once at start-up from "zelvane.cfg" and the
// command line (which wins). Headless runs have no window and read or write no such file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct UserConfigRec;

// The largest whole multiple of 320 x 240 that fits in 85 % of a work area of workWidth x workHeight,
// at least 1 and at most 8.
int32_t ChooseWindowScale(int32_t workWidth, int32_t workHeight);

// The window's scale for `wanted` (0: choose) on that work area: ChooseWindowScale's answer when it
// is 0 or larger, since a window past the desktop cannot be seen whole. `note` gets the line that
// says so when a wanted scale was cut; it is left alone otherwise.
int32_t FitWindowScale(int32_t wanted, int32_t workWidth, int32_t workHeight, std::string* note);

// Hands the file's key choices to the keyboard; each name the platform does not know appends one
// "file:line: message" (`file` as the reader named it) and leaves that action on its default key.
void ApplyKeyChoices(const char* file, const UserConfigRec& config, std::vector<std::string>* problems);

// Called by the entry before the window is made: reads "zelvane.cfg" (writing it with the defaults
// when there is none), applies --scale and --stretch, and sets WindowScale, the picture's scaling,
// the key choices, vsync and pacing, and PauseOnFocusLoss (off headless).
void ApplyWindowSettings();
// The zelvane.cfg it reads: kUserConfigFile in the working folder unless the folder choice at start-up
// names the user's configuration folder.
extern std::string UserConfigPath;
