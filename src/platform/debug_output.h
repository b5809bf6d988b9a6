// The program's debug-output channel: text meant for whoever debugs the program, not for the player.
// It reaches stderr only when ZELVANE_DEBUG=1 is set, so an ordinary run prints nothing of it. Messages
// for the user (message boxes, the audio note) never go through here.
#pragma once

// True when ZELVANE_DEBUG=1; read once, at the first call.
bool DebugOutputEnabled();
// Called at exit by the shell ("AAA\n") and by the video layer when the picture's place changes.
void DebugOutput(const char* text);
