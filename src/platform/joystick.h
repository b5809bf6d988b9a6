// The first game controller: axes scaled to -1000..1000, hats in hundredths of a degree (0xFFFFFFFF
// centred), 128 button bytes with bit 7 set while pressed. A pad the system knows the layout of (a
// mapped pad) reads in one fixed order: buttons A, B, X, Y, Back, Guide, Start, left stick, right stick,
// left shoulder, right shoulder, d-pad up, down, left, right = 0..14, left and right trigger = 15, 16,
// the rest from 17; axes left stick x, y, then right stick as rotation x, y, triggers as the sliders
// (0..1000); the d-pad also moves x, y and the first hat. Any other device reads raw, in its own
// numbers. The controller in use is opened again when it is unplugged and plugged back in; while it is
// away it reads as centred with no button down. With a harness joystick script (--joy) the state comes
// from the script instead.
#pragma once
#include <cstdint>

struct JoystickState {
    int32_t axes[6];  // x, y, z, rotation x, y, z
    int32_t sliders[2];
    uint32_t povs[4];
    uint8_t buttons[128];
    // Bit 7 while a mapped pad's Start (pause) or Back (screenshot) is down, whatever actions its
    // numbered buttons have; always 0 on a raw device.
    uint8_t pause;
    uint8_t screenshot;
};

// Called once at start-up by the app, before CreateInput, with the file of extra pad layouts in the
// user folder (SDL's gamecontrollerdb.txt format). A missing file is no error.
void JoystickAddMappings(const char* path);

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
