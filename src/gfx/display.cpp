// The display device over the platform video layer. The frame is staged into a picture of display
// size each frame, so a frame buffer of any size (or none) can never be read past; full screen
// copies only the present clip and shows it with the palette set by SetDisplayPalette, windowed
// shows the whole frame with the FrameImage's own colour table.
#include "gfx/display.h"

#include <algorithm>
#include <cstring>

#include "platform/message_box.h"

DisplayDeviceRec DisplayDevice;
ImageRec FrameImage;
PaletteEntry DisplayPalette[256];
RectRec PresentClip;
int32_t WindowScale = 1;

namespace {

// What the last present staged, for PresentSameFrame: whether it staged at all, the clip it used
// (full screen), and the count of presents right after it, so that any present between is seen.
bool gStaged = false;
RectRec gStagedClip{};
uint32_t gPresentsAfterStaging = 0;

// Stands in for the back buffer: what the last present copied, kept between frames. It is the video
// layer's own copy, so a headless frame is copied once on its way out.
uint8_t* BackBufferRow(int64_t row) {
    return VideoStagingPixels() + row * kVideoWidth;
}

int32_t DisplayWidth() {
    return WindowInfo.displayWidth > 0 ? WindowInfo.displayWidth : kVideoWidth;
}
int32_t DisplayHeight() {
    return WindowInfo.displayHeight > 0 ? WindowInfo.displayHeight : kVideoHeight;
}

// Copies the rectangle (0, 0, width, height) trimmed to `clip` and to the frame image, row by row.
void StageFrame(const RectRec& clip) {
    int64_t left = std::max<int64_t>(0, clip.left), top = std::max<int64_t>(0, clip.top);
    int64_t right = std::min<int64_t>({static_cast<int64_t>(DisplayWidth()), clip.right, kVideoWidth,
                                       static_cast<int64_t>(FrameImage.pitch)});
    int64_t bottom = std::min<int64_t>({static_cast<int64_t>(DisplayHeight()), clip.bottom, kVideoHeight,
                                        static_cast<int64_t>(FrameImage.height)});
    if (!FrameImage.pixels || left >= right || top >= bottom) return;
    if (left == 0 && right == kVideoWidth && FrameImage.pitch == kVideoWidth) {
        // Whole rows of a frame without padding: one block, far quicker than a copy per row.
        std::memcpy(BackBufferRow(top), FrameImage.pixels + top * kVideoWidth,
                    static_cast<size_t>((bottom - top) * kVideoWidth));
        return;
    }
    for (int64_t r = top; r < bottom; ++r)
        std::memcpy(BackBufferRow(r) + left, FrameImage.pixels + r * FrameImage.pitch + left,
                    static_cast<size_t>(right - left));
}

}  // namespace

int32_t WindowedClientWidth() {
    return DisplayWidth() * (WindowScale >= 1 && WindowScale <= 8 ? WindowScale : 1);
}
int32_t WindowedClientHeight() {
    return DisplayHeight() * (WindowScale >= 1 && WindowScale <= 8 ? WindowScale : 1);
}

int32_t CreateDisplay(WindowHandle window, int32_t width, int32_t height, int32_t depth) {
    const bool fullScreen = WindowInfo.fullScreen != 0;
    if (fullScreen && (width != kVideoWidth || height != kVideoHeight || depth != 8)) {
        // The only display mode there is; any other is "not available".
        ShowMessageBox(window, "Full screen needs the 320x240 256-colour mode.", "", "");
        return DisplayFailure(window);
    }
    if (!VideoOpen(window)) return DisplayFailure(window);
    DisplayDevice.created = 1;
    gStaged = false;
    DisplayDevice.fullScreen = fullScreen ? 1 : 0;
    DisplayDevice.hasPalette = 0;
    return 1;
}

void ImagePalette(const ImageRec& image, PaletteEntry out[256]) {
    for (int i = 0; i < 256; ++i) {
        const uint8_t* bgr = ImageColour(image, i);
        out[i] = bgr ? PaletteEntry{bgr[2], bgr[1], bgr[0], 0} : PaletteEntry{};
    }
}

