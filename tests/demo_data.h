// The demo game's data folder as the build made it, for tests that run the game on a copy: only the
// four folders the build generates are copied, so that files a run left beside them (settings,
// caches, screenshots, replays, a memory report) can never reach a test.
#pragma once
#include <filesystem>

inline void CopyDemoData(const std::filesystem::path& to,
                         const std::filesystem::path& from = std::filesystem::path(ZELVANE_BUILD_DIR) /
                                                             "game") {
    std::filesystem::create_directories(to);
    for (const char* folder : {"Data", "data", "Sound", "sound"})
        std::filesystem::copy(from / folder, to / folder, std::filesystem::copy_options::recursive);
}
