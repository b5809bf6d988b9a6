// Shared between the files of the SDL backend only: each module's part of the backend table, and
// what the modules tell each other.
#pragma once
#include <SDL.h>

#include "platform/common/backend.h"

struct SdlWindow {
    SDL_Window* sdl = nullptr;
    bool destroyed = true;
    bool fullScreen =
        false;  // covers the display: SDL's desktop full screen, or done directly (no window manager)
};

// The SDL window behind a handle, or null (destroyed, null handle).
SDL_Window* SdlWindowOf(WindowHandle window);
// Whether the window covers its display as full screen (either way it was done).
bool SdlWindowFullScreen(WindowHandle window);
// Called by the video layer once its renderer exists: a GL renderer makes SDL create the X window anew,
// at its windowed place, so a full screen done directly is done again.
void SdlKeepFullScreen(WindowHandle window);
// Called by the event pump for device arrival and removal, so that the controller in use comes back.
void JoystickHandleDeviceEvent(const SDL_Event& event);
// Called by the event pump for every key press, so that a tap shorter than a frame is not lost.
void KeyboardHandleKeyEvent(const SDL_Event& event);
// Called by the event pump for every button press (raw or mapped) and every mapped axis motion, for
// the same reason.
void JoystickHandleButtonEvent(const SDL_Event& event);

// The modules' entries in the backend table.
WindowHandle SdlCreateWindow(const char* title, int32_t width, int32_t height, bool fullScreen);
void SdlShowWindow(WindowHandle window);
void SdlSetClientSize(WindowHandle window, int32_t width, int32_t height);
void SdlCenterWindow(WindowHandle window);
void SdlSetFullScreen(WindowHandle window, bool fullScreen);
bool SdlSetIcon(WindowHandle window, const char* bmpPath);
bool SdlDesktopWorkArea(int32_t* width, int32_t* height);
void SdlShowCursor(bool show);
void SdlClientRect(WindowHandle window, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
bool SdlDestroyWindow(WindowHandle window);
bool SdlPollEvent(WindowEvent* event);
bool SdlWaitEvent(int32_t timeoutMs);

int32_t SdlVideoOpen(WindowHandle window);
void SdlVideoClose();
void SdlVideoPresent(const uint8_t* pixels, const VideoColor palette[256]);
double SdlVideoRefreshHz();

void SdlKeyboardRead(uint8_t state[256]);
bool SdlKeyboardSetBinding(uint8_t dik, const char* keyName);  // keyboard_table.h
int32_t SdlJoystickOpen();
// SdlJoystickOpen where a controller shows only once it is used (a browser shows a pad to the page
// after one of its buttons is pressed): a controller is in use even when none is there yet, read as
// centred until the first one arrives.
int32_t SdlJoystickAwait();
void SdlJoystickClose();
int32_t SdlJoystickRead(JoystickState* state);
void SdlJoystickAddMappings(const char* path);

const AudioDevice* SdlAudioOpen(const std::atomic<float>* gains);
// The same device with the songs played from their OGG recordings (audio_ogg.cpp).
const AudioDevice* OggAudioOpen(const std::atomic<float>* gains);
// Where the recordings come after the start (the browser fetches them apart from the data): while
// more are coming, a missing one is waited for, not reported. OggRecordingWanted, when set, hears
// the name of each one waited for, so that it can come first.
void OggAwaitRecordings(bool coming);
extern void (*OggRecordingWanted)(const char* file);
// More recordings are in place (and none will follow when last): the songs waiting for them are
// decoded, and those asked to play start now, from their beginning. Gives how many started.
int32_t OggRecordingsArrived(bool last);
