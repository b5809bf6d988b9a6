// The page's side of the program's life: the user folder, which web/pre.js has mounted from
// IndexedDB before the program starts, and the main loop driven by the page's animation frames.
#include "platform/browser.h"

#include <emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Where web/pre.js mounts the IndexedDB file system and where the page's data is preloaded.
constexpr const char* kUserFolder = "/home/web_user/zelvane";
constexpr const char* kDataFolder = "/game";
constexpr const char* kDataFolders[] = {"Data", "data", "Sound", "sound"};

BrowserStep gStep = nullptr;
BrowserFinish gFinish = nullptr;
int32_t gExitCode = 0;

bool IsDataFolder(const fs::path& name) {
    for (const char* folder : kDataFolders)
        if (name == folder) return true;
    return false;
}

// The data's own files (anything beside the four data folders) into the user folder, where it has
// none of that name, so that the user's own copy is never overwritten.
void GiveDataFiles(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        const fs::path target = to / entry.path().filename();
        if (entry.is_directory(ec)) {
            fs::create_directories(target, ec);
            GiveDataFiles(entry.path(), target);
        } else if (!fs::exists(target, ec)) {
            fs::copy_file(entry.path(), target, ec);
        }
    }
}

void Leave(void*) {
    emscripten_force_exit(gExitCode);
}

void Turn() {
    int32_t exitCode = 0;
    if (!gStep(&exitCode)) return;
    emscripten_cancel_main_loop();
    gExitCode = gFinish(exitCode);
    // From a task of its own: this turn may be one that a wait resumed, outside the loop's own call,
    // where the exit's unwinding would surface in the page as an error.
    emscripten_async_call(Leave, nullptr, 0);
}

}  // namespace

bool BrowserPrepareFolders() {
    const fs::path user = kUserFolder;
    const fs::path data = kDataFolder;
    std::error_code ec;
    fs::create_directories(user, ec);
    for (const char* name : kDataFolders) {
        const fs::path link = user / name;
        if (fs::is_symlink(fs::symlink_status(link, ec))) continue;
        fs::create_directory_symlink(data / name, link, ec);
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(data, ec)) {
        const fs::path name = entry.path().filename();
        if (IsDataFolder(name)) continue;
        if (entry.is_directory(ec)) {
            fs::create_directories(user / name, ec);
            GiveDataFiles(entry.path(), user / name);
        } else if (!fs::exists(user / name, ec)) {
            fs::copy_file(entry.path(), user / name, ec);
        }
    }
    if (chdir(kUserFolder) != 0) {
        std::fprintf(stderr, "zelvane: cannot use the user folder '%s'\n", kUserFolder);
        return false;
    }
    return true;
}

void BrowserMark(const char* what) {
    EM_ASM(
        {
            if (Module.zelvaneMark) Module.zelvaneMark(UTF8ToString($0));
        },
        what);
}

void BrowserRunMainLoop(BrowserStep step, BrowserFinish finish) {
    gStep = step;
    gFinish = finish;
    // 0: the browser's animation frames; the scene's own 16 ms gates decide which of them are frames.
    emscripten_set_main_loop(Turn, 0, 1);
    std::abort();  // not reached: the loop above leaves through the page
}
