// Trying a stage: with --stage N the program goes from the start-up loading scene straight into a
// game at stage N (4 is the end stage), with the lives and credits of the settings. The game runs as
// any other and returns to the title when it ends; it is never offered for saving as a replay, since
// a replay always starts at stage 1. Only the first game of a run starts this way.
#pragma once

// Called by the main loop's harness hook after every scene call.
void StageTrialAfterScene();
