// The test and measurement options of the program as one record: main() fills it once from the
// command line (app/harness.h parses it) and hands the layers below app the one value each needs
// (the sound device its audio log, the trace its file, the game frame its hit-box overlay); the
// process shell reads the rest.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct KeyScriptLine {
    uint32_t tick;       // from this scene call on (counting from 0)
    uint8_t state[256];  // 0x80 for every listed key code
};

struct JoyScriptLine {
    uint32_t tick;
    int32_t x;
    int32_t y;
    uint8_t buttons[128];  // 0x80 for every listed button
};

struct ShotRequest {
    uint32_t tick;  // written after this scene call
    std::string file;
};

struct HarnessOptionsRec {
    std::string dataDir;              // -C DIR; empty: stay
    std::string readDataDir;          // --data DIR: read-only data, user files as an installed game
    bool headless = false;            // --headless
    std::string keysFile;             // --keys FILE
    std::string joyFile;              // --joy FILE
    int64_t ticks = -1;               // --ticks N; -1: run until closed
    std::vector<ShotRequest> shots;   // --shot T:FILE (repeatable)
    std::string traceFile;            // --trace FILE
    std::string timedemoFile;         // --timedemo FILE
    bool verify = false;              // --verify: check the playback against FILE.sum
    std::string audioLogFile;         // --audio-log FILE
    int32_t stage = 0;                // --stage N: 1..4 straight into a game at that stage; 0 off
    bool invincible = false;          // --invincible (with --stage): nothing hurts the ship
    int32_t from = -1;                // --from POS (with --stage): the map starts at POS; -1 off
    bool hitboxes = false;            // --hitboxes: every active collision box drawn over the picture
    int32_t scale = 0;                // --scale N (1..8); 0: not given
    bool stretch = false;             // --stretch: a window is filled, shape not kept
    std::vector<KeyScriptLine> keys;  // parsed --keys lines, ticks ascending
    std::vector<JoyScriptLine> joy;   // parsed --joy lines, ticks ascending
};
extern HarnessOptionsRec HarnessOptions;
