// The --trace writer: after each game frame's task run, one JSON line with the game status and every
// live object of the object list, in list order. Content authors debug scripts with it and tests
// look inside a running game through it. Nothing is written unless the harness names a trace file.
#pragma once
#include <cstdio>
#include <string>

// The --trace file; empty: no trace. Set once by main() at start-up.
extern std::string TraceFilePath;

// Call right after the object list has run, before frameCounter moves on, so that "frame" is the
// number the replay records use. Opens (truncating) TraceFilePath on the first call.
void TraceGameFrame();

// Formats the line for the current state (without the line end); for tests.
std::string FormatTraceLine();

// Closes the trace file; called by the teardown. Safe when none is open.
void CloseTrace();
