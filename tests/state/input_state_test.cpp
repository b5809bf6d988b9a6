// Key triggers with every kind of repeat count, joystick folding into the key state, and the fixed
// action keys written into the key table.
#include "state/input_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/input/input_devices.h"
#include "state/settings.h"

namespace {

// Runs the trigger once per character of `held` ('#' down, '.' up) and returns the frames on which it
// fired.
std::vector<int> TriggerFrames(const std::string& held, int32_t repeat, int key = kKeyEnter) {
    uint8_t state[kKeyCount] = {};
    KeyHeld[key] = 0;
    KeyRepeat[key] = 0;
    std::vector<int> frames;
    for (size_t f = 0; f < held.size(); ++f) {
        state[key] = held[f] == '#' ? 0x80 : 0;
        if (KeyTrigger(state, key, repeat)) frames.push_back(static_cast<int>(f));
    }
    return frames;
}

TEST(KeyTrigger, RepeatCountsTable) {
    const std::string held40(40, '#');
    struct Case {
        std::string held;
        int32_t repeat;
        std::vector<int> frames;
    } cases[] = {
        {"..###..##.", -1, {2, 7}},  // once per press
        {"####.##", 0, {0, 1, 2, 3, 5, 6}},
        {held40, 15, {0, 16, 32}},  // menu cursors: first frame, then every 16
        {held40, 5, {0, 6, 12, 18, 24, 30, 36}},
        {"###.###", 1, {0, 2, 4, 6}},
        {held40, -30, {0}},  // other negatives never reach zero
        {"##.##", -30, {0, 3}},
        {"#.#.#", 50, {0, 2, 4}},  // a release always rearms
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TriggerFrames(c.held, c.repeat), c.frames) << c.held << " repeat " << c.repeat;
    }
}

TEST(KeyTrigger, HeldFlagIsSharedAcrossStateArrays) {
    // A press reported through one array is not reported again through another while still held.
    uint8_t menu[kKeyCount] = {}, game[kKeyCount] = {};
    KeyHeld[kKeyEscape] = 0;
    menu[kKeyEscape] = game[kKeyEscape] = 0x80;
    EXPECT_EQ(KeyTrigger(game, kKeyEscape, -1), 1);
    EXPECT_EQ(KeyTrigger(menu, kKeyEscape, -1), 0);
    menu[kKeyEscape] = 0;
    EXPECT_EQ(KeyTrigger(menu, kKeyEscape, -1), 0);
    menu[kKeyEscape] = 0x80;
    EXPECT_EQ(KeyTrigger(menu, kKeyEscape, -1), 1);
    EXPECT_EQ(KeyTrigger(menu, -1, 0), 0);
    EXPECT_EQ(KeyTrigger(menu, 256, 0), 0);
}

TEST(FoldJoystick, StickThresholdsAndKeyboardNeverReleased) {
    const uint8_t table[kKeySlotCount] = {kKeyZ, kKeyX, kKeyEnter, 0, 0, kKeyF12, 0, 0, 0, 0, kKeyEscape};
    struct Case {
        int32_t x, y;
        bool left, up, right, down;
    } cases[] = {
        {0, 0, false, false, false, false},     {-99, 99, false, false, false, false},
        {-100, 0, true, false, false, false},   {100, -100, false, true, true, false},
        {1000, 1000, false, false, true, true}, {-1000, -1000, true, true, false, false},
    };
    for (const Case& c : cases) {
        uint8_t state[kKeyCount] = {};
        state[kKeyLeft] = 0x80;  // held on the keyboard: the stick must not release it
        JoyState joy{};
        joy.x = c.x;
        joy.y = c.y;
        FoldJoystick(state, joy, table);
        EXPECT_EQ(state[kKeyLeft], 0x80) << c.x;
        EXPECT_EQ(state[kKeyUp], c.up ? 0x80 : 0) << c.x << "," << c.y;
        EXPECT_EQ(state[kKeyRight], c.right ? 0x80 : 0) << c.x << "," << c.y;
        EXPECT_EQ(state[kKeyDown], c.down ? 0x80 : 0) << c.x << "," << c.y;
        uint8_t fresh[kKeyCount] = {};
        FoldJoystick(fresh, joy, table);
        EXPECT_EQ(fresh[kKeyLeft], c.left ? 0x80 : 0) << c.x;
    }
}

