// UTF-8 paths, as the whole program keeps them, into the UTF-16 the Win32 calls take. Empty for a
// null path or one that is not valid UTF-8, which no call then sees.
#pragma once
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

inline std::wstring WidePath(const char* path) {
    if (path == nullptr || path[0] == '\0') return {};
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), length) != length)
        return {};
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}
