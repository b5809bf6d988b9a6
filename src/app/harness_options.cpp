/*
 * Defines the one options record, holding its defaults until main() parses into it.
 */
#include "app/harness_options.h"

HarnessOptionsRec HarnessOptions;
