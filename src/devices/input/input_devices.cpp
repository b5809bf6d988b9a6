// Input devices over the platform layer. The platform keeps the keyboard always available and
// re-opens a controller that was unplugged and plugged back in, so the reads here only translate the
// controller into the extended joystick state and report whether a controller is in use.
#include "devices/input/input_devices.h"

#include <cstring>

#include "platform/joystick.h"
#include "platform/keyboard.h"

InputDevicesRec InputDevices;

int CreateInput(WindowHandle, void*) {
    InputDevices.keyboard = 1;
    // A missing controller is no error: the game runs on the keyboard alone.
    InputDevices.joystick = JoystickOpen() ? 1 : 0;
    return 1;
}

void ReadKeyboard(uint8_t* buffer) {
    if (!InputDevices.keyboard) return;
    KeyboardRead(buffer);
}

int ReadJoystick(JoyState* state) {
    // The platform knows whether a controller is in use: the one opened at start-up (kept across
    // unplugging) or a scripted one the harness attaches after start-up.
    JoystickState raw;
    if (!JoystickRead(&raw)) return 0;
    state->x = raw.axes[0];
    state->y = raw.axes[1];
    state->z = raw.axes[2];
    state->rx = raw.axes[3];
    state->ry = raw.axes[4];
    state->rz = raw.axes[5];
    state->slider[0] = raw.sliders[0];
    state->slider[1] = raw.sliders[1];
    std::memcpy(state->pov, raw.povs, sizeof state->pov);
    std::memcpy(state->buttons, raw.buttons, sizeof state->buttons);
    // The controller reports positions only; the motion and force axes read as zero.
    std::memset(&state->vx, 0, offsetof(JoyState, pause) - offsetof(JoyState, vx));
    state->pause = raw.pause;
    state->screenshot = raw.screenshot;
    return 1;
}

void ReleaseInput() {
    if (InputDevices.joystick) JoystickClose();
    InputDevices.joystick = 0;
    InputDevices.keyboard = 0;
}
