// The fade overlay and the shared front-end flags (see fade.h). The overlay is part 1 blended over
// the whole frame with table level / 10, so level 100 (table 10) covers the picture completely.
#include "frontend/fade.h"

#include "content/interface_parts.h"
#include "frontend/front_draw.h"

uint8_t FadeInLevel = 100;
uint8_t FadeOutLevel = 10;
uint8_t ChoiceMade = 0;

namespace {

void DrawOverlay(uint8_t level) {
    DrawPart(kPartOverlay, 0, 0, kOpaque, DRAW_BLEND, level / 10);
}
}  // namespace

int32_t FadeInStep() {
    if (FadeInLevel < 10) return kFadeInDone;
    DrawOverlay(FadeInLevel);
    FadeInLevel--;
    return kFadeRunning;
}

int32_t FadeOutStep() {
    DrawOverlay(FadeOutLevel);
    if (FadeOutLevel > 100) return kFadeOutDone;
    FadeOutLevel++;
    return kFadeRunning;
}
