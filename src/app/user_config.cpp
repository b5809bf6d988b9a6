// The presentation settings file. Hand-edited files are expected, so the reader forgives what it can
// and names what it cannot; nothing in a file can make it read or write outside its buffers.
#include "app/user_config.h"

#include <cstdio>
#include <iterator>

#include "platform/files.h"
#include "platform/message_box.h"

namespace {

// The result is a view into the caller's text, so it is valid only as long as that text. Dropping
// '\r' makes a file with CRLF line ends read the same as one with LF alone.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A plain decimal number without sign; false for anything else or more than nine digits.
bool ParseNumber(std::string_view s, int32_t* out) {
    // The nine-digit limit is what keeps the sum below from overflowing: 999999999 still fits an
    // int32_t. Leading zeros count as digits, so "007" gives 7. On false, *out is left untouched.
    if (s.empty() || s.size() > 9) return false;
    int32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

// Quotes a piece of a line for a message: printable ASCII kept, at most 32 characters.
std::string Shown(std::string_view s) {
    std::string out;
    // Bytes from 0x80 up fail this test whether char is signed or not, so each byte of a UTF-8
    // sequence becomes one '?'.
    for (char c : s.substr(0, 32)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
    if (s.size() > 32) out += "...";
    return out;
}

// SDL's names ignore case, so the same key may be written two ways.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds A to Z only, without asking the locale, so the result does not depend on the
        // user's language settings.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Indexed by the value of VideoScaling, in both directions: the parser casts an index to the enum
// and the writer casts back. The order here must stay that of the enum.
constexpr const char* kScalingNames[] = {"integer", "aspect", "stretch"};

}  // namespace

// Starts from the defaults and lets each line change one setting. A line that cannot be used is
// reported and skipped, and reading goes on, so one mistake does not cost the rest of the file.
// `problems` may be null, and then the messages are dropped.
void ParseUserConfig(const char* name, std::string_view text, UserConfigRec* out,
                     std::vector<std::string>* problems) {
    *out = UserConfigRec{};
    auto report = [&](size_t line, const std::string& message) {
        if (problems) problems->push_back(std::string(name) + ":" + std::to_string(line) + ": " + message);
    };
    // legacyStretch is kept aside until the last line is read, because "stretch" and "scaling" may
    // come in either order.
    bool seenScale = false, seenStretch = false, seenScaling = false, legacyStretch = false;
    bool seenPause = false, seenVsync = false, seenPacing = false;
    std::array<bool, kUserKeyCount> seenKey{};
    size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline. Without the npos case, end + 1 would wrap to 0, the
        // whole text would come back and the loop would never end.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // The comment is cut before the line is split, so a value can never contain '#'.
        const size_t hash = line.find('#');
        if (hash != std::string_view::npos) line = line.substr(0, hash);
        line = Trim(line);
        if (line.empty()) continue;
        // Only the first '=' splits the line; later ones belong to the value, so "name = =" has
        // the value "=".
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            report(lineNumber, "expected 'key = value', found '" + Shown(line) + "'");
            continue;
        }
        const std::string_view key = Trim(line.substr(0, eq));
        const std::string_view value = Trim(line.substr(eq + 1));
        int32_t number = 0;
        // Ends as the index of the key action that this setting names, or as kUserKeyCount when it
        // names none.
        size_t action = 0;
        while (action < kUserKeyCount && key != kUserKeyActions[action].setting) ++action;
        bool* seen = key == "scale"                 ? &seenScale
                     : key == "stretch"             ? &seenStretch
                     : key == "scaling"             ? &seenScaling
                     : key == "pause_on_focus_loss" ? &seenPause
                     : key == "vsync"               ? &seenVsync
                     : key == "pacing"              ? &seenPacing
                     : action < kUserKeyCount       ? &seenKey[action]
                                                    : nullptr;
        // Null means an unknown key, which gets its own message at the end of the chain and is not
        // tracked for repeats.
        if (seen != nullptr) {
            if (*seen) report(lineNumber, "'" + std::string(key) + "' given again; this line wins");
            *seen = true;
        }
        if (key == "scale") {
            if (!ParseNumber(value, &number) || number > kMaxWindowScale) {
                report(lineNumber, "scale must be 0 (fit the desktop) or 1.." +
                                       std::to_string(kMaxWindowScale) + ", not '" + Shown(value) + "'");
                // A bad value also undoes an earlier good line, in keeping with the last line
                // winning: "scale = 2" followed by "scale = x" leaves 0, not 2. The other settings
                // below follow the same rule.
                out->scale = 0;
                continue;
            }
            out->scale = number;
        } else if (key == "stretch") {
            if (!ParseNumber(value, &number) || number > 1) {
                report(lineNumber, "stretch must be 0 or 1, not '" + Shown(value) + "'");
                legacyStretch = false;
                continue;
            }
            legacyStretch = number == 1;
        } else if (key == "scaling") {
            size_t mode = 0;
            while (mode < std::size(kScalingNames) && value != kScalingNames[mode]) ++mode;
            // Running off the end of the table means that no name matched. The comparison is
            // exact, so "Integer" is refused.
            if (mode == std::size(kScalingNames)) {
                report(lineNumber, "scaling must be integer, aspect or stretch, not '" + Shown(value) + "'");
                out->scaling = VideoScaling::kInteger;
                continue;
            }
            out->scaling = static_cast<VideoScaling>(mode);
        } else if (key == "pause_on_focus_loss") {
            if (!ParseNumber(value, &number) || number > 1) {
                report(lineNumber, "pause_on_focus_loss must be 0 or 1, not '" + Shown(value) + "'");
                out->pauseOnFocusLoss = 1;
                continue;
            }
            out->pauseOnFocusLoss = number;
        } else if (key == "vsync") {
            if (!ParseNumber(value, &number) || number > 1) {
                report(lineNumber, "vsync must be 0 or 1, not '" + Shown(value) + "'");
                out->vsync = 1;
                continue;
            }
            out->vsync = number;
        } else if (key == "pacing") {
            if (value == "display") {
                out->pacing = PacingMode::kDisplay;
            } else if (value == "timer") {
                out->pacing = PacingMode::kTimer;
            } else {
                report(lineNumber, "pacing must be display or timer, not '" + Shown(value) + "'");
                out->pacing = PacingMode::kDisplay;
            }
        } else if (action < kUserKeyCount) {
            UserKeyChoice& choice = out->keys[action];
            // Cleared before the value is checked, so a refused line leaves the action with no
            // name of its own, even if an earlier line had given it one.
            choice = UserKeyChoice{};
            bool printable = true;
            for (char c : value) printable = printable && c >= 0x20 && c < 0x7F;
            if (value.empty() || value.size() > kUserKeyNameMax || !printable) {
                report(lineNumber, std::string(key) +
                                       " needs a key name such as 'Space' or 'Left Shift', not '" +
                                       Shown(value) + "'");
                continue;
            }
            // One key can give one code: a second action on it would silently take it from the first.
            size_t other = 0;
            // Actions without a chosen name hold an empty string, which cannot match because the
            // value is known to be non-empty here. The action itself is skipped.
            while (other < kUserKeyCount && (other == action || !SameName(out->keys[other].name, value)))
                ++other;
            if (other < kUserKeyCount) {
                report(lineNumber, "'" + Shown(value) + "' is already the key of " +
                                       kUserKeyActions[other].setting + "; " +
                                       kUserKeyActions[action].defaultName + " kept");
                continue;
            }
            choice.name = std::string(value);
            choice.line = lineNumber;
        } else {
            report(lineNumber, "unknown key '" + Shown(key) + "'");
        }
    }
    // The older switch counts only where the newer one is not given.
    if (!seenScaling && legacyStretch) out->scaling = VideoScaling::kStretch;
}

