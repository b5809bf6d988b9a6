// Fuzz target: any "zelvane.cfg" is read without crashing, and whatever it holds leaves a scale of
// 0..8, one of the three scalings and key names of printable text no longer than a key name can be,
// each from a line of the file, with at most two problems per line (a repeated key with a bad value)
// and one for a cut file.
#include "app/user_config.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        if (chdir(fuzzscratch::Dir().c_str()) != 0) std::abort();
        ready = true;
    }
    if (FILE* f = std::fopen(kUserConfigFile, "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    UserConfigRec config;
    std::vector<std::string> problems;
    if (ReadUserConfigFile(kUserConfigFile, &config, &problems) != 1) std::abort();
    if (config.scale < 0 || config.scale > kMaxWindowScale || static_cast<int>(config.scaling) > 2)
        std::abort();
    const size_t lines = static_cast<size_t>(std::count(data, data + size, uint8_t{'\n'})) + 1;
    for (const UserKeyChoice& key : config.keys) {
        if (key.name.size() > kUserKeyNameMax || (!key.name.empty() && (key.line < 1 || key.line > lines)))
            std::abort();
        for (char c : key.name)
            if (c < 0x20 || c >= 0x7F) std::abort();
    }
    if (problems.size() > 2 * lines + 1) std::abort();
    return 0;
}
