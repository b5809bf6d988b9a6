// The test content set for whole-game runs, built inside the tests with the content libraries: the
// interface data of the build, the player and stage scripts and maps from tests/fixtures/game, sprite
// sheets and a background from pixel-art text, and the sounds copied from the interface
// effects. Stage 1 holds one firing drone and asks for stage 2, which ends the game.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "content/bmp_writer.h"
#include "content/frame_table.h"
#include "content/map_asm.h"
#include "content/script_asm.h"
#include "demo_data.h"
#include "e2e/foundation_run.h"

namespace game_content {

namespace fs = std::filesystem;

inline std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A fresh folder of our own under the temporary folder, holding a copy of a built data folder (the
// demo game's unless told) as ROOT/data: the runs may write settings, replays and edited maps there.
inline fs::path FreshDataCopy(const std::string& name,
                              const fs::path& from = fs::path(ZELVANE_BUILD_DIR) / "game") {
    const fs::path root = fs::temp_directory_path() / name;
    fs::remove_all(root);
    fs::create_directories(root);
    CopyDemoData(root / "data", from);
    return root;
}

// A frame table the build packed with the sheets, for AssembleScript's loader.
inline bool BuiltFrames(const std::string& name, FrameTable* table, std::vector<std::string>* errors) {
    const fs::path path = fs::path(ZELVANE_BUILD_DIR) / "content/frames" / name;
    const std::vector<uint8_t> text = ReadBytes(path);
    return ParseFrameTable(std::string(text.begin(), text.end()), path.string(), table, errors);
}

// The number after `"name":` in a trace line, searched from `from`; `missing` when it is absent.
inline int TraceField(const std::string& line, const char* name, size_t from = 0, int missing = -999) {
    const std::string key = std::string("\"") + name + "\":";
    const size_t at = line.find(key, from);
    return at == std::string::npos ? missing : std::atoi(line.c_str() + at + key.size());
}

inline fs::path FixtureDir() {
    return fs::path(ZELVANE_SOURCE_DIR) / "tests/fixtures/game";
}

inline bool AssembleScriptFile(const std::string& source, const fs::path& out) {
    const std::vector<uint8_t> text = ReadBytes(FixtureDir() / source);
    ScriptAsmResult r = AssembleScript(std::string(text.begin(), text.end()), source);
    return r.errors.empty() && WriteBytes(out, r.file);
}

inline bool AssembleMapFile(const std::string& source, const fs::path& out) {
    const std::vector<uint8_t> text = ReadBytes(FixtureDir() / source);
    std::vector<uint8_t> bytes;
    std::vector<MapAsmMessage> errors;
    return AssembleMap(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), &bytes,
                       &errors, nullptr) &&
           WriteBytes(out, bytes);
}

// A sheet or background from its pixel-art source (only the colour indexes matter to the game).
inline bool ArtFile(const std::string& source, const fs::path& out) {
    const std::vector<uint8_t> text = ReadBytes(FixtureDir() / source);
    Picture8 picture;
    std::vector<PixelArtError> errors;
    return AssemblePixelArt(std::string(text.begin(), text.end()), &picture, &errors) &&
           WriteBytes(out, WriteBmp8(picture));
}

// Builds the whole data folder at `dir` (replacing it). False when a piece could not be made.
inline bool BuildGameData(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir.parent_path());
    CopyDemoData(dir);
    for (const char* sub : {"Data", "data", "Sound", "sound"}) fs::create_directories(dir / sub);
    bool ok = AssembleScriptFile("Jiki.txt", dir / "data/Jiki.spt");
    for (const char* name : {"Stage1Emy", "Stage2Emy", "Stage3Emy", "EndStage"})
        ok = ok && AssembleScriptFile("Stage1Emy.txt", dir / "data" / (std::string(name) + ".spt"));
    ok = ok && AssembleMapFile("Stage1.txt", dir / "Data/Stage1.mpt");
    for (const char* name : {"Stage2", "Stage3", "EndStage"})
        ok = ok && AssembleMapFile("Stage2.txt", dir / "Data" / (std::string(name) + ".mpt"));
    ok = ok && ArtFile("Jiki.art", dir / "data/Jiki.bmp") && ArtFile("Enemy.art", dir / "data/Enemy.bmp") &&
         ArtFile("StageBg.art", dir / "Data/StageBg.bmp");
    std::error_code ec;
    fs::copy_file(dir / "Sound/MetalC@11.wav", dir / "Sound/Shot.wav", fs::copy_options::overwrite_existing,
                  ec);
    ok = ok && !ec;
    fs::copy_file(dir / "Sound/MetalD@11.wav", dir / "sound/Boom.wav", fs::copy_options::overwrite_existing,
                  ec);
    return ok && !ec;
}

struct GameRunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the binary headless in `dataDir` with the given arguments (after -C DIR --headless); the key
// script, when not empty, is written beside the data folder and passed with --keys.
inline GameRunResult RunGame(const fs::path& dataDir, const std::string& keys, std::vector<std::string> args,
                             const std::string& tag = "run") {
    const fs::path base = dataDir.parent_path();
    std::vector<std::string> all = {"-C", dataDir.string(), "--headless"};
    if (!keys.empty()) {
        const fs::path keyFile = base / (tag + ".keys");
        std::ofstream(keyFile) << keys;
        all.push_back("--keys");
        all.push_back(keyFile.string());
    }
    all.insert(all.end(), args.begin(), args.end());
    fs::create_directories(base / "runtime");
    ZelvaneRun run = StartZelvane(all, (base / "runtime").string(), tag);
    FinishZelvane(&run);
    return GameRunResult{run.exitCode, run.out, run.err};
}

// A key script built from held keys: Hold(code, from, to) keeps the key down for scene calls
// from..to-1; Text() gives the --keys lines.
struct KeyTimeline {
    std::map<int, std::set<int>> down;  // scene call -> keys down from there
    std::vector<std::tuple<int, int, int>> holds;
    KeyTimeline& Hold(int code, int from, int to) {
        holds.emplace_back(code, from, to);
        return *this;
    }
    KeyTimeline& Press(int code, int at, int hold = 3) { return Hold(code, at, at + hold); }
    std::string Text() const {
        std::set<int> edges = {0};
        for (const auto& [code, from, to] : holds) edges.insert({from, to});
        std::string s;
        for (int t : edges) {
            s += std::to_string(t);
            for (const auto& [code, from, to] : holds)
                if (from <= t && t < to) s += " " + std::to_string(code);
            s += "\n";
        }
        return s;
    }
};

// Sets the lives and credits bytes of a settings file that a run has written.
inline bool PatchSettings(const fs::path& dataDir, int lives, int credits) {
    std::vector<uint8_t> bytes = ReadBytes(dataDir / "System.dat");
    if (bytes.size() != 40) return false;
    bytes[4 + 0] = static_cast<uint8_t>(lives);
    bytes[4 + 12] = static_cast<uint8_t>(credits);
    return WriteBytes(dataDir / "System.dat", bytes);
}

}  // namespace game_content
