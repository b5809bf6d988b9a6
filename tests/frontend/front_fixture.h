// A headless front end for scene tests: virtual clock, scripted keyboard and joystick, a 320 x 240
// frame, a tiny parts sheet whose parts are solid blocks of their own colour, and blend tables that
// mark how a pixel was drawn (table 5 gives Half(source), table 10 the source colour).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "devices/input/input_devices.h"
#include "frontend/fade.h"
#include "frontend/key_config.h"
#include "frontend/title.h"
#include "gfx/blend_tables.h"
#include "gfx/display.h"
#include "gfx/gfx_fixtures.h"
#include "gfx/text.h"
#include "gfx/window_info.h"
#include "platform/clock.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "state/game_status.h"
#include "state/input_state.h"
#include "state/scene.h"
#include "state/settings.h"

namespace fronttest {

// What table 5 ("50 %") writes for source colour s: distinct from every plain part colour.
inline uint8_t Half(int s) {
    return static_cast<uint8_t>((s + 100) & 0xFF);
}

inline void MakeImage(ImageRec* image, int32_t w, int32_t h, uint8_t fill) {
    FreeImage(image);
    *image = gfxtest::MakeImage(w, h, fill);
}

// Part n is an 8 x 4 block at column 8 * (n % 40), row 4 * (n / 40), coloured n % 90 + 1 (never 97);
// parts 0 and 1 are whole-screen pictures.
inline uint8_t PartColour(int n) {
    return static_cast<uint8_t>(n % 90 + 1);
}

inline void MakeParts() {
    std::memset(&PartsTable, 0, sizeof PartsTable);
    MakeImage(&PartsImage, 320, 480, 0);
    for (int n = 2; n < kPartCount; ++n) {
        PartRec& p = PartsTable.parts[n];
        p.x = 8 * (n % 40);
        p.y = 240 + 4 * ((n / 40) % 60);
        p.width = 8;
        p.height = 4;
        for (int r = 0; r < 4; ++r) std::memset(PartsImage.pixels + (p.y + r) * 320 + p.x, PartColour(n), 8);
    }
    // Parts 0 and 1 share the top screen of the sheet: a picture of colour 50.
    for (int n = 0; n < 2; ++n) PartsTable.parts[n] = PartRec{0, 0, 320, 240, {}};
    std::memset(PartsImage.pixels, 50, 320 * 240);
}

inline void MakeBlendTables() {
    for (int t = 0; t < kBlendSlots; ++t) {
        for (int s = 0; s < 256; ++s) {
            for (int d = 0; d < 256; ++d) {
                uint8_t v = static_cast<uint8_t>(d);
                if (t > 0 && t < 10) v = static_cast<uint8_t>(230 + t);
                if (t == 5) v = Half(s);
                if (t == 10) v = static_cast<uint8_t>(s);
                BlendTables[t][s * 256 + d] = v;
            }
        }
    }
    BlendTablesChanged();
}

class FrontEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        PlatformInit(true);
        CreateInput(nullptr, nullptr);
        // Far past every scene's last frame of an earlier test.
        AdvanceVirtualClock(1u << 20);
        ScreenRect = RectRec{0, 0, 320, 240};
        MakeImage(&FrameImage, 320, 240, 0);
        MakeParts();
        MakeBlendTables();
        DefaultSystemData(&SystemData);
        std::memset(SystemData.keyTable, 0, sizeof SystemData.keyTable);
        WriteSystemActionKeys();
        std::memset(KeyHeld, 0, sizeof KeyHeld);
        std::memset(KeyRepeat, 0, sizeof KeyRepeat);
        FadeInLevel = 100;
        FadeOutLevel = 10;
        ChoiceMade = 0;
        TitleProgress = 0;
        MenuCursor = 0;
        MenuChoice = 0;
        OptionsCursor = 0;
        OptionsLeaving = 0;
        KeyConfigLoaded = 0;
        KeyConfigCursor = 0;
        KeyConfigLeaving = 0;
        WindowInfo.fullScreen = SystemData.fullScreen;
    }

    // One scene call 16 ms after the last one, with exactly `keys` down.
    void Frame(std::initializer_list<int> keys = {}) {
        uint8_t state[256] = {};
        for (int k : keys) state[k] = 0x80;
        KeyboardSetScripted(state);
        AdvanceVirtualClock(kFrameMs);
        CurrentScene(nullptr);
    }
    // `count` frames, stopping early when the scene changes; returns the frames run.
    int Frames(int count, std::initializer_list<int> keys = {}) {
        const SceneProc start = CurrentScene;
        for (int i = 0; i < count; ++i) {
            Frame(keys);
            if (CurrentScene != start) return i + 1;
        }
        return count;
    }
    // Runs until the scene changes (at most `limit` frames); the number of frames.
    int UntilChange(int limit, std::initializer_list<int> keys = {}) { return Frames(limit, keys); }

    void SetJoystick(std::initializer_list<int> buttons) {
        JoystickState joy{};
        for (int b : buttons) joy.buttons[b] = 0x80;
        JoystickSetScripted(&joy);
    }

    uint8_t Pixel(int x, int y) const { return FrameImage.pixels[y * FrameImage.pitch + x]; }
};

}  // namespace fronttest
