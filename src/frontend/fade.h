// The fade overlay and the flags every front-end screen shares: the logo, title, menus, options,
// the replay selection and the key configuration fade in and out by blending the overlay picture
// (part 1) over the frame at a level of 0..10, and a choice made in one menu blocks its input until
// the next scene clears ChoiceMade.
#pragma once
#include <cstdint>

extern uint8_t FadeInLevel;   // 100 at program start; a scene entered with a fade-in is given 100
extern uint8_t FadeOutLevel;  // 10 at program start; set to 10 when a choice is made
extern uint8_t ChoiceMade;    // 1 from a menu choice until the next scene clears it

constexpr int32_t kFadeRunning = -999;
constexpr int32_t kFadeInDone = 3;
constexpr int32_t kFadeOutDone = 2;

// Called once per frame while a scene fades in: kFadeInDone once the level is below 10 (nothing
// drawn), otherwise draws the overlay at FadeInLevel / 10, lowers the level and returns kFadeRunning.
int32_t FadeInStep();
// Called once per frame while a scene fades out: draws the overlay at FadeOutLevel / 10, then
// kFadeOutDone once the level is above 100, otherwise raises it and returns kFadeRunning.
int32_t FadeOutStep();
