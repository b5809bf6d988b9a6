// Fuzz target for the sound file checks: every input is tried as a standard MIDI file and as a WAV
// file, and then loaded through the null mixer from disk, the path every game sound takes. The copy
// of a MIDI file the synthesizer gets must itself pass, hold the same song and be its own copy.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int64_t length = MidiLength(data, size);
    if (AudioCheckMidi(data, size) != (length >= 0)) std::abort();
    const std::vector<uint8_t> song = MidiForSynthesizer(data, size);
    if (song.empty() != (length < 0)) std::abort();
    if (!song.empty()) {
        if (MidiLength(song.data(), song.size()) != length) std::abort();
        if (MidiForSynthesizer(song.data(), song.size()) != song) std::abort();
    }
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
