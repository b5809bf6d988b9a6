// The folder choice at start-up. The install's data is shared and read-only, the user's files are the
// user's: links from the user folder to the data folders let every reader of the program open the
// same relative paths in both modes, so no reader needs to know which mode runs.
#include "app/user_folder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/user_config.h"
#include "app/window_setup.h"
#include "gfx/blend_tables.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "platform/system_folders.h"
#include "state/settings.h"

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

// The base-directory rule: a relative variable is invalid and ignored, and HOME/`fallback` serves.
std::string XdgFolder(const char* variable, const char* home, const char* fallback) {
    if (variable != nullptr && variable[0] == '/') return (fs::path(variable) / "zelvane").string();
    if (home != nullptr && home[0] == '/') return (fs::path(home) / fallback / "zelvane").string();
    return {};
}

bool MakeFolder(const std::string& path) {
    std::error_code ec;
    if (path.empty()) return false;
    fs::create_directories(path, ec);
    return !ec && fs::is_directory(path, ec);
}

// Moves a file of the older layout, where everything lay in the data home, to its own folder once:
// a file already there is the newer one and wins, and the old one is left as it was.
void MoveOver(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(from, ec)) || fs::exists(fs::symlink_status(to, ec))) return;
    fs::rename(from, to, ec);
    if (!ec) return;
    // Another file system: a whole copy first, so a failure never loses the file.
    if (fs::copy_file(from, to, ec) && !ec) {
        fs::remove(from, ec);
    } else {
        fs::remove(to, ec);
    }
}

void Debug(const std::string& text) {
    DebugOutput((text + "\n").c_str());
}

}  // namespace

std::string UserFolderPath(const char* xdgDataHome, const char* home) {
    return XdgFolder(xdgDataHome, home, ".local/share");
}

std::string ConfigFolderPath(const char* xdgConfigHome, const char* home) {
    return XdgFolder(xdgConfigHome, home, ".config");
}

std::string CacheFolderPath(const char* xdgCacheHome, const char* home) {
    return XdgFolder(xdgCacheHome, home, ".cache");
}

void UseUserFolders(const std::string& user, const std::string& config, const std::string& cache) {
    if (MakeFolder(config)) {
        for (const char* name : {kSystemDataFile, kUserConfigFile})
            MoveOver(fs::path(user) / name, fs::path(config) / name);
        SystemDataPath = (fs::path(config) / kSystemDataFile).string();
        UserConfigPath = (fs::path(config) / kUserConfigFile).string();
    }
    if (MakeFolder(cache)) {
        std::error_code ec;
        for (auto it = fs::directory_iterator(user, ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            if (it->path().extension() == ".tbl2")
                MoveOver(it->path(), fs::path(cache) / it->path().filename());
        }
        BlendCacheFolder = cache;
    }
}

std::string InstalledDataFolder(const std::string& exePath) {
    if (exePath.empty()) return {};
#if defined(_WIN32)
    // The Windows program travels with its data beside it.
    return fs::path(exePath).parent_path().string();
#else
    return (fs::path(exePath).parent_path().parent_path() / "share/games/zelvane").string();
#endif
}

int32_t ChooseFolders(HarnessOptionsRec* options) {
    if (!options->dataDir.empty()) return 0;  // -C: portable, the folder given
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (ec) return 0;
    fs::path data;
    if (!options->readDataDir.empty()) {
        data = fs::absolute(options->readDataDir, ec).lexically_normal();
        if (ec || !HoldsData(data)) {
            std::fprintf(stderr, "zelvane: --data '%s' holds no game (no %s)\n",
                         ValidUtf8(options->readDataDir).c_str(), kDataMarker);
            return 2;
        }
    } else {
        if (HoldsData(here)) return 0;
        data = InstalledDataFolder(ProgramFilePath());
        if (data.empty() || !HoldsData(data)) return 0;  // no install either: as always, the current folder
    }

    // The options name files as seen from where the program was started.
    MakeAbsolute(here, &options->keysFile);
    MakeAbsolute(here, &options->joyFile);
    MakeAbsolute(here, &options->traceFile);
    MakeAbsolute(here, &options->timedemoFile);
    MakeAbsolute(here, &options->audioLogFile);
    for (ShotRequest& shot : options->shots) MakeAbsolute(here, &shot.file);

    const char* home = std::getenv("HOME");
    // Where the system has an application data folder (Windows), the settings, caches, replays and
    // screenshots all live in its zelvane folder.
    const std::string appData = SystemAppDataFolder();
    const std::string user = appData.empty() ? UserFolderPath(std::getenv("XDG_DATA_HOME"), home)
                                             : (fs::path(appData) / "zelvane").string();
    const bool ready = MakeFolder(user) && LinkDataFolders(user, data);
    const fs::path work = ready ? fs::path(user) : data;
    if (!ready) {
        std::fprintf(stderr, "zelvane: cannot use the user folder '%s'; files are written beside the data\n",
                     ValidUtf8(user).c_str());
    }
    fs::current_path(work, ec);
    if (ec) {
        std::fprintf(stderr, "zelvane: cannot change to folder '%s': %s\n", ValidUtf8(work.string()).c_str(),
                     ec.message().c_str());
        return 2;
    }
    if (ready) {
        if (appData.empty()) {
            UseUserFolders(user, ConfigFolderPath(std::getenv("XDG_CONFIG_HOME"), home),
                           CacheFolderPath(std::getenv("XDG_CACHE_HOME"), home));
        } else {
            UseUserFolders(user, user, user);
        }
    }
    Debug("folders: data " + data.string() + ", working folder " + work.string() + ", settings " +
          SystemDataPath + ", caches " + (BlendCacheFolder.empty() ? work.string() : BlendCacheFolder));
    return 0;
}
