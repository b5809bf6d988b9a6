// The picture as every backend presents it: the shared layer keeps the last one (frame dumps read
// it), places it in an output, and hands it to the chosen backend.
#include "platform/video.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/common/backend.h"

namespace {
// Rows are packed without padding, and the same buffer serves as staging area and last picture.
uint8_t gLastPixels[kVideoWidth * kVideoHeight];
VideoColor gLastPalette[256];
bool gHasLast = false;
bool gKeepPicture = true;
VideoScaling gScaling = VideoScaling::kInteger;
bool gVsync = false;
// Opens and presents keep counting across VideoClose, which resets only the refresh rate.
VideoPresentTiming gTiming{};
}  // namespace

bool VideoVsync() {
    return gVsync;
}

void VideoSetVsync(bool vsync) {
    gVsync = vsync;
}

VideoPresentTiming VideoTiming() {
    return gTiming;
}

VideoScaling VideoScalingChoice() {
    return gScaling;
}

void VideoSetScaling(VideoScaling scaling) {
    gScaling = scaling;
}

void VideoDestRect(VideoScaling scaling, int32_t outWidth, int32_t outHeight, int32_t* x, int32_t* y,
                   int32_t* w, int32_t* h) {
    // Stretching, or an output with no area, keeps these full-output values.
    int32_t dw = outWidth, dh = outHeight;
    // The smaller whole multiple fits both ways: 1000x800 gives min(3, 3) = 3, so 960x720 at (20,
    // 40). Below 320x240 it is 0 and the proportional fit takes over.
    const int32_t multiple = std::min(outWidth / kVideoWidth, outHeight / kVideoHeight);
    if (scaling == VideoScaling::kInteger && multiple >= 1) {
        dw = kVideoWidth * multiple;
        dh = kVideoHeight * multiple;
    } else if (scaling != VideoScaling::kStretch && outWidth > 0 && outHeight > 0) {
        // 64-bit products: outputs can be large and the comparison must not overflow.
        if (static_cast<int64_t>(outWidth) * kVideoHeight > static_cast<int64_t>(outHeight) * kVideoWidth) {
            // Output wider than 4:3, so height limits: 1920x1080 gives 1440x1080 at x = 240.
            dh = outHeight;
            dw = static_cast<int32_t>(static_cast<int64_t>(outHeight) * kVideoWidth / kVideoHeight);
        } else {
            // Width limits here: 300x400 gives 300x225 at y = 87, the odd pixel falling below.
            dw = outWidth;
            dh = static_cast<int32_t>(static_cast<int64_t>(outWidth) * kVideoHeight / kVideoWidth);
        }
    }
    *x = (outWidth - dw) / 2;
    *y = (outHeight - dh) / 2;
    *w = dw;
    *h = dh;
}

int32_t VideoOpen(WindowHandle window) {
    // Runs even when nothing is open, so a backend's videoClose must accept that.
    VideoClose();
    const int32_t opened = Backend().videoOpen(window);
    if (opened != 0) {
        ++gTiming.opens;
        const double hz = Backend().videoRefreshHz ? Backend().videoRefreshHz() : 0;
        gTiming.refreshHz = hz > 0 ? hz : 0;
    }
    return opened;
}

void VideoClose() {
    Backend().videoClose();
    gTiming.refreshHz = 0;
}

void VideoSetKeepPicture(bool keep) {
    gKeepPicture = keep;
}

bool VideoWantsPicture() {
    return gKeepPicture || Backend().videoPresent != nullptr;
}

void VideoPresent(const uint8_t* pixels, int32_t pitch, const VideoColor palette[256]) {
    // A rejected call changes nothing, not even the present count.
    if (pixels == nullptr || palette == nullptr || pitch < kVideoWidth) return;
    if (!VideoWantsPicture()) {
        // Nothing keeps or shows the picture: only the count of presents moves.
        gHasLast = false;
        ++gTiming.presents;
        gTiming.presentedUs = ClockUs();
        return;
    }
    // A caller that drew straight into VideoStagingPixels passes that pointer back and skips the
    // copy; its rows must then be 320 bytes apart, because pitch is not applied.
    if (pixels != gLastPixels) {
        for (int32_t row = 0; row < kVideoHeight; ++row)
            std::memcpy(gLastPixels + row * kVideoWidth, pixels + static_cast<size_t>(row) * pitch, kVideoWidth);
    }
    std::memcpy(gLastPalette, palette, sizeof(gLastPalette));
    gHasLast = true;
    if (Backend().videoPresent) Backend().videoPresent(gLastPixels, gLastPalette);
    ++gTiming.presents;
    // Taken after the backend returns, so any time it spent waiting for the display is included.
    gTiming.presentedUs = ClockUs();
}

// Drawing here overwrites what VideoLastPixels returns at once, while the old palette stays until
// the next VideoPresent.
uint8_t* VideoStagingPixels() {
    return gLastPixels;
}

const uint8_t* VideoLastPixels() {
    return gHasLast ? gLastPixels : nullptr;
}

const VideoColor* VideoLastPalette() {
    return gHasLast ? gLastPalette : nullptr;
}
