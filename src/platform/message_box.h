// Modal message box with an OK button, for failures the user must see. The headless backend writes
// one line "caption: text" on stderr and returns at once; so does the SDL backend when no box can be shown.
#pragma once
#include "platform/window.h"

// Called by the failing operation itself (loaders, device start-up, the single-instance check);
// owner may be null.
void ShowMessageBox(WindowHandle owner, const char* text, const char* caption);
