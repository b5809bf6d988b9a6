// What a backend gives the platform: one table of the operations that differ between a real system
// and its stand-ins, filled once by each backend folder and chosen once by PlatformInit. The code every
// backend shares (scripted input, the program's own window events, the last picture, the audio
// bookkeeping and file checks) lives beside this header and calls the chosen table for the rest.
// Only src/platform/ includes this; the core sees the interface headers alone.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/joystick.h"
#include "platform/video.h"
#include "platform/window.h"

// The sound device behind the mixer's bookkeeping. Channel 0 is the primary WAV sound, 1..31 the
// secondary ones; MIDI voice 0 is the primary song, 1 the secondary one. Called with the mixer's own
// bookkeeping already checked: slots and channels are in range.
struct AudioDevice {
    void (*close)();
    // A checked WAV file into a sound the device can play: kAudioOk, kAudioErrFormat when the
    // decoder refuses it, kAudioErrDevice when the device cannot hold it.
    int32_t (*loadWav)(const uint8_t* data, size_t size, void** sound);
    void (*freeWav)(void* sound);
    // loops: extra plays after the first, -1 for ever. False when the device refused.
    bool (*playWav)(int32_t channel, void* sound, int32_t loops, int32_t path);
    void (*haltWav)(int32_t channel);
    bool (*wavPlaying)(int32_t channel);
    // The synthesizer of a MIDI voice is ready (kAudioOk) or cannot be (kAudioErrSoundfont). file: the
    // path the song was loaded from, for a device that plays a recording of it instead.
    int32_t (*prepareMidi)(int32_t voice, const char* file);
    // Starts a checked standard MIDI file (read from file); loops: plays, -1 for ever. kAudioOk or a
    // failure code.
    int32_t (*playMidi)(int32_t voice, const uint8_t* data, size_t size, const char* file, int32_t loops,
                        int32_t path);
    void (*stopMidi)(int32_t voice);
    bool (*midiPlaying)(int32_t voice);
};

struct PlatformBackend {
    const char* name;
    bool (*init)();
    void (*quit)();

    // The one window. Each backend keeps its own record behind the handle.
    WindowHandle (*createWindow)(const char* title, int32_t width, int32_t height, bool fullScreen);
    void (*showWindow)(WindowHandle window);
    void (*setClientSize)(WindowHandle window, int32_t width, int32_t height);
    void (*centerWindow)(WindowHandle window);
    void (*setFullScreen)(WindowHandle window, bool fullScreen);
    bool (*setIcon)(WindowHandle window, const char* bmpPath);
    bool (*desktopWorkArea)(int32_t* width, int32_t* height);
    void (*showCursor)(bool show);
    // Client origin and size; left untouched where the backend has no window.
    void (*clientRect)(WindowHandle window, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
    // True when it destroyed a live window (the shared layer then queues kDestroyed).
    bool (*destroyWindow)(WindowHandle window);
    // The system's own events, translated; false when none is waiting.
    bool (*pollEvent)(WindowEvent* event);
    // Blocks until a system event is waiting or timeoutMs passes (< 0: no limit). False when no
    // system event can ever arrive, so that nobody waits for ever.
    bool (*waitEvent)(int32_t timeoutMs);

    // Shown after the shared line on stderr; null where nothing more can be shown.
    void (*messageBox)(WindowHandle owner, const char* text, const char* caption);

    uint32_t (*clockMs)();
    void (*advanceClock)(uint32_t ms);
    void (*setClock)(uint32_t ms);
    // Null where the millisecond clock is all there is.
    uint64_t (*clockUs)();

    int32_t (*videoOpen)(WindowHandle window);
    void (*videoClose)();
    // The picture as the shared layer keeps it: 320x240, pitch 320. Null where nothing shows it.
    void (*videoPresent)(const uint8_t* pixels, const VideoColor palette[256]);
    // The refresh rate the display reports while presents wait for it; 0 (or null) when they do not.
    double (*videoRefreshHz)();

    // The real devices; the shared layer answers for scripted ones.
    void (*keyboardRead)(uint8_t state[256]);
    // dik is never 0 and keyName never null.
    bool (*keyboardSetBinding)(uint8_t dik, const char* keyName);
    int32_t (*joystickOpen)();
    void (*joystickClose)();
    int32_t (*joystickRead)(JoystickState* state);
    // Null where the backend knows no pad layouts; path is never null.
    void (*joystickAddMappings)(const char* path);

    // Null when the backend has no sound device by design. Otherwise opens the device and returns it,
    // or null (after saying why on stderr) when none can be opened. gains: per path, read from the
    // device's own thread.
    const AudioDevice* (*audioOpen)(const std::atomic<float>* gains);
};

// Every backend this build has, the headless one first; each backend folder defines its own.
extern const PlatformBackend kHeadlessBackend;
extern const PlatformBackend kSdlBackend;
// The browser build's (ZELVANE_WEB): the SDL backend as a page runs it.
extern const PlatformBackend kWebBackend;

// The chosen backend (the headless one until PlatformInit chooses).
const PlatformBackend& Backend();

// For backends: an event the program caused itself, delivered before the system's own in the order
// it happened (the headless window's activation, destroy, quit).
void QueueWindowEvent(WindowEventType type, int32_t x, int32_t y);
// For backends: how the picture fills its output (VideoSetScaling).
VideoScaling VideoScalingChoice();
// For backends: whether presents are to wait for the display's refresh (VideoSetVsync).
bool VideoVsync();
