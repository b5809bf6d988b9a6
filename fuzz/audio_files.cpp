// Fuzz target for the sound file checks: every input is tried as a standard MIDI file and as a WAV
// file, and then loaded through the null mixer from disk, the path every game sound takes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/audio.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AudioCheckMidi(data, size);
    AudioCheckWav(data, size);
    static const std::string path = fuzzscratch::Path("audio");
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    if (!AudioIsOpen()) AudioOpen(AudioBackend::kNull, nullptr);
    for (int32_t kind : {0, 1}) {
        if (AudioLoad(5, path.c_str(), kind) == kAudioOk) {
            AudioPlay(5, kind == 0, 0, 1);
            AudioStop(5);
        }
    }
    return 0;
}
