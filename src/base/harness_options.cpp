/*
 * Defines the one shared options record, starting from its members' declared defaults.
 */
#include "base/harness_options.h"

HarnessOptionsRec HarnessOptions;
