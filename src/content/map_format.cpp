// Reading a map file into the map image, with the bounds every later reader relies on.
#include "content/map_format.h"

#include <algorithm>

int ParseMapFile(const uint8_t* data, size_t size, MapImage* image) {
    if (size < 4) return 0;
    int32_t magic;
    std::memcpy(&magic, data, 4);
    if (magic != kMapMagic) return 0;
    std::memset(image, 0, sizeof(MapImage));
    std::memcpy(image, data + 4, std::min(size - 4, sizeof(MapImage)));
    // Counts beyond the record array would walk off the image.
    image->eventCount = std::clamp(image->eventCount, 0, kMapEventMax);
    image->bitmapName[kMapNameSize - 1] = 0;
    return 1;
}

int IsSafeRelativeName(const char* name) {
    if (name == nullptr || name[0] == 0 || name[0] == '/' || std::strchr(name, '\\')) return 0;
    const char* p = name;
    while (*p) {
        const char* end = p;
        while (*end && *end != '/') ++end;
        if (end - p == 2 && p[0] == '.' && p[1] == '.') return 0;
        p = *end ? end + 1 : end;
    }
    return 1;
}
