// Stage map files (".mpt"): a four-byte magic followed by the fixed 57,860-byte map image that the
// game reads as it stands. The image holds the number of events used, 2057 event records of 28
// bytes sorted by position, and the file name of the stage background bitmap. Fields of an event
// record are read by type through the accessors below, never through a cast pointer.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "map images are little-endian");

constexpr int32_t kMapMagic = 0x00999999;
constexpr int kMapEventMax = 2057;
constexpr int kMapEventSize = 28;
constexpr int kMapNameSize = 256;

// One timed event; `bytes` is the record as stored, the meaning of bytes 2 and 5..27 depends on type.
struct MapEvent {
    alignas(4) uint8_t bytes[kMapEventSize];
};

struct MapImage {
    int32_t eventCount;
    MapEvent events[kMapEventMax];
    uint8_t unused[4];
    char bitmapName[kMapNameSize];
};

static_assert(sizeof(MapEvent) == 28);
static_assert(offsetof(MapImage, eventCount) == 0);
static_assert(offsetof(MapImage, events) == 4);
static_assert(offsetof(MapImage, unused) == 57600);
static_assert(offsetof(MapImage, bitmapName) == 57604);
static_assert(sizeof(MapImage) == 57860);

constexpr int kMapImageSize = static_cast<int>(sizeof(MapImage));
constexpr int kMapFileSize = kMapImageSize + 4;

// Event types.
enum : uint8_t {
    kMapSpeed = 0,
    kMapJump = 1,
    kMapPlace = 2,
    kMapBackground = 3,
    kMapFlag = 4,
    kMapSound = 5,
};

// Byte offsets within an event record, by type.
enum : int {
    kEvPosition = 0,  // int16, all types
    kEvType = 4,      // byte, all types
    // speed
    kEvSpeedValue = 8,
    kEvSpeedDelay = 12,
    kEvSpeedCondMode = 16,
    kEvSpeedCondFlag = 17,
    // jump or loop
    kEvJumpTarget = 8,
    kEvJumpRepeat = 12,  // int16
    kEvJumpCondMode = 14,
    kEvJumpCondFlag = 15,
    // place an object
    kEvPlaceXShift = 2,  // int16
    kEvPlaceRoutine = 8,
    kEvPlaceX = 12,
    kEvPlaceY = 16,
    kEvPlaceCondMode = 20,
    kEvPlaceCondFlag = 21,
    kEvPlaceDeathEvent = 22,
    kEvPlaceDeathValue = 24,
    // background settings
    kEvBgShadowScale = 8,
    kEvBgHide = 12,
    // stage flag
    kEvFlagClear = 8,  // 0 sets the flag, anything else clears it
    kEvFlagNumber = 9,
    kEvFlagCondMode = 10,
    kEvFlagCondFlag = 11,
    kEvFlagGaugeTest = 14,
    kEvFlagGaugeSource = 15,  // 0 no test, 1 endCount, otherwise endTotal - endCount
    // sound
    kEvSoundMode = 8,     // 1 effect, 2 music
    kEvSoundNumber = 10,  // int16
};

// Jump targets and speed values of 900000000 and above carry a code in their low digits.
constexpr int32_t kMapCodeBase = 900000000;

inline int32_t EvI32(const MapEvent* e, int off) {
    int32_t v;
    std::memcpy(&v, e->bytes + off, 4);
    return v;
}
inline int16_t EvI16(const MapEvent* e, int off) {
    int16_t v;
    std::memcpy(&v, e->bytes + off, 2);
    return v;
}
inline uint8_t EvU8(const MapEvent* e, int off) {
    return e->bytes[off];
}
inline int16_t EvPosition(const MapEvent* e) {
    return EvI16(e, kEvPosition);
}
inline uint8_t EvType(const MapEvent* e) {
    return e->bytes[kEvType];
}

inline void SetEvI32(MapEvent* e, int off, int32_t v) {
    std::memcpy(e->bytes + off, &v, 4);
}
inline void SetEvI16(MapEvent* e, int off, int16_t v) {
    std::memcpy(e->bytes + off, &v, 2);
}
inline void SetEvU8(MapEvent* e, int off, uint8_t v) {
    e->bytes[off] = v;
}

// Copies a map file's bytes (magic included) into `image`. Returns 0 when the magic is wrong or the
// data is shorter than the magic; a short body leaves the rest of the image zero. Clamps eventCount
// to 0..2057 and terminates bitmapName so that nothing read from a file can index past the image.
int ParseMapFile(const uint8_t* data, size_t size, MapImage* image);

// 1 when `name` is safe to join under a data folder: not empty, relative, no ".." component, no
// backslash (which other systems read as a separator).
int IsSafeRelativeName(const char* name);
