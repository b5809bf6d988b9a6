// Process shell: start-up in its fixed order, the window procedure and the teardown. Between them the
// frame step runs the current scene whenever no window event is waiting and the window is not
// minimised (app/frame_step.h).
#include "app/app.h"

#include "app/frame_step.h"
#include "app/window_setup.h"
#include "base/random.h"
#include "base/trig.h"
#include "devices/input/input_devices.h"
#include "devices/sound/sound.h"
#include "frontend/loading_scene.h"
#include "game/player.h"
#include "gfx/display.h"
#include "gfx/image.h"
#include "gfx/text.h"
#include "gfx/window_info.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/instance_lock.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "play/game_frame.h"
#include "play/game_init.h"
#include "state/scene.h"
#include "state/settings.h"

uint32_t SceneCallCount = 0;

namespace {
constexpr const char* kWindowTitle = "Zelvane - QuorrinSystem Ver. 1.09 -";
constexpr const char* kInstanceLockName = "Vantor6";
constexpr const char* kWindowIconFile = "Data/Icon.bmp";

bool gShutdownDone = false;

// The close request: destroy the window, which posts the quit that ends the loop.
void CloseWindow(WindowHandle window) {
    DestroyAppWindow(window);
    PostQuit(0);
}

bool CreateMainWindow() {
    WindowHandle window = CreateAppWindow(kWindowTitle, WindowedClientWidth(), WindowedClientHeight(),
                                          WindowInfo.fullScreen != 0);
    if (window == nullptr) return false;
    WindowInfo.window = window;
    // Without the icon file the window simply has none; the system has no message for it.
    SetAppWindowIcon(window, kWindowIconFile);
    if (WindowInfo.fullScreen != 0) {
        ShowMouseCursor(false);
    } else {
        SetClientSize(window, WindowedClientWidth(), WindowedClientHeight());
    }
    CenterWindow(window);
    ShowAppWindow(window);
    return true;
}

// Display, then sound, then input; the first failure stops the rest (each reports its own failure).
int32_t StartDevices(WindowHandle window) {
    if (CreateDisplay(window, WindowInfo.displayWidth, WindowInfo.displayHeight, WindowInfo.displayDepth) ==
        0) {
        return 0;
    }
    if (CreateSound(window) == 0) return 0;
    if (CreateInput(window, WindowInfo.instance) == 0) return 0;
    return 1;
}

}  // namespace

bool WindowProc(const WindowEvent& ev, int32_t* exitCode) {
    switch (ev.type) {
        case WindowEventType::kQuit:
            *exitCode = ev.x;
            return true;
        case WindowEventType::kClose:
            CloseWindow(WindowInfo.window);
            break;
        case WindowEventType::kDestroyed:
            PostQuit(0);
            break;
        case WindowEventType::kMoved:
            WindowInfo.clientX = ev.x;
            WindowInfo.clientY = ev.y;
            break;
        case WindowEventType::kResized:
            WindowInfo.clientWidth = ev.x;
            WindowInfo.clientHeight = ev.y;
            break;
        case WindowEventType::kMinimized:
            WindowInfo.active = 0;
            break;
        case WindowEventType::kRestored:
            WindowInfo.active = 1;
            break;
        case WindowEventType::kFocusLost:
            if (FocusLostHook != nullptr) FocusLostHook();
            break;
        case WindowEventType::kNone:
            break;
    }
    return false;
}

int32_t AppTeardown(WindowHandle window) {
    // Once only, whether it runs as a scene, as a plain call or after the loop. Unlike a check on the
    // frame buffer alone, this also closes the window when the frame buffer never loaded, so a failed
    // start-up load still ends the program.
    if (gShutdownDone) return 0;
    gShutdownDone = true;
    FreeImage(&PartsImage);
    ReleaseStage();
    FreeImage(&SnapshotImage);
    FreeImage(&PlayerSheet);
    ReleaseSound();
    ReleaseInput();
    ReleaseDisplay();
    FreeImage(&FrameImage);
    CloseWindow(window);
    return 0;
}

bool AppStart(void* instance, int32_t showCommand) {
    WindowInfo = WindowInfoRec{};
    WindowInfo.displayWidth = 320;
    WindowInfo.displayHeight = 240;
    WindowInfo.displayDepth = 8;
    FieldRect = RectRec{0, 0, 320, 240};
    ScreenRect = FieldRect;
    SetTeardown(AppTeardown);
    FrontEndScene = LoadingScene;

    switch (AcquireInstanceLock(kInstanceLockName)) {
        case InstanceLockResult::kAcquired:
            break;
        case InstanceLockResult::kAlreadyRunning:
            ShowMessageBox(nullptr, "Zelvane is already running.", "2重起動はだめですよ。", "警告");
            return false;
        case InstanceLockResult::kError:
            return false;
    }

    ReadSystemData(&SystemData);
    WindowInfo.fullScreen = SystemData.fullScreen;
    WindowInfo.instance = instance;
    WindowInfo.showCommand = showCommand;
    SeedRandom(WallClockSeconds());

    ApplyWindowSettings();
    if (!CreateMainWindow()) {
        ShowMessageBox(nullptr, "The window could not be made.", "ウィンドウができていないぞ!!",
                       "CreateWindow");
        return false;
    }
    // Carries on after a failed device (each reports its own failure); a display failure has closed the
    // window, so the loop ends at once and the teardown finds little to free.
    StartDevices(WindowInfo.window);
    ReadWindowClientRect(WindowInfo.window);
    BuildTrigTables();
    CurrentScene = LoadingScene;
    return true;
}

int32_t AppMain(void* instance, int32_t showCommand) {
    if (!AppStart(instance, showCommand)) return 0;
    return AppFinish(RunFrameLoop());
}

int32_t AppFinish(int32_t exitCode) {
    ShutdownScene(WindowInfo.window);
    DebugOutput("AAA\n");
    return LoadingFailed != 0 ? 1 : exitCode;
}
