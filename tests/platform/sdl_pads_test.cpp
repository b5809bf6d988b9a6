// The SDL backend's pads under SDL's dummy video driver, on SDL virtual joysticks: one given a layout
// through SDL_GameControllerAddMapping reads in the fixed order of platform/joystick.h (a shuffled
// layout, so that the raw numbers never happen to be right), with Start and Back as the pause and
// screenshot flags; one without a layout reads raw; unplugging and plugging back in resumes the pad;
// the browser's open, made before any pad is there, takes the first one that arrives.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/joystick.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/window.h"

namespace {

constexpr int kRawAxes = 6;
constexpr int kRawButtons = 8;
// Raw a3 is A, b0 is Y, b4 Start, b5 Back; the d-pad is the hat, the triggers axes 4 and 5.
constexpr const char* kLayout =
    "Shuffled Pad,a:b3,b:b2,x:b1,y:b0,start:b4,back:b5,leftshoulder:b6,rightshoulder:b7,"
    "dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,leftx:a0,lefty:a1,rightx:a2,righty:a3,"
    "lefttrigger:a4,righttrigger:a5,";

struct Control {
    enum Kind { kButton, kAxis, kHat } kind;
    int number;
    int value;
};

struct Reading {
    std::set<int> buttons;
    int32_t x = 0, y = 0;
    uint32_t pov = 0xFFFFFFFFu;
    uint8_t pause = 0, screenshot = 0;
    bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reading& r) {
    out << "buttons {";
    for (int b : r.buttons) out << " " << b;
    return out << " } x " << r.x << " y " << r.y << " pov " << r.pov << " pause " << int(r.pause)
               << " screenshot " << int(r.screenshot);
}

class SdlPads : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(PlatformInit(false));
        JoystickSetScripted(nullptr);
        Pump();
    }
    void TearDown() override {
        JoystickClose();
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        PlatformQuit();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_AUDIODRIVER");
    }
    static void Pump() {
        WindowEvent ev;
        while (PollWindowEvent(&ev)) {
        }
    }
    // A virtual device of our raw shape, with or without kLayout for it; false to skip.
    bool Attach(bool mapped) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;  // SDL would lay a game controller type out itself
        desc.naxes = kRawAxes;
        desc.nbuttons = kRawButtons;
        desc.nhats = 1;
        desc.name = "Shuffled Pad";
        if (mapped) {
            // SDL matches a layout only to a GUID of vendor and product; without them it is made from
            // the name, which no layout matches.
            desc.vendor_id = 0x1209;
            desc.product_id = 0x5a71;
        }
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        if (index_ < 0) return false;
        if (mapped) {
            char guid[64];
            SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index_), guid, sizeof guid);
            EXPECT_GE(SDL_GameControllerAddMapping((std::string(guid) + "," + kLayout).c_str()), 0)
                << SDL_GetError();
        }
        device_ = SDL_JoystickOpen(index_);  // our own reference, to move its controls
        return device_ != nullptr;
    }
    void Release() {
        for (int a = 0; a < kRawAxes; ++a) SDL_JoystickSetVirtualAxis(device_, a, a >= 4 ? -32768 : 0);
        for (int b = 0; b < kRawButtons; ++b) SDL_JoystickSetVirtualButton(device_, b, 0);
        SDL_JoystickSetVirtualHat(device_, 0, SDL_HAT_CENTERED);
        Pump();
    }
    // Everything released and its presses read, so that a case starts from nothing.
    void Rest() {
        Release();
        JoystickState s;
        JoystickRead(&s);
    }
    void Set(const std::vector<Control>& controls);
    static Reading Read() {
        JoystickState s;
        std::memset(&s, 0x55, sizeof s);
        EXPECT_EQ(JoystickRead(&s), 1);
        Reading r;
        for (int b = 0; b < 128; ++b) {
            if (s.buttons[b] == 0x80) r.buttons.insert(b);
            EXPECT_TRUE(s.buttons[b] == 0 || s.buttons[b] == 0x80) << "button " << b;
        }
        r.x = s.axes[0];
        r.y = s.axes[1];
        r.pov = s.povs[0];
        r.pause = s.pause;
        r.screenshot = s.screenshot;
        return r;
    }
    bool OnlyDevice() const { return SDL_NumJoysticks() == 1; }
    int index_ = -1;
    SDL_Joystick* device_ = nullptr;
};

void SdlPads::Set(const std::vector<Control>& controls) {
    for (const Control& k : controls) {
        if (k.kind == Control::kButton) SDL_JoystickSetVirtualButton(device_, k.number, k.value);
        if (k.kind == Control::kAxis) SDL_JoystickSetVirtualAxis(device_, k.number, k.value);
        if (k.kind == Control::kHat) SDL_JoystickSetVirtualHat(device_, k.number, k.value);
    }
    Pump();
}

