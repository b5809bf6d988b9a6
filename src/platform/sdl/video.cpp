// Present of the 8-bit frame: palette lookup into a streaming ARGB texture, then one nearest-neighbour
// copy into the window, in step with the display's refresh when vsync is on.
#include <cstdio>

#include "platform/debug_output.h"
#include "platform/sdl/sdl_internal.h"

namespace {
WindowHandle gVideoHandle = nullptr;
SDL_Renderer* gRenderer = nullptr;
SDL_Texture* gTexture = nullptr;
uint32_t gArgb[kVideoWidth * kVideoHeight];
SDL_Rect gLastDest{-1, -1, -1, -1};
}  // namespace

int32_t SdlVideoOpen(WindowHandle window) {
    SDL_Window* w = SdlWindowOf(window);
    if (w == nullptr) return 0;
    // Windowed, the picture is small and the software renderer copies it for almost nothing, where a
    // GL context (often a software one itself) costs far more per frame. Full screen scales to the
    // whole desktop, which is the GPU's job; without one the software renderer is the fallback.
    const bool fullScreen = SdlWindowFullScreen(window);
    // Either may be missing (no GPU; no plain window framebuffer, as on Wayland): try the other one.
    const Uint32 sync = VideoVsync() ? SDL_RENDERER_PRESENTVSYNC : 0;
    const Uint32 first = (fullScreen ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE) | sync;
    const Uint32 second = (fullScreen ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED) | sync;
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, first);
    if (r == nullptr) r = SDL_CreateRenderer(w, -1, second);
    if (r == nullptr) return 0;
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kVideoWidth,
                                       kVideoHeight);
    if (t == nullptr) {
        SDL_DestroyRenderer(r);
        return 0;
    }
    SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    SdlKeepFullScreen(window);
    gVideoHandle = window;
    gRenderer = r;
    gTexture = t;
    return 1;
}

void SdlVideoClose() {
    if (gTexture != nullptr) SDL_DestroyTexture(gTexture);
    if (gRenderer != nullptr) SDL_DestroyRenderer(gRenderer);
    gTexture = nullptr;
    gRenderer = nullptr;
    gVideoHandle = nullptr;
    gLastDest = SDL_Rect{-1, -1, -1, -1};
}

double SdlVideoRefreshHz() {
    if (gRenderer == nullptr) return 0;
    // A renderer that could not give vsync presents at once: nothing to pace by.
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(gRenderer, &info) != 0 || (info.flags & SDL_RENDERER_PRESENTVSYNC) == 0) return 0;
    SDL_Window* w = SdlWindowOf(gVideoHandle);
    const int display = w != nullptr ? SDL_GetWindowDisplayIndex(w) : -1;
    SDL_DisplayMode mode;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    // 0 means the system does not say; the pacer then guesses 60 Hz and measures.
    return mode.refresh_rate > 0 ? mode.refresh_rate : 60;
}

void SdlVideoPresent(const uint8_t* pixels, const VideoColor palette[256]) {
    if (gRenderer == nullptr) return;

    uint32_t lut[256];
    for (int i = 0; i < 256; ++i) {
        lut[i] = 0xFF000000u | (uint32_t{palette[i].red} << 16) | (uint32_t{palette[i].green} << 8) |
                 palette[i].blue;
    }
    for (int32_t i = 0; i < kVideoWidth * kVideoHeight; ++i) gArgb[i] = lut[pixels[i]];
    SDL_UpdateTexture(gTexture, nullptr, gArgb, kVideoWidth * 4);

    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(gRenderer, &ow, &oh);
    const bool fullScreen = SdlWindowFullScreen(gVideoHandle);
    SDL_Rect dst;
    VideoScaling scaling = VideoScalingChoice();
    if (fullScreen && scaling == VideoScaling::kStretch) scaling = VideoScaling::kAspect;
    VideoDestRect(scaling, ow, oh, &dst.x, &dst.y, &dst.w, &dst.h);
    if (dst.x != gLastDest.x || dst.y != gLastDest.y || dst.w != gLastDest.w || dst.h != gLastDest.h) {
        gLastDest = dst;
        char text[96];
        std::snprintf(text, sizeof text, "video: picture %dx%d at %d,%d in %dx%d\n", dst.w, dst.h, dst.x,
                      dst.y, ow, oh);
        DebugOutput(text);
    }
    SDL_SetRenderDrawColor(gRenderer, 0, 0, 0, 255);
    SDL_RenderClear(gRenderer);
    SDL_RenderCopy(gRenderer, gTexture, nullptr, &dst);
    SDL_RenderPresent(gRenderer);
}
