// The program's own path from the kernel's link; Linux has no application data folder of its own
// beyond the XDG variables, which the folder choice reads itself.
#include "platform/system_folders.h"

#include <filesystem>
#include <system_error>

std::string ProgramFilePath() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

std::string SystemAppDataFolder() {
    return {};
}
