// Backend choice: the one list of backends this build has, and the table in force. Until a backend is
// chosen the headless one answers, so that code run before start-up (and tests) never touches a device.
#include "platform/platform.h"

#include "platform/common/backend.h"

namespace {
const PlatformBackend* gActive = &kHeadlessBackend;
bool gStarted = false;
}  // namespace

const PlatformBackend& Backend() {
    return *gActive;
}

bool PlatformInit(bool headless) {
#if ZELVANE_WEB
    const PlatformBackend* wanted = headless ? &kHeadlessBackend : &kWebBackend;
#else
    const PlatformBackend* wanted = headless ? &kHeadlessBackend : &kSdlBackend;
#endif
    if (gStarted && gActive == wanted) return true;
    PlatformQuit();
    gStarted = wanted->init();
    // A backend that did not start is never called.
    gActive = gStarted ? wanted : &kHeadlessBackend;
    return gStarted;
}

void PlatformQuit() {
    if (gStarted) gActive->quit();
    gStarted = false;
    gActive = &kHeadlessBackend;
}
