// Message boxes. The line on stderr is always written, so that failures are visible in logs and
// headless runs; the SDL backend also shows a modal box.
#include "platform/message_box.h"

#include <cstdio>

#include "platform/platform.h"
#include "platform/sdl_internal.h"

void ShowMessageBox(WindowHandle owner, const char* text, const char* caption) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if (PlatformHeadless()) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, SdlWindowOf(owner));
}