TEST(FoldJoystick, ButtonsPressSlotKeysAndNeverReleaseKeyboard) {
    const uint8_t table[kKeySlotCount] = {kKeyZ, kKeyX, kKeyEnter, 0, 0, kKeyF12, 0, 0, 0, 0, kKeyEscape};
    uint8_t state[kKeyCount] = {};
    state[kKeyX] = 0x80;    // keyboard holds slot 1's key, button 1 is up
    state[kKeyF12] = 0x01;  // a byte without bit 7 counts as up and is overwritten
    JoyState joy{};
    joy.buttons[0] = 0x80;
    joy.buttons[5] = 0;
    joy.buttons[10] = 0x80;
    joy.buttons[11] = 0x80;  // beyond the eleven slots: ignored
    FoldJoystick(state, joy, table);
    EXPECT_EQ(state[kKeyZ], 0x80);
    EXPECT_EQ(state[kKeyX], 0x80);
    EXPECT_EQ(state[kKeyEnter], 0);
    EXPECT_EQ(state[kKeyF12], 0);
    EXPECT_EQ(state[kKeyEscape], 0x80);
}

TEST(FoldJoystick, StartAndBackPressThePauseAndScreenshotKeysWhateverTheButtons) {
    const uint8_t table[kKeySlotCount] = {kKeyZ, kKeyX, kKeyEnter, 0, 0, kKeyF12, 0, 0, 0, 0, kKeyEscape};
    const SystemDataRec saved = SystemData;
    const struct {
        const char* what;
        uint8_t slotPause, slotScreenshot;
        uint8_t pause, screenshot;
        std::vector<int> down;
    } cases[] = {
        {"no flags (a raw device, a --joy script)", 10, 5, 0, 0, {}},
        {"Start", 10, 5, 0x80, 0, {kKeyEscape}},
        {"Back", 10, 5, 0, 0x80, {kKeyF12}},
        {"both", 10, 5, 0x80, 0x80, {kKeyEscape, kKeyF12}},
        {"a byte without bit 7 is up", 10, 5, 0x01, 0x7F, {}},
        {"the pause slot moved to button 0", 0, 5, 0x80, 0, {kKeyZ}},
        {"a slot past the table (a damaged settings file)", 200, 11, 0x80, 0x80, {}},
        {"a slot whose key is none", 3, 4, 0x80, 0x80, {}},
    };
    for (const auto& c : cases) {
        SystemData.slotPause = c.slotPause;
        SystemData.slotScreenshot = c.slotScreenshot;
        uint8_t state[kKeyCount] = {};
        JoyState joy{};
        joy.pause = c.pause;
        joy.screenshot = c.screenshot;
        FoldJoystick(state, joy, table);
        std::vector<int> down;
        for (int k = 0; k < kKeyCount; ++k) {
            if (state[k] != 0) down.push_back(k);
        }
        EXPECT_EQ(down, c.down) << c.what;
    }
    SystemData = saved;
}

TEST(ActionKeys, WrittenInOrderLastWinsOutOfRangeIgnored) {
    uint8_t table[kKeySlotCount + 1] = {};
    table[kKeySlotCount] = 0xEE;  // guard byte past the table
    WriteActionKeys(table, 0, 1, 2, 10, 5);
    EXPECT_EQ(table[0], kKeyZ);
    EXPECT_EQ(table[1], kKeyX);
    EXPECT_EQ(table[2], kKeyEnter);
    EXPECT_EQ(table[10], kKeyEscape);
    EXPECT_EQ(table[5], kKeyF12);
    EXPECT_EQ(table[3], 0);

    std::memset(table, 0, kKeySlotCount);
    WriteActionKeys(table, 3, 3, 3, 3, 3);  // confirm comes before pause and screenshot
    EXPECT_EQ(table[3], kKeyF12);
    WriteActionKeys(table, 4, 4, 4, 4, 200);
    EXPECT_EQ(table[4], kKeyEscape);
    EXPECT_EQ(table[kKeySlotCount], 0xEE);
}

}  // namespace
