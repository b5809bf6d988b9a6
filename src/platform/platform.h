// Backend choice for the platform layer. The process picks the SDL2 backend (a real window, keyboard,
// joystick, screen and sound) or the headless backend (no window, virtual clock, null mixer) once at
// start, before any other platform call. Nothing else asks which one runs: every interface call goes
// to the chosen backend. Until one is chosen, the headless backend answers.
#pragma once

// Called once by main() after the harness options are parsed (tests may call it again to change
// backends). Returns false when the backend cannot start (SDL without a display); the headless
// backend always starts.
bool PlatformInit(bool headless);
// Called once by main() after the entry returns; safe to call when PlatformInit failed.
void PlatformQuit();