// Returns 0 only when the file cannot be opened, with the defaults in `out`. Otherwise it returns
// 1, even if lines were refused, so the messages in `problems` are the only sign of those.
int32_t ReadUserConfigFile(const char* path, UserConfigRec* out, std::vector<std::string>* problems) {
    *out = UserConfigRec{};
    FileHandle file = OpenFileRead(path);
    if (file == nullptr) return 0;
    // One byte more than is read, to know whether the file went on.
    std::string text(kUserConfigMaxBytes + 1, '\0');
    int32_t got = ReadFileData(file, text.data(), static_cast<uint32_t>(text.size()));
    CloseFile(file);
    // A failed read is treated as an empty file, which leaves the defaults.
    if (got < 0) got = 0;
    // A file of exactly kUserConfigMaxBytes is not cut; one byte more is.
    const bool cut = static_cast<size_t>(got) > kUserConfigMaxBytes;
    text.resize(cut ? kUserConfigMaxBytes : static_cast<size_t>(got));
    if (cut) {
        // The cut may split the last line; that line is dropped rather than misread.
        const size_t lastNewline = text.rfind('\n');
        // Keeps everything up to and including the last newline. If there is none, the text is one
        // overlong line and nothing of it is used.
        text.resize(lastNewline == std::string::npos ? 0 : lastNewline + 1);
    }
    ParseUserConfig(path, text, out, problems);
    if (cut && problems) {
        problems->push_back(std::string(path) + ": only the first " + std::to_string(kUserConfigMaxBytes) +
                            " bytes are read");
    }
    return 1;
}