TEST_F(SdlPads, AMappedPadReadsInTheFixedOrder) {
    if (!Attach(true)) GTEST_SKIP() << "no virtual controller: " << SDL_GetError();
    if (!OnlyDevice()) GTEST_SKIP() << "another controller is attached";
    ASSERT_EQ(JoystickOpen(), 1);
    const struct {
        const char* what;
        std::vector<Control> controls;
        Reading want;
    } cases[] = {
        {"at rest", {}, {}},
        {"A", {{Control::kButton, 3, 1}}, {{0}}},
        {"Y", {{Control::kButton, 0, 1}}, {{3}}},
        {"Start pauses", {{Control::kButton, 4, 1}}, {{6}, 0, 0, 0xFFFFFFFFu, 0x80, 0}},
        {"Back takes the screenshot", {{Control::kButton, 5, 1}}, {{4}, 0, 0, 0xFFFFFFFFu, 0, 0x80}},
        {"right shoulder", {{Control::kButton, 7, 1}}, {{10}}},
        {"d-pad left", {{Control::kHat, 0, SDL_HAT_LEFT}}, {{13}, -1000, 0, 27000}},
        {"d-pad up and right", {{Control::kHat, 0, SDL_HAT_RIGHTUP}}, {{11, 14}, 1000, -1000, 4500}},
        {"left stick down", {{Control::kAxis, 1, 32767}}, {{}, 0, 1000}},
        {"left stick left", {{Control::kAxis, 0, -32768}}, {{}, -1000, 0}},
        {"right stick alone does not move", {{Control::kAxis, 2, 32767}}, {}},
        {"left trigger", {{Control::kAxis, 4, 32767}}, {{15}}},
        {"right trigger", {{Control::kAxis, 5, 32767}}, {{16}}},
    };
    for (const auto& c : cases) {
        Rest();
        Set(c.controls);
        EXPECT_EQ(Read(), c.want) << c.what;
    }
}

TEST_F(SdlPads, AMappedPadsTapBetweenTwoReadsCountsOnce) {
    if (!Attach(true)) GTEST_SKIP() << "no virtual controller: " << SDL_GetError();
    if (!OnlyDevice()) GTEST_SKIP() << "another controller is attached";
    ASSERT_EQ(JoystickOpen(), 1);
    Rest();
    const struct {
        const char* what;
        Control control;
        Reading once;
    } cases[] = {
        {"Start", {Control::kButton, 4, 1}, {{6}, 0, 0, 0xFFFFFFFFu, 0x80, 0}},
        {"A", {Control::kButton, 3, 1}, {{0}}},
        {"d-pad down", {Control::kHat, 0, SDL_HAT_DOWN}, {{12}, 0, 1000, 18000}},
        {"right trigger", {Control::kAxis, 5, 32767}, {{16}}},
    };
    for (const auto& c : cases) {
        Set({c.control});
        Release();  // before the game reads
        EXPECT_EQ(Read(), c.once) << c.what;
        EXPECT_EQ(Read(), Reading{}) << c.what << ": the next read";
    }
}

TEST_F(SdlPads, ADeviceWithoutALayoutReadsRaw) {
    if (!Attach(false)) GTEST_SKIP() << "no virtual controller: " << SDL_GetError();
    if (!OnlyDevice()) GTEST_SKIP() << "another controller is attached";
    ASSERT_EQ(JoystickOpen(), 1);
    Rest();
    Set({{Control::kButton, 4, 1}, {Control::kHat, 0, SDL_HAT_LEFT}, {Control::kAxis, 1, 32767}});
    EXPECT_EQ(Read(), (Reading{{4}, 0, 1000, 27000}));
}

TEST_F(SdlPads, UnpluggingAndPluggingBackInResumesTheMappedPad) {
    if (!Attach(true)) GTEST_SKIP() << "no virtual controller: " << SDL_GetError();
    if (!OnlyDevice()) GTEST_SKIP() << "another controller is attached";
    ASSERT_EQ(JoystickOpen(), 1);
    Rest();
    Set({{Control::kButton, 4, 1}});
    SDL_JoystickClose(device_);
    device_ = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(index_), 0) << SDL_GetError();
    index_ = -1;
    Pump();
    EXPECT_EQ(Read(), Reading{}) << "unplugged: centred, nothing down, the held Start forgotten";
    ASSERT_TRUE(Attach(true)) << SDL_GetError();
    Rest();
    Set({{Control::kButton, 4, 1}});
    EXPECT_EQ(Read(), (Reading{{6}, 0, 0, 0xFFFFFFFFu, 0x80, 0})) << "plugged back in";
}

TEST_F(SdlPads, AnOpenThatAwaitsAPadTakesTheFirstThatArrives) {
    if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "another controller is attached";
    ASSERT_EQ(SdlJoystickAwait(), 1) << "in use with no pad there yet";
    EXPECT_EQ(Read(), Reading{}) << "centred until a pad arrives";
    if (!Attach(true)) GTEST_SKIP() << "no virtual controller: " << SDL_GetError();
    Rest();
    Set({{Control::kButton, 4, 1}});
    EXPECT_EQ(Read(), (Reading{{6}, 0, 0, 0xFFFFFFFFu, 0x80, 0})) << "the pad that arrived";
}

}  // namespace
