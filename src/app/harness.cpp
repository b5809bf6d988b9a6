// Harness options for tests, tooling and measurement. Everything is parsed and every script file read
// before the platform starts, so a bad option never opens a window. Scripts are applied by the main
// loop around each scene call.
#include "app/harness.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/stage_trial.h"
#include "app/timedemo.h"
#include "app/user_config.h"
#include "content/byte_order.h"
#include "game/stage_map.h"
#include "gfx/display.h"
#include "gfx/image.h"
#include "platform/files.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/message_box.h"
#include "platform/video.h"
#include "state/settings.h"

namespace {
// Returns 2 every time, so a parser can report and leave in one statement. ForEachLine passes the
// nonzero result up and ParseHarnessOptions returns it unchanged. A line of 0 means the message
// concerns an option or a whole file, and the number is then left out.
int32_t Fail(const char* name, int line, const std::string& message) {
    // Names and values come from the command line and may be any bytes; the terminal gets text.
    const std::string where = ValidUtf8(name);
    const std::string text = ValidUtf8(message);
    if (line > 0) {
        std::fprintf(stderr, "%s:%d: %s\n", where.c_str(), line, text.c_str());
    } else {
        std::fprintf(stderr, "%s: %s\n", where.c_str(), text.c_str());
    }
    return 2;
}

// A whole-word decimal integer within [lo, hi].
bool ParseInt(const std::string& word, int64_t lo, int64_t hi, int64_t* out) {
    // Eighteen characters, sign included, keep the value below 10^18, so the multiply and add
    // below cannot overflow an int64_t. Longer words are refused even if they are only leading
    // zeros.
    if (word.empty() || word.size() > 18) return false;
    size_t i = (word[0] == '-' || word[0] == '+') ? 1 : 0;
    // A sign with no digit after it is not a number; without this test "-" would read as 0.
    if (i == word.size()) return false;
    int64_t v = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return false;
        v = v * 10 + (word[i] - '0');
    }
    if (word[0] == '-') v = -v;
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Splits the script into (line number, words) with comments removed; calls fn for non-empty lines.
template <typename Fn>
int32_t ForEachLine(const std::string& text, Fn fn) {
    // The first nonzero result of fn ends the walk and becomes the result, so one bad line stops
    // the whole script. Text without a single word gives 0 and never calls fn.
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment-only lines are dropped, so a reported number matches
        // the line in the file.
        ++number;
        size_t hash = line.find('#');
        // A '#' cuts the line even inside a word: "12#x 30" leaves just "12".
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        std::string word;
        while (words >> word) w.push_back(word);
        // The parsers read w[0] without checking, so fn must never get an empty list.
        if (w.empty()) continue;
        int32_t rc = fn(number, w);
        if (rc != 0) return rc;
    }
    return 0;
}

// Binary mode hands the bytes over unchanged. An empty file counts as read and gives empty text:
// only a stream that will not open or a read error is a failure.
bool ReadWholeFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *text = ss.str();
    return !in.bad();
}

// The highest scene call number a script line or a shot may name. It fits in 32 bits, so the casts
// of parsed ticks to uint32_t lose nothing.
constexpr uint32_t kMaxTick = 0xFFFFFFFEu;
// Index of the first script line not yet applied. It only moves forward during a run, and a
// successful ParseHarnessOptions sets it back to 0.
size_t gKeyNext = 0;
size_t gJoyNext = 0;

// Sends the complete stick state. The script has words for two axes and the buttons only, so
// everything else gets the same fixed values on each call.
void ApplyJoy(const JoyScriptLine& line) {
    JoystickState s;
    std::memset(&s, 0, sizeof(s));
    for (uint32_t& p : s.povs) p = 0xFFFFFFFFu;
    s.axes[0] = line.x;
    s.axes[1] = line.y;
    std::memcpy(s.buttons, line.buttons, sizeof(s.buttons));
    JoystickSetScripted(&s);
}
}  // namespace

