// The front end between the start-up loading scene and a game: the logo that fades in and out, the
// title picture, the title menu (start, options, replays, quit), the options scene (lives, credits,
// the two volumes, window mode, the way to the key configuration) and the one-call step that hands
// over to GameInit. Each is a scene with its own 16 ms frame gate.
#pragma once
#include <cstdint>

#include "platform/window.h"

extern int32_t MenuCursor;      // title menu item 0..3, kept between visits
extern uint8_t MenuChoice;      // 0 none, 1 start, 2 options, 3 quit, 4 replays
extern int32_t LogoFadeResult;  // the logo scene's last fade step
extern int8_t OptionsCursor;    // options item 0..6, kept between visits
extern int32_t OptionsLeaving;  // 0 staying; 1 back to the title menu; 2 to the key configuration

enum : uint8_t {
    kMenuChoiceNone = 0,
    kMenuChoiceStart = 1,
    kMenuChoiceOptions = 2,
    kMenuChoiceQuit = 3,
    kMenuChoiceReplay = 4,
};

// Installed by the start-up loading scene.
int32_t LogoScene(WindowHandle window);
// Installed by the logo scene.
int32_t TitleScene(WindowHandle window);
// Installed by the title screen, the options scene and the replay selection.
int32_t TitleMenuScene(WindowHandle window);
// Installed by the title menu and the key configuration.
int32_t OptionsScene(WindowHandle window);
// Installed by the title menu and the replay selection: installs GameInit and returns, drawing nothing.
int32_t GameStartStep(WindowHandle window);
