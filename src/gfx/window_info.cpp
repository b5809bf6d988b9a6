/*
 * Gives the shared window record its single definition.
 */
#include "gfx/window_info.h"

// Static storage: every field starts zero or null.
WindowInfoRec WindowInfo;
