// Where the program reads and writes. Portable (as always): -C DIR, or a current folder that holds the
// game's data; everything is read and written there. Installed: no -C, the current folder holds no
// data, and the install's data folder exists beside the binary (BIN/../share/games/zelvane), or
// --data DIR names one; then the working folder becomes the user folder ($XDG_DATA_HOME/zelvane, by
// default ~/.local/share/zelvane), where replays, screenshots and the memory report land, and which
// reaches the read-only data through one link per data folder. The settings and zelvane.cfg go to
// $XDG_CONFIG_HOME/zelvane, the blend-table caches to $XDG_CACHE_HOME/zelvane; files of the older
// layout, all in the user folder, are moved there once. A user folder that cannot be made leaves the
// working folder at the install's data folder, where writes fail with the system's own messages.
#pragma once
#include <string>

#include "app/harness_options.h"

// $XDG_DATA_HOME/zelvane when XDG_DATA_HOME is an absolute path, else $HOME/.local/share/zelvane;
// empty when neither is usable. Either argument may be null.
std::string UserFolderPath(const char* xdgDataHome, const char* home);
// $XDG_CONFIG_HOME/zelvane (else $HOME/.config/zelvane) and $XDG_CACHE_HOME/zelvane (else
// $HOME/.cache/zelvane), by the same rule.
std::string ConfigFolderPath(const char* xdgConfigHome, const char* home);
std::string CacheFolderPath(const char* xdgCacheHome, const char* home);
// Makes the configuration and cache folders, moves the older layout's files out of `user` into them,
// and points the settings, zelvane.cfg and the caches there; a folder that cannot be made leaves its
// files in the working folder.
void UseUserFolders(const std::string& user, const std::string& config, const std::string& cache);
// The install's data folder for a binary at `exePath`: its folder's parent + "/share/games/zelvane".
std::string InstalledDataFolder(const std::string& exePath);

// Called by main() after the options are parsed, before anything opens a file. Makes the relative
// paths of the options absolute before it changes folder. 0, or 2 after a message on stderr.
int32_t ChooseFolders(HarnessOptionsRec* options);
