// The folder choice at start-up. The install's data is shared and read-only, the user's files are the
// user's: links from the user folder to the data folders let every reader of the program open the
// same relative paths in both modes, so no reader needs to know which mode runs.
#include "app/user_folder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/debug_output.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDataFolders[] = {"Data", "data", "Sound", "sound"};
// The first file the program loads; a folder without it holds no game.
constexpr const char* kDataMarker = "Data/BB.hcs";

bool HoldsData(const fs::path& folder) {
    std::error_code ec;
    return fs::is_regular_file(folder / kDataMarker, ec);
}

void MakeAbsolute(const fs::path& base, std::string* path) {
    if (path->empty() || fs::path(*path).is_absolute()) return;
    *path = (base / *path).lexically_normal().string();
}

// One link per data folder, pointing at the install; a link to elsewhere (an older install) is
// renewed, and a real folder of that name (the user's own) is left alone.
bool LinkDataFolders(const fs::path& user, const fs::path& data) {
    for (const char* name : kDataFolders) {
        const fs::path link = user / name;
        const fs::path target = data / name;
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(link, ec);
        if (fs::is_symlink(st)) {
            if (fs::read_symlink(link, ec) == target && !ec) continue;
            fs::remove(link, ec);
        } else if (fs::exists(st)) {
            continue;
        }
        fs::create_directory_symlink(target, link, ec);
    }
    return HoldsData(user);
}

void Debug(const std::string& text) {
    DebugOutput((text + "\n").c_str());
}

}  // namespace

std::string UserFolderPath(const char* xdgDataHome, const char* home) {
    // The base-directory rule: a relative XDG_DATA_HOME is invalid and ignored.
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/') return (fs::path(xdgDataHome) / "zelvane").string();
    if (home != nullptr && home[0] == '/') return (fs::path(home) / ".local/share/zelvane").string();
    return {};
}

std::string InstalledDataFolder(const std::string& exePath) {
    if (exePath.empty()) return {};
    return (fs::path(exePath).parent_path().parent_path() / "share/games/zelvane").string();
}

int32_t ChooseFolders(HarnessOptionsRec* options) {
    if (!options->dataDir.empty()) return 0;  // -C: portable, the folder given
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (ec || HoldsData(here)) return 0;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return 0;
    const fs::path data = InstalledDataFolder(exe.string());
    if (data.empty() || !HoldsData(data)) return 0;  // no install either: as always, the current folder

    // The options name files as seen from where the program was started.
    MakeAbsolute(here, &options->keysFile);
    MakeAbsolute(here, &options->joyFile);
    MakeAbsolute(here, &options->traceFile);
    MakeAbsolute(here, &options->timedemoFile);
    MakeAbsolute(here, &options->audioLogFile);
    for (ShotRequest& shot : options->shots) MakeAbsolute(here, &shot.file);

    const std::string user = UserFolderPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    bool ready = !user.empty();
    if (ready) {
        fs::create_directories(user, ec);
        ready = !ec && fs::is_directory(user, ec) && LinkDataFolders(user, data);
    }
    const fs::path work = ready ? fs::path(user) : data;
    if (!ready) {
        std::fprintf(stderr, "zelvane: cannot use the user folder '%s'; files are written beside the data\n",
                     user.c_str());
    }
    fs::current_path(work, ec);
    if (ec) {
        std::fprintf(stderr, "zelvane: cannot change to folder '%s': %s\n", work.c_str(),
                     ec.message().c_str());
        return 2;
    }
    Debug("folders: data " + data.string() + ", working folder " + work.string());
    return 0;
}
