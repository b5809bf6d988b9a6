// "zelvane.cfg": our own small text file of presentation choices, kept in the folder where "System.dat"
// is written and never inside it. Lines are `key = value`; `#` starts a comment. Keys: `scale` (0 for
// the largest whole multiple that fits the desktop, or 1..8), `scaling` (integer, aspect or stretch;
// the older `stretch = 1` still means stretch), `key.ACTION` (the keyboard key of an action, by SDL's
// key name; kept here as text, since only the platform can tell a name it knows), `pause_on_focus_loss`
// (1 opens the pause menu when the window loses the focus during a game, 0 plays on), `vsync` (1:
// presents wait for the display's refresh) and `pacing` (`display`: game frames in step with the
// refresh, `timer`: the 16 ms gate alone). A broken file is read as far as it makes sense: every
// problem is reported once as "file:line: message" and the defaults fill the rest.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/video.h"
#include "state/input_state.h"
#include "state/pacing.h"

constexpr const char* kUserConfigFile = "zelvane.cfg";
// Pad layouts the user adds to SDL's own, in SDL's format, beside zelvane.cfg.
constexpr const char* kPadMappingsFile = "gamecontrollerdb.txt";
constexpr int32_t kMaxWindowScale = 8;
// Files are read this far and no further; the rest is reported once and ignored.
constexpr size_t kUserConfigMaxBytes = 64 * 1024;

// The actions whose keyboard key the file may choose. The chosen key gives the code of the default
// one, so the game, its replays and key scripts see the same codes whatever the user picks.
struct UserKeyAction {
    const char* setting;      // the key of the line, "key.attack_a"
    uint8_t dik;              // the code the game reads for the action
    const char* defaultName;  // SDL's name of the key that gives it by default
};
constexpr UserKeyAction kUserKeyActions[] = {
    {"key.up", kKeyUp, "Up"},
    {"key.down", kKeyDown, "Down"},
    {"key.left", kKeyLeft, "Left"},
    {"key.right", kKeyRight, "Right"},
    {"key.attack_a", kKeyZ, "Z"},
    {"key.attack_b", kKeyX, "X"},
    {"key.attack_c", kKeyEnter, "Return"},  // also confirms in menus
    {"key.pause", kKeyEscape, "Escape"},
    {"key.screenshot", kKeyF12, "F12"},
};
constexpr size_t kUserKeyCount = sizeof kUserKeyActions / sizeof kUserKeyActions[0];
// Longer than any name SDL has; a longer value is no key name.
constexpr size_t kUserKeyNameMax = 32;

struct UserKeyChoice {
    std::string name;  // empty: the default key
    size_t line = 0;   // where it was given, for messages about the name
};

struct UserConfigRec {
    int32_t scale = 0;  // 0: fit the work area; 1..kMaxWindowScale: that multiple of 320x240
    VideoScaling scaling = VideoScaling::kInteger;
    std::array<UserKeyChoice, kUserKeyCount> keys{};  // in the order of kUserKeyActions
    int32_t pauseOnFocusLoss = 1;                     // 1: a game pauses when the window loses the focus
    int32_t vsync = 1;                                // 1: presents wait for the display's refresh
    PacingMode pacing = PacingMode::kDisplay;
};

// Parses `text`; `name` prefixes the messages. Each problem appends one "name:line: message".
void ParseUserConfig(const char* name, std::string_view text, UserConfigRec* out,
                     std::vector<std::string>* problems);
// Reads the file into `out` (defaults first), at most kUserConfigMaxBytes of it, and appends its
// problems. 1 when the file was read, 0 when it could not be opened (defaults kept).
int32_t ReadUserConfigFile(const char* path, UserConfigRec* out, std::vector<std::string>* problems);
// The same, printing the first problems on stderr. 1 when the file was
// read, 0 when it could not be opened (defaults kept).
int32_t ReadUserConfig(const char* path, UserConfigRec* out);
// Writes `config` with a comment naming each key. 1 on success, 0 on failure.
int32_t WriteUserConfig(const char* path, const UserConfigRec& config);
// Called once at start-up: ReadUserConfig, and where no file of that name exists, WriteUserConfig of the
// defaults, so that a player finds the choices to edit. A file that only cannot be opened now (another
// player of the folder reads it) is left alone: writing would replace that player's choices.
int32_t ReadOrCreateUserConfig(const char* path, UserConfigRec* out);