namespace {
// Presents the staged picture: full screen with the handed palette, windowed with the colours of
// the frame's own table.
void PresentStaged() {
    if (DisplayDevice.fullScreen) {
        VideoPresent(BackBufferRow(0), kVideoWidth, DisplayDevice.palette);
    } else {
        PaletteEntry colours[256];
        ImagePalette(FrameImage, colours);
        VideoPresent(BackBufferRow(0), kVideoWidth, colours);
    }
    gPresentsAfterStaging = VideoTiming().presents;
}
}  // namespace

int32_t PresentFrame(WindowHandle) {
    if (!DisplayDevice.created) return 1;
    gStaged = false;
    if (!VideoWantsPicture()) {
        // Nothing shows or keeps it (a headless run without frame dumps): the present is counted only.
        VideoPresent(BackBufferRow(0), kVideoWidth, DisplayDevice.palette);
        return 1;
    }
    // Full screen copies only the present clip; windowed, the whole frame.
    gStagedClip = DisplayDevice.fullScreen ? PresentClip : RectRec{0, 0, kVideoWidth, kVideoHeight};
    StageFrame(gStagedClip);
    gStaged = true;
    PresentStaged();
    return 1;
}

int32_t PresentSameFrame(WindowHandle window) {
    if (!DisplayDevice.created) return 1;
    const RectRec clip = DisplayDevice.fullScreen ? PresentClip : RectRec{0, 0, kVideoWidth, kVideoHeight};
    const bool stands = gStaged && VideoWantsPicture() && VideoLastPixels() != nullptr &&
                        VideoTiming().presents == gPresentsAfterStaging && clip.left == gStagedClip.left &&
                        clip.top == gStagedClip.top && clip.right == gStagedClip.right &&
                        clip.bottom == gStagedClip.bottom;
    if (!stands) return PresentFrame(window);
    PresentStaged();
    return 1;
}

void ReleaseDisplay() {
    if (!DisplayDevice.created) return;
    VideoClose();
    gStaged = false;
    DisplayDevice.created = 0;
    DisplayDevice.hasPalette = 0;
}

int32_t DisplayFailure(WindowHandle window) {
    ReleaseDisplay();
    ShowMessageBox(window, "The display could not be set up.", "DirectDrawオブジェクトのセットアップの失敗",
                   "DirectDraw");
    DestroyAppWindow(window);
    return 0;
}

int32_t SetDisplayPalette(WindowHandle window, const PaletteEntry* entries) {
    DisplayDevice.hasPalette = 0;
    if (!DisplayDevice.created || !entries) {
        ShowMessageBox(window, "The palette could not be made.", "Palette作成失敗", "Palette");
        return DisplayFailure(window);
    }
    std::memcpy(DisplayDevice.palette, entries, sizeof DisplayDevice.palette);
    for (PaletteEntry& e : DisplayDevice.palette) e.flags = 0;
    DisplayDevice.hasPalette = 1;
    return 1;
}

void SetPresentClip(RectRec rect) {
    PresentClip = rect;
}

int32_t SwitchDisplayMode(WindowHandle window, int32_t (*reload)(WindowHandle window)) {
    ReleaseDisplay();
    WindowInfo.fullScreen = WindowInfo.fullScreen ? 0 : 1;
    SetWindowFullScreen(window, WindowInfo.fullScreen != 0);
    CenterWindow(window);
    if (WindowInfo.fullScreen) {
        ShowMouseCursor(false);
    } else {
        SetClientSize(window, WindowedClientWidth(), WindowedClientHeight());
        // The centring above still saw the desktop-sized window and put it in the corner.
        CenterWindow(window);
        ShowMouseCursor(true);
    }
    CreateDisplay(window, DisplayWidth(), DisplayHeight(), WindowInfo.displayDepth);
    return reload ? reload(window) : 0;
}

void ReadWindowClientRect(WindowHandle window) {
    GetWindowClientRect(window, &WindowInfo.clientX, &WindowInfo.clientY, &WindowInfo.clientWidth,
                        &WindowInfo.clientHeight);
}

void SetClientSize(WindowHandle window, int32_t width, int32_t height) {
    SetWindowClientSize(window, width, height);
    ReadWindowClientRect(window);
}

void CenterWindow(WindowHandle window) {
    CenterAppWindow(window);
    ReadWindowClientRect(window);
}
