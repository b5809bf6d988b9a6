// Keyboard and joystick of the chosen backend, and the scripted stand-ins of the harness, which take
// over from the real devices in every backend once set.
#include <cstring>

#include "platform/common/backend.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"

namespace {
// Kept apart from the state array, so a script with no key held still overrides the real keyboard.
bool gKeysScripted = false;
uint8_t gKeyScript[256];
bool gJoyScripted = false;
JoystickState gJoyScript;
}  // namespace

// The 256 bytes are copied, so the caller may reuse its array; null hands reading back to the
// device.
void KeyboardSetScripted(const uint8_t state[256]) {
    gKeysScripted = state != nullptr;
    if (state == nullptr) return;
    std::memcpy(gKeyScript, state, sizeof(gKeyScript));
}

void KeyboardRead(uint8_t state[256]) {
    if (gKeysScripted) {
        std::memcpy(state, gKeyScript, 256);
        return;
    }
    // Cleared first, so keys the backend does not write read as up.
    std::memset(state, 0, 256);
    Backend().keyboardRead(state);
}

bool KeyboardSetBinding(uint8_t dik, const char* keyName) {
    if (dik == 0 || keyName == nullptr) return false;
    return Backend().keyboardSetBinding(dik, keyName);
}

int32_t JoystickOpen() {
    // The real device stays unopened here, so once the script is removed, reads reach a joystick
    // this call never opened.
    if (gJoyScripted) return 1;
    return Backend().joystickOpen();
}

void JoystickAddMappings(const char* path) {
    if (path == nullptr || Backend().joystickAddMappings == nullptr) return;
    Backend().joystickAddMappings(path);
}

void JoystickClose() {
    // Closing leaves a script in force; only JoystickSetScripted(nullptr) ends it.
    Backend().joystickClose();
}

void JoystickSetScripted(const JoystickState* state) {
    gJoyScripted = state != nullptr;
    if (state != nullptr) gJoyScript = *state;
}

int32_t JoystickRead(JoystickState* state) {
    if (gJoyScripted) {
        *state = gJoyScript;
        return 1;
    }
    return Backend().joystickRead(state);
}