// Each line is "T CODE ..." and gives the whole keyboard from scene call T on, not a change to it.
// With "10 30 42" followed by "15", keys 30 and 42 are down for calls 10 to 14 and everything is
// up from call 15. After an error, out still holds the lines before the bad one.
int32_t ParseKeyScript(const char* name, const std::string& text, std::vector<KeyScriptLine>* out) {
    out->clear();
    return ForEachLine(text, [&](int number, const std::vector<std::string>& w) -> int32_t {
        int64_t tick = 0;
        if (!ParseInt(w[0], 0, kMaxTick, &tick))
            return Fail(name, number, "bad scene call number '" + w[0] + "'");
        // HarnessBeforeScene walks the lines with one index and never goes back, so the numbers
        // must rise strictly. An equal number would replace the earlier line within the same call,
        // and a smaller one would be applied late.
        if (!out->empty() && static_cast<uint32_t>(tick) <= out->back().tick) {
            return Fail(name, number, "scene call " + w[0] + " is not after the previous line's");
        }
        KeyScriptLine line;
        line.tick = static_cast<uint32_t>(tick);
        // Starts with all keys up; a key the line does not name is thereby released.
        std::memset(line.state, 0, sizeof(line.state));
        for (size_t i = 1; i < w.size(); ++i) {
            int64_t code = 0;
            if (!ParseInt(w[i], 1, 255, &code))
                return Fail(name, number, "bad key code '" + w[i] + "' (1..255)");
            line.state[code] = 0x80;
        }
        out->push_back(line);
        return 0;
    });
}

// Works like ParseKeyScript, with two axis values before the buttons: "20 -1000 0 3" puts x at
// -1000, y at 0 and holds button 3 from call 20. A button left out of the next line is released.
int32_t ParseJoyScript(const char* name, const std::string& text, std::vector<JoyScriptLine>* out) {
    out->clear();
    return ForEachLine(text, [&](int number, const std::vector<std::string>& w) -> int32_t {
        int64_t tick = 0, x = 0, y = 0;
        if (!ParseInt(w[0], 0, kMaxTick, &tick))
            return Fail(name, number, "bad scene call number '" + w[0] + "'");
        if (!out->empty() && static_cast<uint32_t>(tick) <= out->back().tick) {
            return Fail(name, number, "scene call " + w[0] + " is not after the previous line's");
        }
        // Must come before w[1] and w[2] are read, since ForEachLine promises just one word.
        if (w.size() < 3) return Fail(name, number, "expected: T X Y [BUTTON ...]");
        if (!ParseInt(w[1], -1000, 1000, &x))
            return Fail(name, number, "bad x axis '" + w[1] + "' (-1000..1000)");
        if (!ParseInt(w[2], -1000, 1000, &y))
            return Fail(name, number, "bad y axis '" + w[2] + "' (-1000..1000)");
        JoyScriptLine line;
        line.tick = static_cast<uint32_t>(tick);
        line.x = static_cast<int32_t>(x);
        line.y = static_cast<int32_t>(y);
        std::memset(line.buttons, 0, sizeof(line.buttons));
        for (size_t i = 3; i < w.size(); ++i) {
            int64_t b = 0;
            if (!ParseInt(w[i], 0, 127, &b)) return Fail(name, number, "bad button '" + w[i] + "' (0..127)");
            line.buttons[b] = 0x80;
        }
        out->push_back(line);
        return 0;
    });
}

