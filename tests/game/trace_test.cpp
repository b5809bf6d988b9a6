// The --trace line: game status fields and every live object in list order, with node numbers for
// target and parent, and the file written one line per call.
#include "game/trace.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "spawn_fixture.h"

using namespace objtest;

namespace {

// Checks the trace text against hand-built worlds: one full line compared character by character,
// the same line read back from a file, and the mark on the player's object. Objects are created
// out of priority order on purpose, so the expected text also fixes that the list order, not the
// creation order, is used.
TEST(Trace, LineHoldsStatusAndLiveObjectsInListOrder) {
    ResetWorld();
    frameCounter = 12;
    stageNumber = 2;
    GameStatus.score = 340;
    GameStatus.lives = 3;
    GameStatus.credits = 2;
    GameStatus.gauge = 9050;
    GameStatus.StageProgress.scrollPos = 1200;
    GameStatus.StageProgress.scrollSpeed = 100;
    GameStatus.StageProgress.cameraX = -300;
    ObjRec* later = NewObject(nullptr, 0x30000000);
    ObjRec* first = NewObject(nullptr, 0x20000000);
    // Its task stays in the list, but with active at 0 it must not appear in the line.
    ObjRec* gone = NewObject(nullptr, 0x30000000);
    gone->active = 0;
    first->x = -150;
    first->y = 2000;
    first->life = 5;
    first->direction = 9000;
    first->speed = 300;
    first->routine = 4;
    first->phase = 1;
    first->drawMode = 3;
    first->look.sprite = 17;
    first->target = later;
    later->side = 1;
    later->parent = first;
    // A record's index is also its node number, because ResetWorld pairs record i with pool node
    // i.
    long a = first - ObjRecs, b = later - ObjRecs;
    std::string expect =
        "{\"frame\":12,\"stage\":2,\"score\":340,\"lives\":3,\"credits\":2,\"gauge\":9050,"
        "\"scrollPos\":1200,\"scrollSpeed\":100,\"cameraX\":-300,\"paused\":0,\"playState\":0,"
        "\"objects\":[{\"node\":" +
        std::to_string(a) +
        ",\"x\":-150,\"y\":2000,\"life\":5,\"dir\":9000,\"speed\":300,\"routine\":4,"
        "\"phase\":1,\"side\":0,\"drawMode\":3,\"sprite\":17,\"target\":" +
        std::to_string(b) + ",\"parent\":-1},{\"node\":" + std::to_string(b) +
        ",\"x\":0,\"y\":0,\"life\":0,\"dir\":0,\"speed\":0,\"routine\":0,\"phase\":0,"
        "\"side\":1,\"drawMode\":0,\"sprite\":0,\"target\":-1,\"parent\":" +
        std::to_string(a) + "}]}";
    EXPECT_EQ(FormatTraceLine(), expect);

    // The process id keeps test runs going on at the same time from sharing a file.
    auto path = std::filesystem::temp_directory_path() / ("zelvane_trace_" + std::to_string(getpid()));
    TraceFilePath = path.string();
    TraceGameFrame();
    frameCounter = 13;
    TraceGameFrame();
    // Closing comes before reading, so both lines have reached the file.
    CloseTrace();
    TraceFilePath.clear();
    std::ifstream in(path);
    std::string line1, line2;
    std::getline(in, line1);
    std::getline(in, line2);
    EXPECT_EQ(line1, expect);
    // Searching back from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(line2.rfind("{\"frame\":13,", 0), 0u);
    std::filesystem::remove(path);
}

TEST(Trace, OnlyTheShipIsMarked) {
    ResetWorld();
    ObjRec* ship = NewObject(nullptr, 0x20000000);
    ObjRec* shot = NewObject(nullptr, 0x30000000);
    GameStatus.StageProgress.player = ship;
    const std::string line = FormatTraceLine();
    // Cleared before the assertions, since ASSERT_NE can leave the test early with the global
    // still set.
    GameStatus.StageProgress.player = nullptr;
    const std::string shipEnd = "\"parent\":-1,\"ship\":1}";
    const size_t at = line.find(shipEnd);
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_EQ(line.find("\"ship\"", at + shipEnd.size()), std::string::npos) << line;
    // Searching back from the mark finds the start of the object that holds it. That must be the
    // ship, and also the first object listed, as its priority is the lower one.
    EXPECT_EQ(line.rfind("{\"node\":" + std::to_string(ship - ObjRecs) + ",", at), line.find("{\"node\":"));
    EXPECT_NE(line.find("{\"node\":" + std::to_string(shot - ObjRecs) + ","), std::string::npos);
}

}  // namespace