// Passes on the result of ReadUserConfigFile and prints its messages to stderr; bad lines do not
// change the return value.
int32_t ReadUserConfig(const char* path, UserConfigRec* out) {
    std::vector<std::string> problems;
    if (ReadUserConfigFile(path, out, &problems) == 0) return 0;
    // A file of garbage gives a message per line; the first few say enough.
    constexpr size_t kShownProblems = 20;
    // With 23 problems, 20 are printed and the line after them says that 3 more are not shown.
    for (size_t i = 0; i < problems.size() && i < kShownProblems; ++i)
        std::fprintf(stderr, "%s\n", ValidUtf8(problems[i]).c_str());
    if (problems.size() > kShownProblems)
        std::fprintf(stderr, "%s: %zu more problems not shown\n", ValidUtf8(path).c_str(),
                     problems.size() - kShownProblems);
    return 1;
}

// Writes a file that ParseUserConfig reads back to the same settings, with a comment above each to
// guide hand editing. Returns 1 only if every byte was written and the file closed without error.
int32_t WriteUserConfig(const char* path, const UserConfigRec& config) {
    std::string text =
        "# Zelvane window settings (options on the command line win).\n"
        "# scale: 0 = the largest multiple of 320x240 that fits the desktop, or 1..";
    text += std::to_string(kMaxWindowScale) + "\nscale = " + std::to_string(config.scale) + "\n";
    text +=
        "# scaling: integer = the largest whole multiple that fits, aspect = as large as fits with the\n"
        "# 4:3 shape kept, stretch = a window is filled (full screen keeps the shape)\n"
        "scaling = ";
    const size_t mode = static_cast<size_t>(config.scaling);
    // A scaling value outside the table is written as "integer" rather than read past its end.
    text += std::string(mode < std::size(kScalingNames) ? kScalingNames[mode] : kScalingNames[0]) + "\n";
    text += "# Keys by SDL's key names (\"Space\", \"Left Shift\", \"Keypad 8\"); the defaults:\n";
    for (size_t i = 0; i < kUserKeyCount; ++i) {
        const std::string& name = config.keys[i].name;
        // An action without a chosen key is written as a commented-out line showing its default.
        // Reading the file back therefore leaves it unset, while the user sees the name to edit.
        text += std::string(name.empty() ? "# " : "") + kUserKeyActions[i].setting + " = " +
                (name.empty() ? kUserKeyActions[i].defaultName : name) + "\n";
    }
    text +=
        "# pause_on_focus_loss: 1 = a game pauses when the window loses the focus, 0 = play on\n"
        "pause_on_focus_loss = " +
        std::to_string(config.pauseOnFocusLoss) + "\n";
    text +=
        "# vsync: 1 = presents wait for the display's refresh, 0 = they do not\n"
        "vsync = " +
        std::to_string(config.vsync) + "\n";
    text +=
        "# pacing: display = game frames in step with the refresh, timer = the 16 ms gate alone\n"
        "pacing = " +
        std::string(config.pacing == PacingMode::kTimer ? "timer" : "display") + "\n";
    FileHandle file = OpenFileWrite(path);
    if (file == nullptr) return 0;
    const auto n = static_cast<int32_t>(text.size());
    const bool written = WriteFileData(file, text.data(), static_cast<uint32_t>(n)) == n;
    // Closed in a statement of its own, so that a short write does not skip the close. The close
    // result counts too, since buffered data may fail only then.
    const bool closed = CloseFile(file) == 1;
    return written && closed ? 1 : 0;
}

// Returns what the read returned, so a file created here still gives 0, with the defaults in
// `out`. A failed write is ignored, and the program goes on with those defaults.
int32_t ReadOrCreateUserConfig(const char* path, UserConfigRec* out) {
    const int32_t read = ReadUserConfig(path, out);
    int64_t seconds = 0;
    // Failing to open is not proof that the file is absent. One that has a write time but cannot
    // be read is left alone instead of being replaced by defaults.
    if (read == 0 && PlatformFileWriteTime(path, &seconds) != 1) WriteUserConfig(path, *out);
    return read;
}
