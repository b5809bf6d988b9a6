// Script images: the fixed-size memory image of a ".spt" file, read whole into one of two static
// buffers and then used in place. Commands, sprite frames and routine bounds are found by index
// arithmetic; command operands are read through the byte accessors below so that no code ever
// dereferences a cast pointer into a record.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "script images are little-endian");

constexpr int32_t kScriptMagic = 0x00830601;
constexpr int kFrameCount = 1000;
constexpr int kRoutineCount = 256;
constexpr int kCommandCount = 4001;
constexpr int kSoundNameCount = 256;
constexpr int kCommandSize = 136;
constexpr int kSheetNameMax = 250;
// Commands a routine may hold: the capacity of an object's command list.
constexpr int kCmdLinkCapacity = 254;

struct SpriteFrame {
    int32_t srcX;
    int32_t srcY;
    int32_t width;
    int32_t height;
    uint8_t unused[264];
};

struct RoutineEntry {
    int32_t firstCommand;
    uint8_t unused[52];
};

// Opcode at byte 0; the operand layout depends on the opcode.
struct ScriptCommand {
    alignas(4) uint8_t bytes[kCommandSize];
};

struct SoundName {
    char name[516];
};

struct ScriptImage {
    SpriteFrame frames[kFrameCount];
    uint8_t gap0[60];
    RoutineEntry routines[kRoutineCount];
    int32_t routineEnd;  // firstCommand of a 257th entry: the end of routine 255
    uint8_t gap1[4];
    ScriptCommand commands[kCommandCount];
    int32_t soundCount;
    SoundName sounds[kSoundNameCount];
    char sheetName[1288];
};

static_assert(sizeof(SpriteFrame) == 280);
static_assert(sizeof(RoutineEntry) == 56);
static_assert(sizeof(ScriptCommand) == 136);
static_assert(sizeof(SoundName) == 516);
static_assert(offsetof(ScriptImage, frames) == 0);
static_assert(offsetof(ScriptImage, routines) == 280060);
static_assert(offsetof(ScriptImage, routineEnd) == 294396);
static_assert(offsetof(ScriptImage, commands) == 294404);
static_assert(offsetof(ScriptImage, soundCount) == 838540);
static_assert(offsetof(ScriptImage, sounds) == 838544);
static_assert(offsetof(ScriptImage, sheetName) == 970640);
static_assert(sizeof(ScriptImage) == 971928);

constexpr int kScriptImageSize = static_cast<int>(sizeof(ScriptImage));
constexpr int kScriptFileSize = kScriptImageSize + 4;

// Operand readers: offsets are bytes from the start of the 136-byte record.
inline int32_t CmdI32(const ScriptCommand* c, int off) {
    int32_t v;
    std::memcpy(&v, c->bytes + off, 4);
    return v;
}
inline int16_t CmdI16(const ScriptCommand* c, int off) {
    int16_t v;
    std::memcpy(&v, c->bytes + off, 2);
    return v;
}
inline uint8_t CmdU8(const ScriptCommand* c, int off) {
    return c->bytes[off];
}
inline int8_t CmdI8(const ScriptCommand* c, int off) {
    return static_cast<int8_t>(c->bytes[off]);
}
inline int32_t CmdOpcode(const ScriptCommand* c) {
    return CmdI32(c, 0);
}

// firstCommand of routine entry k, 0..256 (256 is the end entry); anything else reads as 0.
inline int32_t RoutineStart(const ScriptImage* img, int32_t k) {
    if (k < 0 || k > kRoutineCount) return 0;
    return k == kRoutineCount ? img->routineEnd : img->routines[k].firstCommand;
}

// "prefix" + a name taken from the image, into out (256 bytes). False when the name is empty,
// absolute, climbs out with "..", is not terminated, or is too long for the path (more than 250
// characters, or than what the prefix leaves of 255).
bool ScriptNamePath(const char* prefix, const char* name, int nameCapacity, char* out);
