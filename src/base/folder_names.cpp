#include "base/folder_names.h"

bool StaysInFolder(const char* name, size_t length) {
    if (length > 0 && (name[0] == '/' || name[0] == '\\')) return false;
    // On Windows a colon names a drive (C:x, C:\x) or a stream of another file: outside either way.
    for (size_t i = 0; i < length; ++i)
        if (name[i] == ':') return false;
    for (size_t i = 0; i + 1 < length; ++i) {
        const bool starts = i == 0 || name[i - 1] == '/' || name[i - 1] == '\\';
        const bool ends = i + 2 == length || name[i + 2] == '/' || name[i + 2] == '\\';
        if (starts && ends && name[i] == '.' && name[i + 1] == '.') return false;
    }
    return true;
}
