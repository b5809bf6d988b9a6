// The key configuration: slot assignment with the swap on collision, the key table rebuilt in the
// actions' order, and the screen's cursor, defaults row and once-only exit.
#include "frontend/key_config.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "front_fixture.h"

namespace {
using fronttest::FrontEnd;
using Slots = std::array<uint8_t, kKeyConfigSlots>;

TEST(AssignKeySlot, LowestButtonWithSwapTable) {
    struct Case {
        const char* what;
        Slots slots;
        int row;
        std::vector<int> pressed;
        Slots expected;
    } cases[] = {
        {"takes the button attack B holds: swap", {0, 1, 2, 10, 5}, 0, {1}, {1, 0, 2, 10, 5}},
        {"two buttons: the lowest wins", {0, 1, 2, 10, 5}, 0, {7, 3}, {3, 1, 2, 10, 5}},
        {"no button: unchanged", {0, 1, 2, 10, 5}, 2, {}, {0, 1, 2, 10, 5}},
        {"buttons above 10 are not slots", {0, 1, 2, 10, 5}, 1, {11, 40}, {0, 1, 2, 10, 5}},
        {"its own button: unchanged", {0, 1, 2, 10, 5}, 3, {10}, {0, 1, 2, 10, 5}},
        {"later row takes an earlier one's", {0, 1, 2, 10, 5}, 4, {0}, {5, 1, 2, 10, 0}},
        {"only the first equal one swaps", {3, 3, 2, 10, 5}, 2, {3}, {2, 3, 3, 10, 5}},
        {"free button: no swap", {0, 1, 2, 10, 5}, 0, {8}, {8, 1, 2, 10, 5}},
    };
    for (const Case& c : cases) {
        uint8_t buttons[128] = {};
        for (int b : c.pressed) buttons[b] = 0x80;
        Slots slots = c.slots;
        AssignKeySlot(slots.data(), c.row, buttons);
        EXPECT_EQ(slots, c.expected) << c.what;
    }
}

TEST(RebuildKeyTable, FixedKeysAtTheNewSlotsAndZeroElsewhere) {
    SystemData.slotAttackA = 3;
    SystemData.slotAttackB = 0;
    SystemData.slotConfirm = 7;
    SystemData.slotPause = 9;
    SystemData.slotScreenshot = 1;
    for (uint8_t& k : SystemData.keyTable) k = 99;
    RebuildKeyTable();
    const uint8_t expected[11] = {kKeyX, kKeyF12, 0, kKeyZ, 0, 0, 0, kKeyEnter, 0, kKeyEscape, 0};
    EXPECT_EQ(0, std::memcmp(SystemData.keyTable, expected, 11));

    // A shared slot goes to the later action; a slot past the table (damaged file) writes nothing.
    SystemData.slotAttackA = 4;
    SystemData.slotScreenshot = 4;
    SystemData.slotPause = 200;
    RebuildKeyTable();
    EXPECT_EQ(SystemData.keyTable[4], kKeyF12);
    for (int i : {2, 5, 6, 8, 9, 10}) EXPECT_EQ(SystemData.keyTable[i], 0) << i;
}

class KeyConfigScreen : public FrontEnd {
  protected:
    void SetUp() override {
        FrontEnd::SetUp();
        CurrentScene = KeyConfigScene;
        Frames(91);  // the fade-in
        ASSERT_LT(FadeInLevel, 10);
    }
};

TEST_F(KeyConfigScreen, CursorStopsAtBothEndsAndRepeats) {
    Frames(40, {kKeyUp});
    EXPECT_EQ(KeyConfigCursor, 0);
    Frame();
    Frame({kKeyDown});  // moves on the press
    EXPECT_EQ(KeyConfigCursor, 1);
    Frames(15, {kKeyDown});
    EXPECT_EQ(KeyConfigCursor, 1);
    Frame({kKeyDown});  // then every 16 frames
    EXPECT_EQ(KeyConfigCursor, 2);
    Frames(200, {kKeyDown});
    EXPECT_EQ(KeyConfigCursor, 6);
}

TEST_F(KeyConfigScreen, DefaultsRowRepeatsEvery31FramesWhileHeld) {
    KeyConfigSlots[0] = 9;
    KeyConfigCursor = kKeyRowDefaults;
    Frame({kKeyEnter});
    EXPECT_EQ(KeyConfigSlots[0], 0);
    KeyConfigSlots[0] = 9;
    Frames(30, {kKeyEnter});
    EXPECT_EQ(KeyConfigSlots[0], 9);
    Frame({kKeyEnter});
    EXPECT_EQ(KeyConfigSlots[0], 0);
}

TEST_F(KeyConfigScreen, ExitIsTakenOnceStoresSlotsAndRebuildsTheTable) {
    KeyConfigSlots[0] = 1;  // as if attack A had taken button 1
    KeyConfigSlots[1] = 0;
    KeyConfigCursor = kKeyRowExit;
    Frame({kKeyEnter});
    EXPECT_EQ(KeyConfigLeaving, 1);
    EXPECT_EQ(SystemData.slotAttackA, 1);
    EXPECT_EQ(SystemData.slotAttackB, 0);
    // During the fade-out the cursor and a second confirm do nothing.
    Frames(20, {kKeyUp});
    Frame();
    Frame({kKeyEnter});
    EXPECT_EQ(KeyConfigCursor, kKeyRowExit);
    EXPECT_EQ(CurrentScene, KeyConfigScene);
    // The fade-out from 10 ends once the level passes 100: 91 frames from the exit press.
    const int frames = UntilChange(200);
    EXPECT_EQ(frames + 23, 91);
    EXPECT_EQ(CurrentScene, OptionsScene);
    EXPECT_EQ(FadeInLevel, 100);
    EXPECT_EQ(ChoiceMade, 0);
    const uint8_t expected[11] = {kKeyX, kKeyZ, kKeyEnter, 0, 0, kKeyF12, 0, 0, 0, 0, kKeyEscape};
    EXPECT_EQ(0, std::memcmp(SystemData.keyTable, expected, 11));

    // Coming back shows the row it was left on.
    CurrentScene = KeyConfigScene;
    Frame();
    EXPECT_EQ(KeyConfigCursor, kKeyRowExit);
}
}  // namespace
