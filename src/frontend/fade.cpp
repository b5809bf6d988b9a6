// The fade overlay and the shared front-end flags (see fade.h).
#include "frontend/fade.h"

uint8_t FadeInLevel = 100;
uint8_t FadeOutLevel = 10;
uint8_t ChoiceMade = 0;
