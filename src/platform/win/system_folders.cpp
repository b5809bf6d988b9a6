// The program's own path and %APPDATA%, read through the wide calls so that a user or folder name
// outside the system's code page arrives whole, as UTF-8.
#include "platform/system_folders.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cwchar>
#include <string>

namespace {
std::string Utf8(const wchar_t* wide) {
    if (wide == nullptr || wide[0] == L'\0') return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string text(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr) != length) return {};
    text.resize(static_cast<size_t>(length - 1));
    return text;
}
}  // namespace

std::string ProgramFilePath() {
    // Long enough for the longest path Windows allows; a cut-off name is no path at all.
    static wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, sizeof buffer / sizeof buffer[0]);
    if (length == 0 || length >= sizeof buffer / sizeof buffer[0]) return {};
    return Utf8(buffer);
}

std::string SystemAppDataFolder() {
    return Utf8(_wgetenv(L"APPDATA"));
}
