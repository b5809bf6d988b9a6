// The first game controller through SDL. A device SDL has a layout for (its own database, the user's
// gamecontrollerdb.txt, SDL_GAMECONTROLLERCONFIG) is read through the game-controller layer in the
// fixed order of platform/joystick.h, so a common pad plays unconfigured; any other device is read raw,
// in its own numbers. The controller in use is remembered so that unplugging and plugging it back in
// resumes it; where controllers show only once used (a browser), the first to arrive is taken.
#include <cstdio>
#include <cstring>

#include "platform/sdl/sdl_internal.h"

namespace {
SDL_Joystick* gJoystick = nullptr;
SDL_GameController* gPad = nullptr;  // set with gJoystick (its own joystick) when the device is mapped
bool gWanted = false;  // a controller was in use; take the next one that arrives after a removal
// Buttons that went down since the last read: a press shorter than a frame still counts once.
bool gPressed[128];

constexpr int kPadDpadUp = SDL_CONTROLLER_BUTTON_DPAD_UP;
constexpr int kPadTriggerLeft = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
constexpr int kPadTriggerRight = kPadTriggerLeft + 1;
// A trigger counts as a button from a third of its travel.
constexpr Sint16 kTriggerPressed = 32767 / 3;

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

// A mapped pad's button in our numbering: the triggers sit right after the d-pad, so SDL's later
// buttons move two along.
int PadButtonSlot(int button) {
    return button < kPadTriggerLeft ? button : button + 2;
}

void Close() {
    if (gPad != nullptr) {
        SDL_GameControllerClose(gPad);  // closes its joystick too
    } else if (gJoystick != nullptr) {
        SDL_JoystickClose(gJoystick);
    }
    gPad = nullptr;
    gJoystick = nullptr;
    std::memset(gPressed, 0, sizeof gPressed);
}

bool Open(int index) {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0 && SDL_IsGameController(index)) {
        gPad = SDL_GameControllerOpen(index);
        if (gPad != nullptr) {
            gJoystick = SDL_GameControllerGetJoystick(gPad);
            return true;
        }
    }
    gJoystick = SDL_JoystickOpen(index);
    return gJoystick != nullptr;
}

bool OpenFirst() {
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        if (Open(i)) return true;
    }
    return false;
}

void ReadRaw(JoystickState* state) {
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
}

void ReadMapped(JoystickState* state) {
    state->axes[0] = ScaleAxis(SDL_GameControllerGetAxis(gPad, SDL_CONTROLLER_AXIS_LEFTX));
    state->axes[1] = ScaleAxis(SDL_GameControllerGetAxis(gPad, SDL_CONTROLLER_AXIS_LEFTY));
    state->axes[3] = ScaleAxis(SDL_GameControllerGetAxis(gPad, SDL_CONTROLLER_AXIS_RIGHTX));
    state->axes[4] = ScaleAxis(SDL_GameControllerGetAxis(gPad, SDL_CONTROLLER_AXIS_RIGHTY));
    const Sint16 left = SDL_GameControllerGetAxis(gPad, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    const Sint16 right = SDL_GameControllerGetAxis(gPad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    state->sliders[0] = ScaleAxis(left);
    state->sliders[1] = ScaleAxis(right);
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        const int slot = PadButtonSlot(b);
        if (slot >= 128) break;
        const bool down = SDL_GameControllerGetButton(gPad, static_cast<SDL_GameControllerButton>(b));
        state->buttons[slot] = down || gPressed[slot] ? 0x80 : 0;
    }
    state->buttons[kPadTriggerLeft] = left >= kTriggerPressed || gPressed[kPadTriggerLeft] ? 0x80 : 0;
    state->buttons[kPadTriggerRight] = right >= kTriggerPressed || gPressed[kPadTriggerRight] ? 0x80 : 0;
    // From the latched buttons, so a d-pad tap between two frames still moves once.
    const bool up = state->buttons[kPadDpadUp] != 0;
    const bool down = state->buttons[SDL_CONTROLLER_BUTTON_DPAD_DOWN] != 0;
    const bool leftward = state->buttons[SDL_CONTROLLER_BUTTON_DPAD_LEFT] != 0;
    const bool rightward = state->buttons[SDL_CONTROLLER_BUTTON_DPAD_RIGHT] != 0;
    if (leftward != rightward) state->axes[0] = leftward ? -1000 : 1000;
    if (up != down) state->axes[1] = up ? -1000 : 1000;
    Uint8 hat = SDL_HAT_CENTERED;
    if (up != down) hat |= up ? SDL_HAT_UP : SDL_HAT_DOWN;
    if (leftward != rightward) hat |= leftward ? SDL_HAT_LEFT : SDL_HAT_RIGHT;
    state->povs[0] = HatToPov(hat);
    state->pause = state->buttons[SDL_CONTROLLER_BUTTON_START];
    state->screenshot = state->buttons[SDL_CONTROLLER_BUTTON_BACK];
}

bool IsOurs(SDL_JoystickID which) {
    return gJoystick != nullptr && which == SDL_JoystickInstanceID(gJoystick);
}
}  // namespace

int32_t SdlJoystickOpen() {
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0) return 0;
    if (gJoystick == nullptr && !OpenFirst()) return 0;
    gWanted = true;
    return 1;
}

int32_t SdlJoystickAwait() {
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0) return 0;
    if (gJoystick == nullptr) OpenFirst();
    gWanted = true;
    return 1;
}

void SdlJoystickClose() {
    Close();
    gWanted = false;
}

int32_t SdlJoystickRead(JoystickState* state) {
    if (!gWanted) return 0;
    Neutral(state);
    if (gJoystick == nullptr) return 1;  // unplugged: centred, nothing pressed
    if (gPad != nullptr) {
        ReadMapped(state);
    } else {
        ReadRaw(state);
    }
    std::memset(gPressed, 0, sizeof gPressed);
    return 1;
}

void SdlJoystickAddMappings(const char* path) {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return;
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    if (file == nullptr) return;  // most users have none
    if (SDL_GameControllerAddMappingsFromRW(file, 1) < 0)
        std::fprintf(stderr, "zelvane: %s: %s\n", path, SDL_GetError());
}

void JoystickHandleButtonEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_JOYBUTTONDOWN:
            // A mapped pad's presses come as controller events, in our numbering.
            if (gPad != nullptr || !IsOurs(event.jbutton.which) || event.jbutton.button >= 128) return;
            gPressed[event.jbutton.button] = true;
            return;
        case SDL_CONTROLLERBUTTONDOWN: {
            if (gPad == nullptr || !IsOurs(event.cbutton.which)) return;
            const int slot = PadButtonSlot(event.cbutton.button);
            if (slot < 128) gPressed[slot] = true;
            return;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (gPad == nullptr || !IsOurs(event.caxis.which) || event.caxis.value < kTriggerPressed) return;
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) gPressed[kPadTriggerLeft] = true;
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) gPressed[kPadTriggerRight] = true;
            return;
        default:
            return;
    }
}

void JoystickHandleDeviceEvent(const SDL_Event& event) {
    if (event.type == SDL_JOYDEVICEREMOVED) {
        if (IsOurs(event.jdevice.which)) Close();
    } else if (event.type == SDL_JOYDEVICEADDED) {
        if (gWanted && gJoystick == nullptr) Open(event.jdevice.which);
    }
}
