// Backend selection for the platform layer. The process picks the SDL2 backend (a real window, keyboard,
// joystick and screen) or the headless backend (no window, virtual clock, scripted input, frames kept in
// memory) once at start, before any other platform call; every other module asks PlatformHeadless().
#pragma once

// Called once by main() after the harness options are parsed. Returns false when SDL cannot start
// (the SDL backend only); the headless backend always starts.
bool PlatformInit(bool headless);
// True when the headless backend was chosen. Read by every platform module and by tests.
bool PlatformHeadless();
// Called once by main() after the entry returns; safe to call when PlatformInit failed.
void PlatformQuit();
