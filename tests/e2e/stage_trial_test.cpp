// Trying a stage and seeing its boxes, as an author does: --stage N starts the demo game at stage N
// straight after the loading scene, --hitboxes outlines the collision boxes in the picture without
// changing anything of the game, --invincible spares the ship, --from starts the map part-way, and
// F5 starts the stage again from the data folder's files as they are at that moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "content/script_asm.h"
#include "demo_data.h"
#include "e2e/game_content.h"

namespace {
namespace fs = std::filesystem;
using game_content::ReadBytes;
using game_content::RunGame;

fs::path FreshData(const std::string& name) {
    const fs::path root =
        fs::temp_directory_path() / ("zelvane_trial_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(root);
    fs::create_directories(root);
    CopyDemoData(root / "data");
    return root / "data";
}

std::string FirstLine(const fs::path& p) {
    std::ifstream in(p);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(StageTrial, EachStageStartsAtOnceWithTheSettingsLives) {
    const struct {
        int option;
        int stage;  // the stage number the game runs
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 7}};
    const fs::path data = FreshData("stages");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const fs::path trace = data.parent_path() / ("trace" + std::to_string(c.option) + ".json");
        game_content::GameRunResult r = RunGame(
            data, "", {"--stage", std::to_string(c.option), "--ticks", "6", "--trace", trace.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Loading scene, start step, GameInit, then the first game frame: no logo, no title.
        const std::string first = FirstLine(trace);
        EXPECT_EQ(first.rfind("{\"frame\":0,\"stage\":" + std::to_string(c.stage) + ",", 0), 0u) << first;
        EXPECT_NE(first.find("\"lives\":2,\"credits\":3,"), std::string::npos) << first;
    }
    fs::remove_all(data.parent_path());
}

TEST(StageTrial, HitboxesOnlyDraw) {
    const fs::path data = FreshData("boxes");
    const fs::path base = data.parent_path();
    std::vector<uint8_t> shots[2];
    std::string traces[2];
    for (int boxes : {0, 1}) {
        std::vector<std::string> args = {
            "--stage", "1",
            "--ticks", "400",
            "--shot",  "390:" + (base / ("shot" + std::to_string(boxes) + ".bmp")).string(),
            "--trace", (base / ("trace" + std::to_string(boxes))).string()};
        if (boxes) args.push_back("--hitboxes");
        game_content::GameRunResult r = RunGame(data, "", args, "boxes" + std::to_string(boxes));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        shots[boxes] = ReadBytes(base / ("shot" + std::to_string(boxes) + ".bmp"));
        std::vector<uint8_t> t = ReadBytes(base / ("trace" + std::to_string(boxes)));
        traces[boxes].assign(t.begin(), t.end());
    }
    EXPECT_EQ(traces[0], traces[1]);  // the same game, frame by frame
    ASSERT_EQ(shots[0].size(), shots[1].size());
    ASSERT_GT(shots[0].size(), 1078u);
    size_t changed = 0;
    for (size_t i = 1078; i < shots[0].size(); ++i) changed += shots[0][i] != shots[1][i];
    // The ship and the first enemies are on screen by then: some outlines, not a repainted picture.
    EXPECT_GT(changed, 20u);
    EXPECT_LT(changed, 320u * 240u / 10);
    fs::remove_all(base);
}

std::vector<std::string> TraceLines(const fs::path& p) {
    std::vector<std::string> lines;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The ship's object in a trace line: from its node to the end of its braces.
std::string ShipOf(const std::string& line) {
    const size_t mark = line.find(",\"ship\":1}");
    if (mark == std::string::npos) return "";
    const size_t start = line.rfind("{\"node\":", mark);
    return line.substr(start, mark - start);
}

TEST(StageTrial, AnInvincibleShipLosesNothing) {
    const fs::path data = FreshData("invincible");
    const fs::path base = data.parent_path();
    for (bool invincible : {false, true}) {
        SCOPED_TRACE(invincible);
        const fs::path trace = base / (invincible ? "trace_inv.json" : "trace.json");
        std::vector<std::string> args = {"--stage", "1", "--ticks", "3000", "--trace", trace.string()};
        if (invincible) args.push_back("--invincible");
        game_content::GameRunResult r = RunGame(data, "", args, invincible ? "inv" : "plain");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<std::string> lines = TraceLines(trace);
        ASSERT_GT(lines.size(), 2900u);
        int fewest = 99, shipLife = -999;
        bool shipChanged = false;
        for (const std::string& line : lines) {
            fewest = std::min(fewest, game_content::TraceField(line, "lives"));
            const std::string ship = ShipOf(line);
            ASSERT_NE(ship, "") << "no ship marked in " << line.substr(0, 200);
            const int life = game_content::TraceField(ship, "life");
            if (shipLife != -999 && life != shipLife) shipChanged = true;
            shipLife = life;
        }
        // Left alone, the ship of stage 1 is shot down more than twice in this time.
        if (invincible) {
            EXPECT_EQ(fewest, 2);
            EXPECT_FALSE(shipChanged);
        } else {
            EXPECT_LT(fewest, 2);
        }
    }
    fs::remove_all(base);
}

// --from POS: the first frame is at POS plus one frame's scroll, at the speed the map's earlier events
// set (a delayed change as done), the object the map places at POS comes at once, and nothing the map
// places before POS ever comes; the stage music, started before POS, plays.
TEST(StageTrial, FromStartsTheMapThereUnderTheEarlierEvents) {
    const struct {
        const char* data;    // built data folder
        const char* script;  // its stage 1 script's source
        int from;
        int speed;
        const char* comes;  // placed at POS
        const char* never;  // placed only before POS; empty: not checked
    } cases[] = {
        {"example", "content/examples/Example.script", 200, 100, "warden", "drone"},
        {"game", "content/stage1/Stage1Emy.script", 1960, 60, "boss", ""},
        {"game", "content/stage1/Stage1Emy.script", 600, 150, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.data) + " " + std::to_string(c.from));
        const std::vector<uint8_t> text = ReadBytes(fs::path(ZELVANE_SOURCE_DIR) / c.script);
        const std::map<std::string, int32_t> routine =
            ScriptRoutineNames(std::string(text.begin(), text.end()));
        const fs::path root = game_content::FreshDataCopy("zelvane_from_" + std::to_string(getpid()),
                                                          fs::path(ZELVANE_BUILD_DIR) / c.data);
        const fs::path trace = root / "trace.json", audio = root / "audio.log";
        game_content::GameRunResult r =
            RunGame(root / "data", "",
                    {"--stage", "1", "--from", std::to_string(c.from), "--ticks", "300", "--trace",
                     trace.string(), "--audio-log", audio.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<std::string> lines = TraceLines(trace);
        ASSERT_GT(lines.size(), 200u);
        EXPECT_EQ(game_content::TraceField(lines[0], "scrollPos"), c.from * 100 + c.speed);
        EXPECT_EQ(game_content::TraceField(lines[0], "scrollSpeed"), c.speed);
        auto enemyRuns = [&](const std::string& line, const char* name) {
            const std::string want = ",\"routine\":" + std::to_string(routine.at(name)) + ",";
            for (size_t at = line.find(want); at != std::string::npos; at = line.find(want, at + 1))
                if (game_content::TraceField(line, "side", at) == 1) return true;
            return false;
        };
        if (*c.comes) {
            ASSERT_TRUE(routine.count(c.comes));
            EXPECT_TRUE(enemyRuns(lines[0], c.comes) || enemyRuns(lines[1], c.comes)) << lines[1];
        }
        if (*c.never) {
            for (const std::string& line : lines) ASSERT_FALSE(enemyRuns(line, c.never)) << line;
        }
        const std::vector<uint8_t> log = ReadBytes(audio);
        EXPECT_NE(std::string(log.begin(), log.end()).find("\nplay 30 primary"), std::string::npos);
        fs::remove_all(root);
    }
}

// Runs the game with its trace written into a pipe the test reads, and calls `onLine` for every line
// as it comes. The game blocks once the pipe is full, so it is never further ahead of `onLine` than
// the pipe holds (its size goes to *capacity): a key pressed later than that in the game is pressed
// after `onLine` has done its work.
int RunThroughTracePipe(const fs::path& data, const std::string& keys, std::vector<std::string> args,
                        const std::function<void(const std::string&)>& onLine, int* capacity) {
    const fs::path base = data.parent_path();
    const fs::path pipe = base / "trace.pipe";
    fs::remove(pipe);
    if (mkfifo(pipe.c_str(), 0600) != 0) return -1;
    const fs::path keyFile = base / "pipe.keys";
    std::ofstream(keyFile) << keys;
    std::vector<std::string> all = {"-C",      data.string(), "--headless", "--keys", keyFile.string(),
                                    "--trace", pipe.string()};
    all.insert(all.end(), args.begin(), args.end());
    fs::create_directories(base / "runtime");
    ZelvaneRun run = StartZelvane(all, (base / "runtime").string(), "pipe");
    // Not blocking, so a game that never opens its trace cannot hold the test.
    const int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return -1;
    *capacity = fcntl(fd, F_GETPIPE_SZ);
    std::string pending;
    char buf[65536];
    int status = 0;
    bool exited = false;
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            pending.append(buf, static_cast<size_t>(n));
            for (size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1))
                onLine(pending.substr(0, eol));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        // Empty: the game has not opened the pipe yet, is between writes, or has ended.
        if (exited) break;
        exited = waitpid(run.pid, &status, WNOHANG) == run.pid;
        if (!exited) usleep(200);
    }
    close(fd);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// F5 twice: the first restart gives the stage as a fresh run gives it; between the two presses the
// example's script and map are replaced by the demo's stage 1, and the second restart plays that, as
// a fresh run of the demo does. With --from both restarts start there again.
TEST(StageTrial, F5RestartsTheStageFromTheFilesAsTheyAreNow) {
    const std::vector<std::vector<std::string>> cases = {{}, {"--from", "200"}};
    const fs::path built = fs::path(ZELVANE_BUILD_DIR);
    for (const std::vector<std::string>& extra : cases) {
        SCOPED_TRACE(extra.empty() ? "from the start" : "from 200");
        const fs::path root =
            game_content::FreshDataCopy("zelvane_f5_" + std::to_string(getpid()), built / "example");
        const fs::path data = root / "data";

        // Fresh runs of both stages to compare the restarts with.
        std::vector<std::string> fresh[2];
        const char* folders[2] = {"example", "game"};
        for (int k = 0; k < 2; ++k) {
            const fs::path other = game_content::FreshDataCopy(
                "zelvane_f5_" + std::to_string(getpid()) + "_" + folders[k], built / folders[k]);
            std::vector<std::string> args = {"--stage", "1",       "--ticks",
                                             "1300",    "--trace", (other / "trace.json").string()};
            args.insert(args.end(), extra.begin(), extra.end());
            ASSERT_EQ(RunGame(other / "data", "", args).exitCode, 0);
            fresh[k] = TraceLines(other / "trace.json");
            fs::remove_all(other);
        }

        std::vector<std::vector<std::string>> runs;  // split where the frames count from 0 again
        size_t bytesAfterSwap = 0;
        std::vector<std::string> args = {"--stage", "1", "--ticks", "2500"};
        args.insert(args.end(), extra.begin(), extra.end());
        int capacity = 0;
        const int rc = RunThroughTracePipe(
            data, "300 63\n301\n1300 63\n1301\n", args,
            [&](const std::string& line) {
                if (line.rfind("{\"frame\":0,", 0) == 0) {
                    runs.emplace_back();
                    if (runs.size() == 2) {
                        fs::copy_file(built / "game/data/Stage1Emy.spt", data / "data/Stage1Emy.spt",
                                      fs::copy_options::overwrite_existing);
                        fs::copy_file(built / "game/Data/Stage1.mpt", data / "Data/Stage1.mpt",
                                      fs::copy_options::overwrite_existing);
                    }
                }
                if (runs.empty()) return;
                runs.back().push_back(line);
                if (runs.size() == 2) bytesAfterSwap += line.size() + 1;
            },
            &capacity);
        ASSERT_EQ(rc, 0);
        ASSERT_EQ(runs.size(), 3u);
        ASSERT_GT(capacity, 0);
        // The game could not have reached the second F5 before the files were replaced.
        EXPECT_GT(bytesAfterSwap, 2u * static_cast<size_t>(capacity));
        const std::vector<std::string>* want[3] = {&fresh[0], &fresh[0], &fresh[1]};
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            ASSERT_GT(runs[k].size(), 250u);
            ASSERT_LE(runs[k].size(), want[k]->size());
            for (size_t i = 0; i < runs[k].size(); ++i) ASSERT_EQ(runs[k][i], (*want[k])[i]) << "frame " << i;
        }
        // And the second restart did not play the old files.
        EXPECT_FALSE(std::equal(runs[2].begin(), runs[2].end(), fresh[0].begin()));
        fs::remove_all(root);
    }
}

}  // namespace
