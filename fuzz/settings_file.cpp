// Fuzz target: any "System.dat" is read without crashing, and leaves either its own bytes or a proper
// 40-byte settings file behind.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "scratch.h"
#include "state/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        if (chdir(fuzzscratch::Dir().c_str()) != 0) std::abort();
        ready = true;
    }
    if (FILE* f = std::fopen(kSystemDataFile, "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    SystemDataRec record{};
    int32_t r = ReadSystemData(&record);
    if (r != 1 && std::filesystem::file_size(kSystemDataFile) != kSystemDataFileSize) std::abort();
    return 0;
}
