// The front-end poll over the headless input backends: no controller means ReadJoystick reports 0 and
// leaves its buffer alone; a scripted keyboard and a controller attached later are folded together
// with the settings' key table, and the trigger sees the result.
#include <gtest/gtest.h>

#include <cstring>

#include "devices/input/input_devices.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "state/input_state.h"
#include "state/settings.h"

namespace {

TEST(InputPoll, KeyboardAloneThenScriptedControllerFolded) {
    PlatformInit(true);
    ASSERT_EQ(CreateInput(nullptr, nullptr), 1);  // no controller is no error

    JoyState untouched;
    std::memset(&untouched, 0x5A, sizeof untouched);
    EXPECT_EQ(ReadJoystick(&untouched), 0);
    for (size_t i = 0; i < sizeof untouched; ++i)
        ASSERT_EQ(reinterpret_cast<uint8_t*>(&untouched)[i], 0x5A) << i;

    std::memset(SystemData.keyTable, 0, sizeof SystemData.keyTable);
    SystemData.slotAttackA = 0;
    SystemData.slotAttackB = 1;
    SystemData.slotConfirm = 2;
    SystemData.slotPause = 10;
    SystemData.slotScreenshot = 5;
    WriteSystemActionKeys();

    uint8_t keys[256] = {};
    keys[kKeyX] = 0x80;
    keys[kKeyRight] = 0x80;
    KeyboardSetScripted(keys);
    PollInput();
    EXPECT_EQ(KeyState[kKeyX], 0x80);
    EXPECT_EQ(KeyState[kKeyZ], 0);

    JoystickState joy{};
    joy.axes[0] = -100;
    joy.axes[1] = 99;
    joy.buttons[0] = 0x80;
    joy.buttons[10] = 0x80;
    JoystickSetScripted(&joy);
    PollInput();
    EXPECT_EQ(KeyState[kKeyX], 0x80);      // button 1 up, keyboard still holds it
    EXPECT_EQ(KeyState[kKeyRight], 0x80);  // stick points left, keyboard holds right
    EXPECT_EQ(KeyState[kKeyLeft], 0x80);
    EXPECT_EQ(KeyState[kKeyDown], 0);  // 99 is centred
    EXPECT_EQ(KeyState[kKeyZ], 0x80);
    EXPECT_EQ(KeyState[kKeyEscape], 0x80);

    JoyState read{};
    ASSERT_EQ(ReadJoystick(&read), 1);
    EXPECT_EQ(read.x, -100);
    EXPECT_EQ(read.y, 99);
    EXPECT_EQ(read.buttons[10], 0x80);

    // Releasing the button releases its key on the next poll; the trigger fires once per press.
    KeyHeld[kKeyEscape] = 0;
    EXPECT_EQ(KeyTrigger(KeyState, kKeyEscape, -1), 1);
    PollInput();
    EXPECT_EQ(KeyTrigger(KeyState, kKeyEscape, -1), 0);
    joy.buttons[10] = 0;
    JoystickSetScripted(&joy);
    PollInput();
    EXPECT_EQ(KeyState[kKeyEscape], 0);
    EXPECT_EQ(KeyTrigger(KeyState, kKeyEscape, -1), 0);
    ReleaseInput();
}

}  // namespace
