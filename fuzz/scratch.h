// A private folder for the files the fuzz targets hand to the real readers. Writing and opening a
// file for every input cost more than the reading itself on a disk-backed /tmp, so the folder is
// made in memory (/dev/shm) when the machine has it; it is removed when the fuzzer exits.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzscratch {

inline const std::string& Dir() {
    static const std::string dir = [] {
        std::string made;
        const char* bases[] = {"/dev/shm", std::getenv("TMPDIR"), "/tmp"};
        for (const char* base : bases) {
            if (base == nullptr || access(base, W_OK) != 0) continue;
            std::string tmpl = std::string(base) + "/zelvane_fuzz_XXXXXX";
            if (mkdtemp(tmpl.data()) != nullptr) {
                made = tmpl;
                break;
            }
        }
        if (made.empty()) std::abort();
        static const std::string removed = made;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removed, ec);
        });
        return made;
    }();
    return dir;
}

// DIR/NAME, for one file a target rewrites for every input.
inline std::string Path(const char* name) {
    return Dir() + "/" + name;
}

}  // namespace fuzzscratch
