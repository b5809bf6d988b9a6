// The test and measurement options of the program (-C, --headless, --keys, --joy, --ticks, --shot,
// --trace, --timedemo, --verify, --audio-log, --scale, --stretch), parsed once by main() into one record that
// every subsystem reads. Without options the program behaves as a player expects. Malformed options or script
// files are refused with "file:line: message" on stderr and exit code 2, before any window opens.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/harness_options.h"

// Parses argv into `out` and loads the --keys and --joy files. 0 on success; otherwise prints
// "file:line: message" (or "zelvane: message" for the command line) on stderr and returns 2.
int32_t ParseHarnessOptions(int argc, const char* const* argv, HarnessOptionsRec* out);
// Parses one key or joystick script from text; `name` is used in messages. 0 or 2 as above.
int32_t ParseKeyScript(const char* name, const std::string& text, std::vector<KeyScriptLine>* out);
int32_t ParseJoyScript(const char* name, const std::string& text, std::vector<JoyScriptLine>* out);

// Called by the main loop before scene call `call`: applies the key and joystick scripts.
void HarnessBeforeScene(uint32_t call);
// Called by the main loop after scene call `call`: writes due shots. True when --ticks is reached.
bool HarnessAfterScene(uint32_t call);
// Writes a 320x240 8-bit picture with its palette (red, green, blue, flags entries) as a BMP. 1 or 0.
int32_t WriteShotBmp(const char* path, const uint8_t* pixels, int32_t pitch, const uint8_t* rgbxPalette);
