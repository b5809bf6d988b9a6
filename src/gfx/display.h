// The display device: all drawing goes into one 8-bit 320 x 240 image in ordinary memory, the
// FrameImage, and PresentFrame moves it to the screen once per frame through the platform video
// layer. Windowed presents use the FrameImage's own colour table; full screen uses DisplayPalette,
// the palette handed to the "hardware" by SetDisplayPalette.
#pragma once
#include <cstdint>

#include "base/rect.h"
#include "gfx/image.h"
#include "gfx/window_info.h"
#include "platform/video.h"
#include "platform/window.h"

// Red, green, blue, flags (always 0).
using PaletteEntry = VideoColor;

struct DisplayDeviceRec {
    int32_t created;            // 1 between CreateDisplay and ReleaseDisplay
    int32_t fullScreen;         // the mode the device was created in
    int32_t hasPalette;         // full screen only, after SetDisplayPalette
    PaletteEntry palette[256];  // the palette handed over by SetDisplayPalette
};
extern DisplayDeviceRec DisplayDevice;

// The frame buffer (loaded from "Data/BB.hcs" by the loading scene): every scene draws here.
extern ImageRec FrameImage;
// Filled by the loading scene from the FrameImage's colour table.
extern PaletteEntry DisplayPalette[256];
// The colour table of `image` as palette entries (red, green, blue, 0); all black for an empty record.
void ImagePalette(const ImageRec& image, PaletteEntry out[256]);
// Where PresentFrame copies from; the loading scene sets it to ScreenRect.
extern RectRec PresentClip;

// Called once at start-up (window, 320, 240, 8) and by SwitchDisplayMode. 1, or 0 after
// DisplayFailure.
int32_t CreateDisplay(WindowHandle window, int32_t width, int32_t height, int32_t depth);
// Called at the end of every scene's frame. A frame that cannot be presented is skipped. Always 1.
int32_t PresentFrame(WindowHandle window);
// Called instead of PresentFrame by a scene that knows the FrameImage is unchanged since the last
// present: the picture staged then goes out again without being staged anew. Whenever that staging
// cannot stand (another present came between, the display or its clip changed), a plain PresentFrame.
int32_t PresentSameFrame(WindowHandle window);
// Called by the teardown and by SwitchDisplayMode; safe when nothing was created.
void ReleaseDisplay();
// Releases the device, shows "DirectDrawオブジェクトのセットアップの失敗" / "DirectDraw", destroys
// the window; returns 0.
int32_t DisplayFailure(WindowHandle window);
// Full screen only (the loading scene checks): keeps the palette for presenting. 1, or 0 after its
// message and DisplayFailure.
int32_t SetDisplayPalette(WindowHandle window, const PaletteEntry* entries);
void SetPresentClip(RectRec rect);
// Called by the title menu when the full-screen setting differs from the display's mode: toggles
// WindowInfo.fullScreen, re-creates the display and returns what `reload` returns. `reload` is a
// scene; the scene chain sits above gfx, so its type is spelled out here.
int32_t SwitchDisplayMode(WindowHandle window, int32_t (*reload)(WindowHandle window));

// The windowed client area is the display size times this (1..8); the shell sets it at start-up
// from the window settings. Scenes never see it: they draw 320 x 240 as always.
extern int32_t WindowScale;
// The windowed client size: display size times WindowScale.
int32_t WindowedClientWidth();
int32_t WindowedClientHeight();

// Resize and centre the window, then read its new client rectangle into WindowInfo (the start-up and
// the display-mode switch). The resize keeps the window's top-left corner; the centring uses the
// primary screen's work area.
void SetClientSize(WindowHandle window, int32_t width, int32_t height);
void CenterWindow(WindowHandle window);
// Reads the window's client origin and size into WindowInfo.
void ReadWindowClientRect(WindowHandle window);
