// Puts the 8-bit 320x240 frame on the screen, in a window of any size and in full screen (desktop full
// screen, no mode change): by default at the largest whole multiple that fits, centred with black
// borders; with the aspect choice as large as fits with its 4:3 shape kept; windowed with the stretch
// choice, it fills the client area instead. Always nearest-neighbour; presents wait for the display's
// refresh when vsync is on, and tell when they returned so the driver can pace by the display. A copy
// of the last picture and palette is kept for frame dumps, whichever backend runs.
#pragma once
#include <cstdint>

#include "platform/window.h"

constexpr int32_t kVideoWidth = 320;
constexpr int32_t kVideoHeight = 240;

// One palette entry as the display palette holds it: red, green, blue, flags (unused).
struct VideoColor {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t flags;
};
static_assert(sizeof(VideoColor) == 4);

// Called by CreateDisplay once the window exists (and again after a display-mode switch).
// 1 on success, 0 on failure.
int32_t VideoOpen(WindowHandle window);
// Called by ReleaseDisplay; safe when not open.
void VideoClose();
// Called once per frame by PresentFrame: pixels are 320x240, rows top to bottom, `pitch` bytes apart.
void VideoPresent(const uint8_t* pixels, int32_t pitch, const VideoColor palette[256]);
// Where PresentFrame stages the next picture (320x240, pitch 320): the kept copy of the last one, so
// presenting these pixels copies nothing more. It holds the last picture until written.
uint8_t* VideoStagingPixels();
// The last presented picture (320x240, pitch 320) and its palette; null before the first present,
// and always null while no picture is kept (below). Read by the harness's frame dumps.
const uint8_t* VideoLastPixels();
const VideoColor* VideoLastPalette();
// Called at start-up by the shell: whether anything may read the kept picture (frame dumps); true
// until told otherwise. A backend that shows pictures needs them whatever this says.
void VideoSetKeepPicture(bool keep);
// Read by PresentFrame before it stages a picture: false when nothing would ever see it (no backend
// shows it and no one reads the kept one), so staging and presenting can skip the pixels.
bool VideoWantsPicture();
// How the picture fills its output. Full screen never stretches: there kStretch shows as kAspect.
enum class VideoScaling : uint8_t {
    kInteger,  // the largest whole multiple that fits, centred; kAspect where not even 1x fits
    kAspect,   // as large as fits with the 4:3 shape kept, centred
    kStretch,  // the whole output, shape not kept
};

// Called at start-up from the window settings.
void VideoSetScaling(VideoScaling scaling);
// Where a picture lands in an output of outWidth x outHeight. Used by VideoPresent; exposed for tests.
void VideoDestRect(VideoScaling scaling, int32_t outWidth, int32_t outHeight, int32_t* x, int32_t* y,
                   int32_t* w, int32_t* h);
// Called at start-up from the window settings, before VideoOpen: whether presents wait for the
// display's refresh.
void VideoSetVsync(bool vsync);

// How presents meet the display, read by the native driver after each frame step.
struct VideoPresentTiming {
    uint32_t presents;     // presents since start-up
    uint32_t opens;        // successful VideoOpen calls; a new one is a new display to measure
    uint64_t presentedUs;  // ClockUs() when the last present returned
    double refreshHz;      // reported refresh while presents wait for it; 0: no display to pace by
};
VideoPresentTiming VideoTiming();
