// Game start-up and the stage set-ups on the test content set: what GameInit copies and loads, the
// fixed tasks of a stage and its progress record, the end-stage counters, one copy of every image
// however often a game starts, and no allocation at all while a stage runs.
#include <malloc.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "game/collision.h"
#include "game/object_draw.h"
#include "game/spawn.h"
#include "game/stage_map.h"
#include "objects/draw_list.h"
#include "objects/object_record.h"
#include "objects/task_list.h"
#include "play/game_fixture.h"
#include "script/script_file.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZELVANE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define ZELVANE_SANITIZED 1
#endif
#endif

#ifndef ZELVANE_SANITIZED
// Counts every allocation of the process while `gCounting` is set; the allocator itself is glibc's.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
// Off by default, so what the fixture and the test framework allocate outside the measured stretch
// is not counted. These are plain variables, not atomics, so the count is exact only while a
// single thread allocates.
static bool gCounting = false;
static long gAllocations = 0;
// Defining malloc in the executable takes the place of the library's for the whole process, so
// operator new is counted too. free needs no partner here, because the blocks still come from
// glibc's own heap.
extern "C" void* malloc(size_t n) {
    if (gCounting) ++gAllocations;
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t m) {
    if (gCounting) ++gAllocations;
    return __libc_calloc(n, m);
}
// A realloc counts as one allocation even when the block stays where it is.
extern "C" void* realloc(void* p, size_t n) {
    if (gCounting) ++gAllocations;
    return __libc_realloc(p, n);
}
#endif

