// Fuzz target for the WAV reader: any bytes are refused or read without leaving the buffer.
#include <cstddef>
#include <cstdint>

#include "content/wav_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WavData wav;
    ReadWav(data, size, &wav);
    return 0;
}
