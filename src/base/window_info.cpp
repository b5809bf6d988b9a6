/*
 * Defines the one shared window record, all zero until it is filled.
 */
#include "base/window_info.h"

WindowInfoRec WindowInfo;
