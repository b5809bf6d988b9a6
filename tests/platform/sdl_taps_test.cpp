// The SDL backend's keyboard and controller under SDL's dummy video driver, fed with SDL events
// pushed into its queue: a key or button pressed and released between two reads of the game still
// reads as down once, and as up on the read after. SDL's own key state never sees a pushed event, so
// whatever reads down here came through the event pump.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace {

class SdlTaps : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(PlatformInit(false));
        KeyboardSetScripted(nullptr);
        JoystickSetScripted(nullptr);
        Pump();
        uint8_t state[256];
        KeyboardRead(state);  // nothing left over from an earlier test
    }
    void TearDown() override {
        PlatformQuit();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_AUDIODRIVER");
    }
    // The frame step's part: every waiting event through the pump.
    static void Pump() {
        WindowEvent ev;
        while (PollWindowEvent(&ev)) {
        }
    }
    static void PushKey(Uint32 type, int scancode, Uint8 repeat = 0) {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static std::set<int> DownKeys() {
        uint8_t state[256];
        std::memset(state, 0x55, sizeof state);
        KeyboardRead(state);
        std::set<int> down;
        for (int k = 0; k < 256; ++k) {
            if (state[k] == 0x80) down.insert(k);
            EXPECT_TRUE(state[k] == 0 || state[k] == 0x80) << "key " << k << " reads " << int(state[k]);
        }
        return down;
    }
};

TEST_F(SdlTaps, AKeyTappedBetweenTwoReadsIsDownOnceThenUp) {
    struct Press {
        int scancode;
        Uint8 repeat;
    };
    const struct {
        const char* what;
        std::vector<Press> taps;
        std::set<int> down;
    } cases[] = {
        {"one tap", {{SDL_SCANCODE_Z, 0}}, {0x2C}},
        {"two keys, each tapped", {{SDL_SCANCODE_LEFT, 0}, {SDL_SCANCODE_RETURN, 0}}, {0xCB, 0x1C}},
        {"the same key twice in one frame", {{SDL_SCANCODE_ESCAPE, 0}, {SDL_SCANCODE_ESCAPE, 0}}, {0x01}},
        // A repeat is no press: the key it repeats was seen down when it went down.
        {"a repeat alone", {{SDL_SCANCODE_X, 1}}, {}},
        {"a key without a code", {{SDL_SCANCODE_UNKNOWN, 0}}, {}},
        {"a scancode beyond SDL's table", {{SDL_NUM_SCANCODES + 7, 0}}, {}},
    };
    for (const auto& c : cases) {
        for (const Press& p : c.taps) {
            PushKey(SDL_KEYDOWN, p.scancode, p.repeat);
            PushKey(SDL_KEYUP, p.scancode);
        }
        Pump();
        EXPECT_EQ(DownKeys(), c.down) << c.what;
        EXPECT_EQ(DownKeys(), std::set<int>{}) << c.what << ": the next read";
    }
}

TEST_F(SdlTaps, APressOfTheLastFrameIsNotSeenAgainAfterTheRead) {
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_UP);
    Pump();
    EXPECT_EQ(DownKeys(), std::set<int>{0xC8});
    // Released after the read: nothing more to report.
    PushKey(SDL_KEYUP, SDL_SCANCODE_UP);
    Pump();
    EXPECT_EQ(DownKeys(), std::set<int>{});
}

TEST_F(SdlTaps, AButtonTappedBetweenTwoReadsIsPressedOnceThenReleased) {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 16, 0);
    if (index < 0) GTEST_SKIP() << "no virtual controller: " << SDL_GetError();
    if (SDL_NumJoysticks() != 1) {
        SDL_JoystickDetachVirtual(index);
        GTEST_SKIP() << "another controller is attached";
    }
    ASSERT_EQ(JoystickOpen(), 1);
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    auto push = [](Uint32 type, SDL_JoystickID which, int button) {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = type;
        e.jbutton.which = which;
        e.jbutton.button = static_cast<Uint8>(button);
        e.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    const struct {
        const char* what;
        SDL_JoystickID which;
        int button;
        bool seen;
    } cases[] = {
        {"button 3", id, 3, true},
        {"the last button", id, 15, true},
        {"another controller's button", id + 100, 3, false},
        {"a button number beyond the state", id, 200, false},
    };
    for (const auto& c : cases) {
        push(SDL_JOYBUTTONDOWN, c.which, c.button);
        push(SDL_JOYBUTTONUP, c.which, c.button);
        Pump();
        JoystickState s{};
        ASSERT_EQ(JoystickRead(&s), 1);
        for (int b = 0; b < 128; ++b)
            EXPECT_EQ(s.buttons[b], c.seen && b == c.button ? 0x80 : 0) << c.what << ", button " << b;
        ASSERT_EQ(JoystickRead(&s), 1);
        for (int b = 0; b < 128; ++b) EXPECT_EQ(s.buttons[b], 0) << c.what << ": the next read, button " << b;
    }
    JoystickClose();
    SDL_JoystickDetachVirtual(index);
}

}  // namespace
