// The scene procedure: every screen of the program is one, called by the main loop at most once a
// frame. A scene hands over by storing another in CurrentScene (state/scene.h); its result is not used.
#pragma once
#include <cstdint>

#include "platform/window.h"

using SceneProc = int32_t (*)(WindowHandle window);