// Returns 0, or 2 after the first error has been printed. The steps build on each other: all
// options are read, then combinations are checked, so the order on the command line does not
// matter there, then the folder is changed, and only then are scripts read and output folders
// looked up. A repeated option keeps its last value, except --shot, which adds one request each
// time.
int32_t ParseHarnessOptions(int argc, const char* const* argv, HarnessOptionsRec* out) {
    const char* self = "zelvane";
    *out = HarnessOptionsRec{};
    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        // Moves i on by reference, so the loop does not see the value as an option. The next word
        // is taken whatever it looks like: "--keys --headless" names a file called "--headless".
        auto value = [&](std::string* v) -> bool {
            if (i + 1 >= argc) return false;
            *v = argv[++i];
            return true;
        };
        std::string v;
        if (opt == "--headless") {
            out->headless = true;
            continue;
        }
        if (opt == "--verify") {
            out->verify = true;
            continue;
        }
        if (opt == "--hitboxes") {
            out->hitboxes = true;
            continue;
        }
        if (opt == "--invincible") {
            out->invincible = true;
            continue;
        }
        if (opt == "--stretch") {
            out->stretch = true;
            continue;
        }
        if (opt == "--scale") {
            int64_t n = 0;
            if (!value(&v) || !ParseInt(v, 1, kMaxWindowScale, &n))
                return Fail(self, 0, "bad --scale '" + v + "' (1.." + std::to_string(kMaxWindowScale) + ")");
            out->scale = static_cast<int32_t>(n);
            continue;
        }
        // Checked before a value is fetched, so a misspelt last option is called unknown rather
        // than short of a value. The final else of the chain below relies on this list: a name
        // added here without its own branch would be stored as the audio log.
        bool known = opt == "-C" || opt == "--data" || opt == "--keys" || opt == "--joy" ||
                     opt == "--ticks" || opt == "--shot" || opt == "--trace" || opt == "--timedemo" ||
                     opt == "--audio-log" || opt == "--stage" || opt == "--from";
        if (!known) return Fail(self, 0, "unknown option '" + opt + "'");
        if (!value(&v) || v.empty()) return Fail(self, 0, "option " + opt + " needs a value");
        if (opt == "-C") {
            out->dataDir = v;
        } else if (opt == "--data") {
            out->readDataDir = v;
        } else if (opt == "--keys") {
            out->keysFile = v;
        } else if (opt == "--joy") {
            out->joyFile = v;
        } else if (opt == "--ticks") {
            int64_t n = 0;
            // A count of 0 is allowed: FrameStep compares it with SceneCallCount before calling a
            // scene, so the run ends without one.
            if (!ParseInt(v, 0, 0xFFFFFFFFLL, &n)) return Fail(self, 0, "bad --ticks count '" + v + "'");
            out->ticks = n;
        } else if (opt == "--shot") {
            // Splits at the first colon, so the file name may contain more of them: "120:C:/a.bmp"
            // is call 120 and file "C:/a.bmp". An empty number or an empty file name is refused.
            size_t colon = v.find(':');
            int64_t t = 0;
            if (colon == std::string::npos || colon + 1 == v.size() ||
                !ParseInt(v.substr(0, colon), 0, kMaxTick, &t)) {
                return Fail(self, 0, "bad --shot '" + v + "' (expected T:FILE)");
            }
            out->shots.push_back(ShotRequest{static_cast<uint32_t>(t), v.substr(colon + 1)});
        } else if (opt == "--trace") {
            out->traceFile = v;
        } else if (opt == "--timedemo") {
            out->timedemoFile = v;
            out->headless = true;  // as fast as the machine allows: no window, no display pacing
        } else if (opt == "--stage") {
            int64_t n = 0;
            if (!ParseInt(v, 1, 4, &n)) return Fail(self, 0, "bad --stage '" + v + "' (expected 1..4)");
            out->stage = static_cast<int32_t>(n);
        } else if (opt == "--from") {
            int64_t n = 0;
            if (!ParseInt(v, 0, kScrollWrap / 100, &n))
                return Fail(
                    self, 0,
                    "bad --from '" + v + "' (a map position, 0.." + std::to_string(kScrollWrap / 100) + ")");
            out->from = static_cast<int32_t>(n);
        } else {
            out->audioLogFile = v;
        }
    }
    // The one folder holds both the data and what the game writes, or the other keeps them apart.
    if (!out->dataDir.empty() && !out->readDataDir.empty())
        return Fail(self, 0, "-C cannot be combined with --data");
    // A recorded game is played by the rules: no ship that nothing hurts.
    if (out->invincible && !out->timedemoFile.empty())
        return Fail(self, 0, "--invincible cannot be combined with --timedemo");
    // --stage accepts 1..4, so 0 can stand for "not given".
    if (out->invincible && out->stage == 0) return Fail(self, 0, "--invincible needs --stage");
    // Position 0 is a valid start, so here a negative value marks the option as absent.
    if (out->from >= 0 && out->stage == 0) return Fail(self, 0, "--from needs --stage");
    // A replay always starts at stage 1.
    if (out->stage != 0 && !out->timedemoFile.empty())
        return Fail(self, 0, "--stage cannot be combined with --timedemo");
    // Every later relative path, script files included, is taken inside the data folder.
    if (!out->dataDir.empty()) {
        // With an error code the library reports a bad folder here instead of throwing, and the
        // user gets a message.
        std::error_code ec;
        std::filesystem::current_path(out->dataDir, ec);
        if (ec) return Fail(self, 0, "cannot change to folder '" + out->dataDir + "': " + ec.message());
    }
    std::string text;
    if (!out->keysFile.empty()) {
        if (!ReadWholeFile(out->keysFile, &text))
            return Fail(out->keysFile.c_str(), 0, "cannot read the file");
        int32_t rc = ParseKeyScript(out->keysFile.c_str(), text, &out->keys);
        if (rc != 0) return rc;
    }
    if (!out->joyFile.empty()) {
        if (!ReadWholeFile(out->joyFile, &text)) return Fail(out->joyFile.c_str(), 0, "cannot read the file");
        int32_t rc = ParseJoyScript(out->joyFile.c_str(), text, &out->joy);
        if (rc != 0) return rc;
    }
    // Output files whose folder is missing: refused now rather than lost after the run.
    auto folderMissing = [](const std::string& file) {
        // Runs after the folder change, so relative names are tested against the folder they will
        // be written in. A bare name such as "a.bmp" has an empty parent and passes, and a folder
        // that cannot be queried counts as missing.
        const std::filesystem::path folder = std::filesystem::path(file).parent_path();
        std::error_code ec;
        return !folder.empty() && !std::filesystem::is_directory(folder, ec);
    };
    if (!out->traceFile.empty() && folderMissing(out->traceFile))
        return Fail(self, 0, "--trace " + out->traceFile + ": the folder does not exist");
    for (const ShotRequest& shot : out->shots)
        if (folderMissing(shot.file))
            return Fail(self, 0, "--shot " + shot.file + ": the folder does not exist");
    gKeyNext = 0;
    gJoyNext = 0;
    return 0;
}

