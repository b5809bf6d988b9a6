// Keyboard and first game controller, read raw: the keyboard as a 256-byte array indexed by
// DirectInput key code (bit 7 = down), the controller as the extended joystick state with every
// axis in -1000..1000 and 128 button bytes (bit 7 = pressed). Interpretation (assignment, triggers)
// belongs to the input state module. The keyboard is required; the game runs without a controller.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/window.h"

// The extended joystick state: the 272 bytes of the layout the key configuration and the input folding
// read, then the two fixed buttons of a mapped pad. Only x, y, buttons 0..10 and those two are used by
// the game.
struct JoyState {
    int32_t x, y, z;
    int32_t rx, ry, rz;
    int32_t slider[2];
    uint32_t pov[4];
    uint8_t buttons[128];
    int32_t vx, vy, vz;
    int32_t vrx, vry, vrz;
    int32_t vslider[2];
    int32_t ax, ay, az;
    int32_t arx, ary, arz;
    int32_t aslider[2];
    int32_t fx, fy, fz;
    int32_t frx, fry, frz;
    int32_t fslider[2];
    uint8_t pause;       // bit 7: a mapped pad's Start, which pauses whatever button 0..10 does
    uint8_t screenshot;  // bit 7: a mapped pad's Back, which takes the screenshot
};
static_assert(offsetof(JoyState, buttons) == 48);
static_assert(offsetof(JoyState, pause) == 272);

struct InputDevicesRec {
    int keyboard;  // 1 while the keyboard is open
    int joystick;  // 1 when a controller was opened at start-up
};
extern InputDevicesRec InputDevices;

// Called once at start-up after the display and sound. 1 usable (keyboard at least), 0 failed
// after a "DirectInput" message box owned by the window. The instance argument is unused here.
int CreateInput(WindowHandle window, void* instance);
// Called every frame by the input poll and the input task. A failed read leaves the buffer as it was.
void ReadKeyboard(uint8_t* buffer);
// 0 without a controller (buffer untouched); otherwise 1 whether or not the state was read.
int ReadJoystick(JoyState* state);
// Called by the teardown.
void ReleaseInput();
