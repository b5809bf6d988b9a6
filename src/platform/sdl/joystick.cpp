// The first game controller through SDL's raw joystick interface (no game-controller remapping, so
// button numbers are the device's own, as the key configuration screen expects). The controller in use
// is remembered so that unplugging and plugging it back in resumes it.
#include <cstring>

#include "platform/sdl/sdl_internal.h"

namespace {
SDL_Joystick* gJoystick = nullptr;
bool gWanted = false;  // a controller was in use; take the next one that arrives after a removal
// Buttons that went down since the last read: a press shorter than a frame still counts once.
bool gPressed[128];

int32_t ScaleAxis(Sint16 v) {
    int32_t s = static_cast<int32_t>(v) * 1000 / 32767;
    return s < -1000 ? -1000 : (s > 1000 ? 1000 : s);
}

uint32_t HatToPov(Uint8 hat) {
    switch (hat) {
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        default:
            return 0xFFFFFFFFu;
    }
}

void Neutral(JoystickState* s) {
    std::memset(s, 0, sizeof(*s));
    for (uint32_t& p : s->povs) p = 0xFFFFFFFFu;
}

bool OpenFirst() {
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        gJoystick = SDL_JoystickOpen(i);
        if (gJoystick != nullptr) return true;
    }
    return false;
}
}  // namespace

int32_t SdlJoystickOpen() {
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0) return 0;
    if (gJoystick == nullptr && !OpenFirst()) return 0;
    gWanted = true;
    return 1;
}

void SdlJoystickClose() {
    if (gJoystick != nullptr) SDL_JoystickClose(gJoystick);
    gJoystick = nullptr;
    gWanted = false;
    std::memset(gPressed, 0, sizeof gPressed);
}

int32_t SdlJoystickRead(JoystickState* state) {
    if (!gWanted) return 0;
    Neutral(state);
    if (gJoystick == nullptr) return 1;  // unplugged: centred, nothing pressed
    int axes = SDL_JoystickNumAxes(gJoystick);
    for (int a = 0; a < axes && a < 8; ++a) {
        int32_t v = ScaleAxis(SDL_JoystickGetAxis(gJoystick, a));
        if (a < 6) {
            state->axes[a] = v;
        } else {
            state->sliders[a - 6] = v;
        }
    }
    int hats = SDL_JoystickNumHats(gJoystick);
    for (int h = 0; h < hats && h < 4; ++h) state->povs[h] = HatToPov(SDL_JoystickGetHat(gJoystick, h));
    int buttons = SDL_JoystickNumButtons(gJoystick);
    for (int b = 0; b < buttons && b < 128; ++b) {
        state->buttons[b] = SDL_JoystickGetButton(gJoystick, b) || gPressed[b] ? 0x80 : 0;
    }
    std::memset(gPressed, 0, sizeof gPressed);
    return 1;
}

void JoystickHandleButtonEvent(const SDL_Event& event) {
    if (event.type != SDL_JOYBUTTONDOWN || gJoystick == nullptr) return;
    if (event.jbutton.which != SDL_JoystickInstanceID(gJoystick) || event.jbutton.button >= 128) return;
    gPressed[event.jbutton.button] = true;
}

void JoystickHandleDeviceEvent(const SDL_Event& event) {
    if (event.type == SDL_JOYDEVICEREMOVED) {
        if (gJoystick != nullptr && SDL_JoystickInstanceID(gJoystick) == event.jdevice.which) {
            SDL_JoystickClose(gJoystick);
            gJoystick = nullptr;
            std::memset(gPressed, 0, sizeof gPressed);
        }
    } else if (event.type == SDL_JOYDEVICEADDED) {
        if (gWanted && gJoystick == nullptr) gJoystick = SDL_JoystickOpen(event.jdevice.which);
    }
}