// Called by FrameStep just before the scene, so a line for call T is already in force during call
// T. The state set here stays until a later line replaces it. It reads the global HarnessOptions,
// not the record a parser was given.
void HarnessBeforeScene(uint32_t call) {
    TimedemoBeforeScene();
    const HarnessOptionsRec& h = HarnessOptions;
    if (!h.keysFile.empty()) {
        if (call == 0 && gKeyNext == 0) {
            uint8_t none[256] = {};
            KeyboardSetScripted(none);  // before the script's first line no key is down
        }
        // Call numbers rise by one and ticks rise strictly, so normally at most one line applies
        // here. The loop also catches up if calls were skipped, leaving the newest due line in
        // force.
        while (gKeyNext < h.keys.size() && h.keys[gKeyNext].tick <= call) {
            KeyboardSetScripted(h.keys[gKeyNext].state);
            ++gKeyNext;
        }
    }
    if (!h.joyFile.empty()) {
        if (call == 0 && gJoyNext == 0) {
            JoyScriptLine centred{};
            ApplyJoy(centred);
        }
        while (gJoyNext < h.joy.size() && h.joy[gJoyNext].tick <= call) {
            ApplyJoy(h.joy[gJoyNext]);
            ++gJoyNext;
        }
    }
}

// Runs after the scene has returned, so a shot for call T shows what that call drew. Several shots
// may name the same call, and each is written.
bool HarnessAfterScene(uint32_t call) {
    TimedemoAfterScene();
    StageTrialAfterScene();
    for (const ShotRequest& shot : HarnessOptions.shots) {
        if (shot.tick != call) continue;
        // Static storage starts out zeroed. Together with the zeroed palette it gives a black
        // picture, so a shot taken before anything was drawn still produces a file.
        static uint8_t black[kVideoWidth * kVideoHeight];
        const uint8_t* pixels = black;
        int32_t pitch = kVideoWidth;
        uint8_t rgbx[1024] = {};
        // WriteShotBmp copies kVideoWidth bytes from each of kVideoHeight rows, so a smaller image
        // would be read past its end. A wider pitch is fine because it is passed along.
        if (FrameImage.pixels != nullptr && FrameImage.info != nullptr && FrameImage.pitch >= kVideoWidth &&
            FrameImage.height >= kVideoHeight) {
            // The frame buffer itself, with the colours of its own table.
            pixels = FrameImage.pixels;
            pitch = FrameImage.pitch;
            PaletteEntry colours[256];
            ImagePalette(FrameImage, colours);
            // The copy needs 256 entries of exactly four bytes; a change to PaletteEntry's size
            // stops the build here.
            static_assert(sizeof colours == sizeof rgbx);
            std::memcpy(rgbx, colours, sizeof rgbx);
        } else if (VideoLastPixels() != nullptr) {
            pixels = VideoLastPixels();
            std::memcpy(rgbx, VideoLastPalette(), sizeof(rgbx));
        }
        // A failed dump is only reported; the run and the remaining shots go on.
        if (WriteShotBmp(shot.file.c_str(), pixels, pitch, rgbx) != 1) {
            std::fprintf(stderr, "%s: cannot write the frame dump\n", ValidUtf8(shot.file).c_str());
        }
    }
    // True once this call completes the requested count: with --ticks 3 that is call 2. FrameStep
    // ignores the result and makes its own test at the start of the next step.
    return HarnessOptions.ticks >= 0 && static_cast<int64_t>(call) + 1 >= HarnessOptions.ticks;
}

