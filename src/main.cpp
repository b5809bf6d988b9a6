// Process entry: parses the harness options (refusing bad ones before anything opens), picks the
// platform backend, then runs the system's entry.
#include <cstdio>

#include "platform/joystick.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/harness.h"

int main(int argc, char** argv) {
    int32_t rc = ParseHarnessOptions(argc, argv, &HarnessOptions);
    if (rc != 0) return rc;
    if (!PlatformInit(HarnessOptions.headless)) return 1;
    if (!HarnessOptions.joyFile.empty()) {
        // A scripted controller is attached from the start, so input start-up finds it.
        JoystickState centred{};
        for (uint32_t& p : centred.povs) p = 0xFFFFFFFFu;
        JoystickSetScripted(&centred);
    }
    int32_t code = AppMain(nullptr, 1);
    PlatformQuit();
    return code;
}