namespace {

using GameInitTest = GameFixture;

// The replay's 5 lives must win over the 2 in the settings, while credits and volumes still come
// from the settings.
TEST_F(GameInitTest, CopiesSettingsAndTakesLivesFromTheReplayDuringPlayback) {
    SystemData.lives = 2;
    SystemData.credits = 4;
    SystemData.effectVolume = -300;
    SystemData.musicVolume = -700;
    replayActive = 1;
    replayLives = 5;
    ASSERT_EQ(GameInit(nullptr), 1);
    EXPECT_EQ(GameStatus.lives, 5);
    EXPECT_EQ(GameStatus.credits, 4);
    EXPECT_EQ(GameStatus.effectVolume, -300);
    EXPECT_EQ(GameStatus.musicVolume, -700);
    EXPECT_EQ(std::memcmp(GameStatus.gameKeys, SystemData.keyTable, 11), 0);
    EXPECT_EQ(GameStatus.gameKeys[SystemData.slotPause], kKeyEscape);
    EXPECT_EQ(FieldRect.left, 40);
    EXPECT_EQ(FieldRect.right, 280);
    EXPECT_EQ(FieldRect.bottom, 240);
    EXPECT_NE(SnapshotImage.pixels, nullptr);
    EXPECT_NE(PlayerSheet.pixels, nullptr);
    const std::string log = ReadTextFile((dir_ / "audio.log").string());
    EXPECT_NE(log.find("load 1 wav Sound/Shot.wav"), std::string::npos) << log;
    EXPECT_NE(log.find("volume 0 -300"), std::string::npos);
    EXPECT_NE(log.find("volume 1 -700"), std::string::npos);

    // The same start with playback off takes the lives from the settings again, so nothing of the
    // replay's 5 may linger.
    replayActive = 0;
    ASSERT_EQ(GameInit(nullptr), 1);
    EXPECT_EQ(GameStatus.lives, 2);
}

TEST_F(GameInitTest, MemoryReportThatCannotBeCreatedIsSkipped) {
    std::filesystem::remove("Memory.txt");
    // A directory of that name makes opening the file for writing fail, whatever rights the test
    // runs with.
    std::filesystem::create_directory("Memory.txt");
    EXPECT_EQ(GameInit(nullptr), 1);
    EXPECT_EQ(CurrentScene, GameScene);
    std::filesystem::remove("Memory.txt");
    EXPECT_EQ(GameInit(nullptr), 1);
    // The whole file is compared, with no newline at its end, so a change in the byte total that
    // GameInit reports has to be mirrored here.
    EXPECT_EQ(ReadTextFile("Memory.txt"), "確保したメモリー :35411928バイト");
}

TEST_F(GameInitTest, MissingPlayerScriptShutsDownBeforeLoadingAnything) {
    std::filesystem::remove("data/Jiki.spt");
    // The snapshot is freed first, so a null pointer afterwards shows that GameInit gave up before
    // creating it. FieldRect.left serves the same end: it would be 40 after a successful start.
    FreeImage(&SnapshotImage);
    EXPECT_EQ(GameInit(nullptr), 0);
    EXPECT_EQ(CurrentScene, ShutdownScene);
    EXPECT_EQ(SnapshotImage.pixels, nullptr);
    EXPECT_EQ(FieldRect.left, 0);
}

TEST_F(GameInitTest, StageSetUpBuildsTheFixedTasksAndResetsTheProgress) {
    // Dirty values in the progress record and the map index, so the zeros checked below can only
    // come from the set-up.
    GameStatus.StageProgress.scrollPos = 777;
    GameStatus.StageProgress.flags[9] = 1;
    mapIndex = 55;
    ASSERT_EQ(GameInit(nullptr), 1);
    SetupStage1(nullptr);
    ASSERT_EQ(CurrentScene, GameScene);
    struct Fixed {
        uint32_t priority;
        TaskProc proc;
    } expected[] = {{0x10000000u, InputTaskProc},
                    {0x20000000u, PlayerInitProc},
                    {0x40000000u, MapControlProc},
                    {0x50000000u, CollisionPassProc},
                    {0x80000000u, DrawPassProc}};
    // The list has sentinel nodes at both ends, so the first real task is the one after the head.
    // The expected table is in ascending priority, which is the order of the walk.
    TaskNode* node = TaskHead(&ObjectTasks)->next;
    TaskNode* player = nullptr;
    for (const Fixed& f : expected) {
        ASSERT_NE(node, TaskTail(&ObjectTasks));
        EXPECT_EQ(node->priority, f.priority);
        EXPECT_EQ(node->callback, f.proc);
        // Task nodes and object records are paired by index: the node at position n of the pool
        // must own record n.
        EXPECT_EQ(node->obj, &ObjRecs[node - ObjectTaskPool]);
        if (f.proc == PlayerInitProc) player = node;
        node = node->next;
    }
    // After the five fixed tasks the walk must stand on the tail, which rules out any extra task.
    EXPECT_EQ(node, TaskTail(&ObjectTasks));
    EXPECT_EQ(DrawRequests.count, 0u);
    const StageProgressRec& sp = GameStatus.StageProgress;
    EXPECT_EQ(sp.scrollPos, 0);
    EXPECT_EQ(sp.scrollSpeed, 100);
    EXPECT_EQ(sp.targetSpeed, 100);
    EXPECT_EQ(sp.bgStep, 1);
    EXPECT_EQ(sp.shadowScale, 2000);
    EXPECT_EQ(sp.flags[9], 0);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(sp.player, player->obj);
    EXPECT_EQ(mapIndex, 0);
    EXPECT_EQ(GameStatus.gauge, 10000);
    EXPECT_NE(StageSheet.pixels, nullptr);
    EXPECT_NE(BackgroundImage.pixels, nullptr);
    EXPECT_EQ(GameStatus.endTotal, 0);

    // An ordinary stage leaves the end total at 0, and only this set-up raises it to 20000, with
    // the count at half of that.
    SetupEndStage(nullptr);
    EXPECT_EQ(GameStatus.endTotal, 20000);
    EXPECT_EQ(GameStatus.endCount, 10000);
}

TEST_F(GameInitTest, StageSetUpFailuresShutDown) {
    struct Case {
        const char* remove;
        void (*setup)(WindowHandle);
    } cases[] = {{"data/Stage2Emy.spt", SetupStage2},
                 {"data/Enemy.bmp", SetupStage3},
                 {"Data/EndStage.mpt", SetupEndStage},
                 {"Data/StageBg.bmp", SetupStage1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remove);
        std::filesystem::copy(
            Clean(), dir_,
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        // GameInit has to run after the files are restored and before one is removed: it must
        // succeed, so that the shutdown can only come from the stage set-up.
        ASSERT_EQ(GameInit(nullptr), 1);
        std::filesystem::remove(c.remove);
        c.setup(nullptr);
        EXPECT_EQ(CurrentScene, ShutdownScene);
    }
}

TEST_F(GameInitTest, GamesStartedAgainHoldOneCopyOfEveryImageAndStagesNeverAllocate) {
    StartGame();
    for (int i = 0; i < 20; ++i) Frame();
    // The baseline is taken after one complete start and 20 frames, so buffers that are created
    // once and kept are already in it. Each later start runs the same 20 frames. A single leaked
    // 320 by 240 picture of one byte per pixel would add 76800 bytes, far over the 4096 allowed.
    const size_t inUse = mallinfo2().uordblks;
    for (int game = 0; game < 3; ++game) {
        // The stage number and the load state are put back before each start, so every round
        // begins from the first stage with its load due.
        stageNumber = 1;
        stageLoad = kStageLoadDue;
        StartGame();
        for (int i = 0; i < 20; ++i) Frame();
    }
    // The audio log's buffer may grow a little; pictures are tens of kilobytes each.
    EXPECT_LT(mallinfo2().uordblks, inUse + 4096);

#ifndef ZELVANE_SANITIZED
    gAllocations = 0;
    gCounting = true;
    for (int i = 0; i < 700; ++i) Frame();  // deaths, the continue screen, shots and pellets
    // The count is saved before the probe, which adds one of its own: 0 during the frames, then 1
    // in total.
    const long during = gAllocations;
    // The volatile pointer keeps the compiler from dropping the malloc and free as a pair without
    // effect.
    void* volatile probe = std::malloc(16);
    // Counting stops before the checks, since the test framework may allocate while it reports.
    gCounting = false;
    std::free(probe);
    EXPECT_EQ(GameStatus.playState, kPlayContinue);
    EXPECT_EQ(during, 0);
    EXPECT_EQ(gAllocations, 1) << "the counter itself must see allocations";
#endif
}

// The stage's sound entries, through the stage set-up: entries 1..61 into slots 30..90 by their exact
// lower-case ending, everything else skipped, and none at all when the count is 1.
TEST_F(GameInitTest, StageSoundsFillSlotsThirtyToNinetyByTheirEnding) {
    static ScriptImage image;
    std::vector<uint8_t> file = game_content::ReadBytes("data/Stage1Emy.spt");
    ASSERT_EQ(file.size(), static_cast<size_t>(kScriptFileSize));
    auto write = [&](int32_t count) {
        // Every call starts from the original file, whose image begins after 4 leading bytes. The
        // size check above matters because this copy does not test the length itself.
        std::memcpy(&image, file.data() + 4, sizeof image);
        image.soundCount = count;
        // Entry 0 keeps its name. The others cycle through endings that should load and endings
        // that should not: e13.WAV, e17.MID and e19.ogg are to be skipped, e14.mid and e15.wav to
        // be loaded.
        for (int k = 1; k < kSoundNameCount; ++k) {
            const char* ending = k % 10 == 3   ? ".WAV"
                                 : k % 10 == 7 ? ".MID"
                                 : k % 10 == 9 ? ".ogg"
                                 : k % 2       ? ".wav"
                                               : ".mid";
            std::snprintf(image.sounds[k].name, sizeof image.sounds[k].name, "e%d%s", k, ending);
        }
        std::snprintf(image.sounds[5].name, sizeof image.sounds[5].name, "mid");  // shorter than an ending
        std::vector<uint8_t> out(file.begin(), file.begin() + 4);
        out.insert(out.end(), reinterpret_cast<uint8_t*>(&image),
                   reinterpret_cast<uint8_t*>(&image) + sizeof image);
        // A failed ASSERT inside a lambda leaves only the lambda, so the test itself would go on.
        ASSERT_TRUE(game_content::WriteBytes("data/Stage1Emy.spt", out));
    };
    // "load SLOT KIND PATH" lines of the stage set-up, slots 30 and above.
    auto stageLoads = [&]() {
        // Removing the log and reopening the sound around the set-up limits the log to what this
        // one set-up loads.
        std::filesystem::remove(dir_ / "audio.log");
        ReleaseSound();
        EXPECT_EQ(CreateSound(nullptr), 1);
        SetupStage1(nullptr);
        EXPECT_EQ(CurrentScene, GameScene);
        ReleaseSound();  // flushes the log
        std::vector<std::string> loads;
        std::istringstream log(ReadTextFile((dir_ / "audio.log").string()));
        for (std::string line; std::getline(log, line);) {
            int slot = 0;
            char kind[8], path[64];
            // The field widths leave room for the terminating zero in both buffers. Lines of
            // another form, such as the volume lines, do not match.
            if (std::sscanf(line.c_str(), "load %d %7s %63s", &slot, kind, path) == 3 && slot >= 30)
                loads.push_back(std::to_string(slot) + " " + kind + " " + path);
        }
        // The sound is opened again, so the next call and the fixture find it as it was.
        EXPECT_EQ(CreateSound(nullptr), 1);
        return loads;
    };
    ASSERT_EQ(GameInit(nullptr), 1);
    // A count of 100 lies beyond the last slot, so the list must end at entry 61 by the slot limit
    // and not by the count.
    write(100);
    std::vector<std::string> want;
    for (int k = 1; k <= 61; ++k) {
        if (k == 5 || k % 10 == 3 || k % 10 == 7 || k % 10 == 9) continue;
        // The slot is the entry number plus 29: entry 2 gives "31 midi sound/e2.mid" and entry 61
        // gives "90 wav sound/e61.wav".
        want.push_back(std::to_string(k + 29) + (k % 2 ? " wav " : " midi ") + "sound/e" + std::to_string(k) +
                       (k % 2 ? ".wav" : ".mid"));
    }
    EXPECT_EQ(stageLoads(), want);
    // The names are all still in the file, so an empty result is due to the count alone.
    write(1);
    EXPECT_TRUE(stageLoads().empty());
}

}  // namespace