// Builds the whole 8-bit BMP in one static buffer and writes it in one go; returns 1, or 0 if
// opening, writing or closing fails. The buffer is shared by all calls, so two must not run at
// once. pixels must hold kVideoHeight rows spaced pitch bytes apart, and rgbxPalette 1024 bytes.
int32_t WriteShotBmp(const char* path, const uint8_t* pixels, int32_t pitch, const uint8_t* rgbxPalette) {
    constexpr uint32_t kHeader = 14 + 40 + 1024;
    // No row padding is counted. BMP rows are multiples of four bytes, so kVideoWidth has to be
    // one too.
    constexpr uint32_t kPixels = kVideoWidth * kVideoHeight;
    static uint8_t image[kHeader + kPixels];
    // Clears what an earlier shot left and zeroes the fields not set below, among them the
    // compression field, where 0 means plain pixels. The pixel part needs no clearing because the
    // row loop overwrites all of it.
    std::memset(image, 0, kHeader);
    image[0] = 'B';
    image[1] = 'M';
    PutLe32(image + 2, kHeader + kPixels);  // file size
    PutLe32(image + 10, kHeader);           // pixel data offset
    PutLe32(image + 14, 40);                // info header size
    PutLe32(image + 18, kVideoWidth);
    PutLe32(image + 22, kVideoHeight);  // positive: rows bottom-up
    PutLe16(image + 26, 1);             // planes
    PutLe16(image + 28, 8);             // bits per pixel
    PutLe32(image + 34, kPixels);       // image size
    PutLe32(image + 46, 256);           // colours used
    // BMP stores colours as blue, green, red and a spare byte, so red and blue change places. The
    // table follows the 14 + 40 header bytes, hence entry 1 starts at byte 58.
    for (int i = 0; i < 256; ++i) {
        uint8_t* e = image + 54 + i * 4;
        e[0] = rgbxPalette[i * 4 + 2];  // blue
        e[1] = rgbxPalette[i * 4 + 1];  // green
        e[2] = rgbxPalette[i * 4 + 0];  // red
        e[3] = 0;
    }
    for (int32_t row = 0; row < kVideoHeight; ++row) {
        // The file begins with the bottom row: source row 0 lands last, and row kVideoHeight - 1
        // directly after the header. Bytes of a source row beyond kVideoWidth are left out.
        std::memcpy(image + kHeader + (kVideoHeight - 1 - row) * kVideoWidth,
                    pixels + static_cast<size_t>(row) * pitch, kVideoWidth);
    }
    FileHandle file = OpenFileWrite(path);
    if (file == nullptr) return 0;
    bool ok = WriteFileData(file, image, sizeof(image)) == static_cast<int32_t>(sizeof(image));
    // CloseFile stands first so that it runs even after a failed write; the other way round, &&
    // would skip it and leave the file open.
    ok = CloseFile(file) == 1 && ok;
    return ok ? 1 : 0;
}
