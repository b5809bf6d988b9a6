// The logo, title screen, title menu, options scene and game-start step (see title.h).
#include "frontend/title.h"

uint8_t TitleProgress = 0;
int32_t MenuCursor = 0;
uint8_t MenuChoice = 0;
int32_t LogoFadeResult = 0;
int8_t OptionsCursor = 0;
int32_t OptionsLeaving = 0;
