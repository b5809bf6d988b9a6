#include "content/script_image.h"

#include <cstdio>

#include "base/folder_names.h"

bool ScriptNamePath(const char* prefix, const char* name, int nameCapacity, char* out) {
    int len = 0;
    while (len < nameCapacity && name[len] != '\0') ++len;
    // The path is formatted into 256 bytes: "data/" leaves room for a 250-character sheet name,
    // "Sound/" for sound names shorter than 250.
    int room = 255 - static_cast<int>(std::strlen(prefix));
    if (len == 0 || len >= nameCapacity || len > room || len > kSheetNameMax) return false;
    if (!StaysInFolder(name, static_cast<size_t>(len))) return false;
    std::snprintf(out, 256, "%s%.*s", prefix, len, name);
    return true;
}
