// Message boxes. The line on stderr is always written, so that failures are visible in logs and
// headless runs; a backend with a desktop also shows a modal box.
#include "platform/message_box.h"

#include <cstdio>

#include "platform/common/backend.h"

void ShowMessageBox(WindowHandle owner, const char* text, const char* caption) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if (Backend().messageBox) Backend().messageBox(owner, text, caption);
}
