// The first game controller, raw: axes scaled to -1000..1000, hats in hundredths of a degree
// (0xFFFFFFFF centred), 128 button bytes with bit 7 set while pressed. The controller in use is opened
// again when it is unplugged and plugged back in; while it is away it reads as centred with no button
// down. With a harness joystick script (--joy) the state comes from the script instead.
#pragma once
#include <cstdint>

struct JoystickState {
    int32_t axes[6];  // x, y, z, rotation x, y, z
    int32_t sliders[2];
    uint32_t povs[4];
    uint8_t buttons[128];
};

// Called by CreateInput: opens the first controller that opens. 1 when one is in use, 0 when none.
int32_t JoystickOpen();
// Called by ReleaseInput; safe when none is open.
void JoystickClose();
// Called each frame by ReadJoystick (and by the key configuration screen): 1 when a controller is in
// use (state filled), 0 when none (state untouched).
int32_t JoystickRead(JoystickState* state);
// Called by the harness: a scripted controller is attached and reads as `state` from now on. Null
// goes back to the real controller.
void JoystickSetScripted(const JoystickState* state);
