// The start-up loading scene. The order matters: the palette derived from "Data/BB.hcs" feeds the GDI
// palette and the blend tables, and a failed picture load must skip everything after it.
#include "frontend/loading_scene.h"

#include <cstdio>
#include <cstring>

#include "base/folder_names.h"
#include "devices/sound/sound.h"
#include "frontend/fade.h"
#include "frontend/replay_scene.h"
#include "frontend/title.h"
#include "gfx/display.h"
#include "gfx/image.h"
#include "gfx/sprite_runs.h"
#include "gfx/text.h"
#include "gfx/window_info.h"
#include "state/input_state.h"
#include "state/replay.h"
#include "state/scene.h"
#include "state/settings.h"

int32_t MenuSoundsLoaded = 0;
int32_t LoadingFailed = 0;
BlendTableList Al;

int32_t LoadingScene(WindowHandle window) {
    ChoiceMade = 0;
    SetPresentClip(ScreenRect);
    WriteSystemActionKeys();
    SetSoundVolume(kSoundPathEffects, SystemData.effectVolume);
    SetSoundVolume(kSoundPathMusic, SystemData.musicVolume);
    FreeImage(&FrameImage);
    MakeBlendTableList(&Al);
    LoadPartsTable(&PartsTable, "Data/Title.gpt");
    if (!LoadBMP(window, "Data/BB.hcs", &FrameImage)) {
        LoadingFailed = 1;
        CurrentScene = ShutdownScene;
        return 0;
    }
    ImagePalette(FrameImage, DisplayPalette);
    // The name comes from the file and need not be terminated: never read past its field. A name that
    // would leave the data folder is treated like a missing one, so the load fails with its message.
    char sheetPath[sizeof PartsTable.sheetName + 8];
    const size_t fieldLength = strnlen(PartsTable.sheetName, sizeof PartsTable.sheetName);
    const int nameLength = StaysInFolder(PartsTable.sheetName, fieldLength) ? int(fieldLength) : 0;
    std::snprintf(sheetPath, sizeof sheetPath, "Data/%.*s", nameLength, PartsTable.sheetName);
    if (!LoadBMP(window, sheetPath, &PartsImage)) {
        LoadingFailed = 1;
        CurrentScene = ShutdownScene;
        return 0;
    }
    KeepSheetRuns(&PartsImage);
    MakeGdiPalette(FrameImage.info, &GdiPaletteHandle);
    // Only out of memory leaves no palette; the tables then keep what they held.
    if (GdiPaletteHandle) BuildBlendTables(window, GdiPaletteHandle, DisplayPalette, Al);
    if (MenuSoundsLoaded == 0) {
        LoadSound("Sound/syutujin.mid", kSlotTitleMusic, kSoundKindMidi);
        LoadSound("Sound/MetalD@11.wav", kSlotMenuConfirm, kSoundKindWav);
        LoadSound("Sound/MetalC@11.wav", kSlotMenuCursor, kSoundKindWav);
        MenuSoundsLoaded = 1;
    }
    if (WindowInfo.fullScreen) SetDisplayPalette(window, DisplayPalette);
    ReplayFileCount = ListReplays(0);
    // The list now shows the first page, whatever page the replay selection was on.
    ReplayListStale = 1;
    CurrentScene = replayActive == 1 ? ReplayScene : LogoScene;
    return 1;
}
