// Trying a stage: with --stage N the program goes from the start-up loading scene straight into a
// game at stage N (4 is the end stage), with the lives and credits of the settings. The game runs as
// any other and returns to the title when it ends; it is never offered for saving as a replay, since
// a replay always starts at stage 1. Only the first game of a run starts this way. With --from the
// map starts at that position, with --invincible nothing hurts the ship, and while the trial game
// runs F5 starts it again from the data folder's files as they are now, so an author sees an edit at
// once.
#pragma once
#include <cstdint>

// Called by the main loop's harness hook after every scene call.
void StageTrialAfterScene();

// The key code that restarts a trial game (F5).
constexpr uint8_t kKeyTrialRestart = 63;
