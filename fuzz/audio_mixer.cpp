// Fuzz target for the real mixer path: every input is loaded as a WAV effect and as a standard MIDI
// file through SDL2_mixer on SDL's dummy audio driver (Mix_LoadWAV_RW with its format conversion, the
// synthesizer's song load when the MIDI file plays), so that faults of the conversion are reachable.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/audio.h"
#include "platform/platform.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::Path("mixer");
    if (!AudioIsOpen()) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The SDL backend owns the sound device; it starts without a display on the dummy driver.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (!PlatformInit(false)) std::abort();
        if (AudioOpen(AudioBackend::kDevice, nullptr) != AudioBackend::kDevice) std::abort();
    }
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    for (int32_t kind : {0, 1}) {
        if (AudioLoad(5, path.c_str(), kind) == kAudioOk) {
            AudioPlay(5, kind == 0, 1, 0);
            AudioStop(5);
        }
    }
    return 0;
}
