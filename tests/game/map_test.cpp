// Stage maps: the text language round trip and its errors, LoadMap's refusals, and the map
// controller on assembled fixtures (event order, speed delay, loops, jumps, conditions, scroll wrap,
// pause) and the two background strips.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "content/bmp_writer.h"
#include "content/map_asm.h"
#include "content/script_asm.h"
#include "objects/task_priorities.h"
#include "platform/platform.h"
#include "spawn_fixture.h"

using namespace objtest;

namespace {

// A failed assembly is reported with its first error but does not stop the caller: EXPECT_TRUE is
// not fatal, so whatever bytes the assembler left are returned. Tests that expect errors call
// AssembleMap directly instead.
std::vector<uint8_t> Assemble(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::vector<MapAsmMessage> errors, warnings;
    EXPECT_TRUE(AssembleMap(text, &bytes, &errors, &warnings)) << (errors.empty() ? "" : errors[0].text);
    return bytes;
}

// Assembles `text` straight into StageMap, as LoadMap would leave it.
void UseMap(const std::string& text) {
    // The map takes the same way as a loaded one, text to file bytes to MapImage, so these tests
    // also cover the parser.
    std::vector<uint8_t> bytes = Assemble(text);
    // A fatal failure here returns from UseMap alone; the calling test goes on with whatever
    // StageMap then holds.
    ASSERT_EQ(ParseMapFile(bytes.data(), bytes.size(), &StageMap), 1);
    // mapIndex is the next event to look at and is kept apart from StageMap, so a new map has to
    // start it at the first event.
    mapIndex = 0;
}

// Tells placed objects from other tasks by their priority, walking from the node after the head
// sentinel up to the tail sentinel, neither of which is counted.
int CountMapObjects() {
    int n = 0;
    for (TaskNode* t = TaskHead(&ObjectTasks)->next; t != TaskTail(&ObjectTasks); t = t->next)
        if (t->priority == kMapObjectPriority) ++n;
    return n;
}

class MapTest : public ::testing::Test {
  protected:
    // Gives routine 1, the one the maps below place, a wait of 100000, far longer than the 200
    // frames of the longest test.
    void SetUp() override {
        ResetWorld();
        ScriptBuilder b(&StageScript);
        b.Routine(1);
        b.Wait(100000);
    }
    // Calls the map controller directly, one call per frame. No draw pass runs in between, so draw
    // requests made by the controller stay in the list for a test to look at.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) MapControlProc(nullptr);
    }
};

// The comparison is made on bytes, not on text, because the disassembler is free to lay the text
// out differently. Assembling its output again must give the first bytes.
TEST(MapLanguage, RoundTripIsByteIdentical) {
    const std::string text =
        "bitmap \"Stage1Bg.bmp\"\n"
        "0 speed value=200 delay=3 if=4\n"
        "0 background shadow=2000 hide=1\n"
        "10 place routine=3 x=160 y=-20 xshift=-4 death=jump deathvalue=900000002 unless=9\n"
        "20 jump target=0 repeat=2\n"
        "25 flag clear=4 gaugesource=remaining gaugetest=50 cond=7:8\n"
        "30 sound music=2\n"
        "31 sound stop\n"
        "32 sound mode=9 number=-3\n"
        "40 speed bgstep=3\n"
        "50 jump stage=2\n"
        "60 jump end\n"
        "70 event type=42 raw=8:deadbeef\n"
        "raw 57600 01020304\n";
    std::vector<uint8_t> first = Assemble(text);
    std::string dis, err;
    ASSERT_TRUE(DisassembleMap(first.data(), first.size(), &dis, &err)) << err;
    EXPECT_EQ(Assemble(dis), first) << dis;
    // Equal bytes could also come from raw lines, so this checks that a placement comes back in
    // readable fields, the death value and the condition included.
    EXPECT_NE(dis.find("10 place routine=3 x=160 y=-20 xshift=-4 death=jump deathvalue=900000002 unless=9"),
              std::string::npos)
        << dis;

    // Any bytes at all, unread ones included, come back the same.
    std::vector<uint8_t> noise(kMapFileSize);
    uint32_t state = 12345;
    // The top byte of the generator's state is used because the low bits of such a generator
    // repeat after short periods; the lowest byte alone would repeat every 256 steps.
    for (uint8_t& b : noise) b = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    // Noise would be refused as a map without its magic, so the four bytes at offset 0 are put
    // right and the rest stays random.
    SetEvI32(reinterpret_cast<MapEvent*>(noise.data()), 0, kMapMagic);
    ASSERT_TRUE(DisassembleMap(noise.data(), noise.size(), &dis, &err)) << err;
    EXPECT_EQ(Assemble(dis), noise);
}

TEST(MapLanguage, ErrorsNameTheirLines) {
    struct Case {
        const char* text;
        int line;
        const char* words;
    } cases[] = {
        {"0 speed value=1\n0 warp x=1\n", 2, "unknown event kind"},
        {"\n\n40000 speed value=1\n", 3, "position out of range"},
        {"0 place routine=1 hide=2\n", 1, "unknown field"},
        {"0 background hide=300\n", 1, "does not fit"},
        {"bitmap Stage.bmp\n", 1, "quoted"},
        {"0 background shadow=1 if=3\n", 1, "no condition"},
        {"0 jump target=abc\n", 1, "bad number"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        std::vector<MapAsmMessage> errors;
        EXPECT_FALSE(AssembleMap(c.text, &bytes, &errors, nullptr)) << c.text;
        // Fatal, because errors[0] is read right below.
        ASSERT_FALSE(errors.empty()) << c.text;
        EXPECT_EQ(errors[0].line, c.line) << c.text;
        EXPECT_NE(errors[0].text.find(c.words), std::string::npos) << errors[0].text;
    }
}

// Maps place routines by the names of the stage's script, and the disassembler writes them back.
TEST(MapLanguage, PlacesRoutinesByTheScriptsNames) {
    const MapRoutineNames names = ScriptRoutineNames(
        "routine 1 dart\nframe 0 dart 0 0 8 8\nroutine 2 swoop  # a comment\nroutine 999 toobig\nroutine "
        "3\n");
    // Two of the four routines get a name: 999 is left out in spite of having one, and 3 has none.
    // The comment after swoop is not part of its name, and the frame called dart adds no entry.
    EXPECT_EQ(names, (MapRoutineNames{{"dart", 1}, {"swoop", 2}}));
    std::string asked;
    // Stands in for the reader of script files. It notes which file was asked for and hands out
    // the same names for each file but missing.script. The set of empty routines is left
    // untouched, so no routine is refused for being empty here.
    const MapRoutineLoader load = [&](const std::string& file, MapRoutineNames* out, std::set<int32_t>*,
                                      std::string* why) {
        asked = file;
        // The comma operator stores the reason first and then returns false.
        if (file == "missing.script") return *why = "cannot read the script", false;
        *out = names;
        return true;
    };
    // The three spellings of a placement: a bare name, a name after routine= and a plain number.
    const std::string text =
        "bitmap \"Bg.bmp\"\nscript \"s/Stage.script\"\n10 place dart x=1 y=2\n20 place routine=swoop x=3 "
        "y=4\n30 place routine=7 x=5 y=6\n";
    std::vector<uint8_t> bytes;
    std::vector<MapAsmMessage> errors;
    ASSERT_TRUE(AssembleMap(text, &bytes, &errors, nullptr, load)) << errors[0].text;
    EXPECT_EQ(asked, "s/Stage.script");
    // Names are resolved while assembling and leave no trace: the bytes equal those of a map that
    // has no script line and gives the numbers 1, 2 and 7.
    EXPECT_EQ(bytes, Assemble("bitmap \"Bg.bmp\"\n10 place routine=1 x=1 y=2\n20 place routine=2 x=3 y=4\n"
                              "30 place routine=7 x=5 y=6\n"));
    std::string dis, err;
    // As the bytes hold numbers alone, the script's file name and its table of names must be
    // passed in for the disassembler to write them back.
    ASSERT_TRUE(DisassembleMap(bytes.data(), bytes.size(), &dis, &err, "s/Stage.script", &names)) << err;
    EXPECT_NE(dis.find("script \"s/Stage.script\"\n"), std::string::npos) << dis;
    EXPECT_NE(dis.find("10 place dart x=1"), std::string::npos) << dis;
    EXPECT_NE(dis.find("30 place routine=7 x=5"), std::string::npos) << dis;  // no name: the number
    std::vector<uint8_t> again;
    // Closes the circle: the text with its script line and names must assemble to the same bytes
    // through the same loader.
    ASSERT_TRUE(AssembleMap(dis, &again, &errors, nullptr, load)) << dis;
    EXPECT_EQ(again, bytes);

    struct Case {
        const char* text;
        int line;
        const char* words;
    } cases[] = {
        {"script \"a.script\"\n\n0 place darts x=1\n", 3, "unknown routine 'darts': a.script declares"},
        {"0 place dart x=1\n", 1, "needs a script \"FILE\" line"},
        {"script \"../a.script\"\n", 1, "relative path without '..'"},
        {"script \"/a.script\"\n", 1, "relative path without '..'"},
        {"script \"missing.script\"\n", 1, "missing.script: cannot read the script"},
        {"script \"a.script\"\nscript \"a.script\"\n", 2, "a second script line"},
        {"script \"a.script\"\n0 place routine=dart x\n", 2, "'x' wants a value"},
    };
    for (const Case& c : cases) {
        // The vector is shared by all cases, and errors[0] must come from the current one.
        errors.clear();
        EXPECT_FALSE(AssembleMap(c.text, &bytes, &errors, nullptr, load)) << c.text;
        ASSERT_FALSE(errors.empty()) << c.text;
        EXPECT_EQ(errors[0].line, c.line) << c.text;
        EXPECT_NE(errors[0].text.find(c.words), std::string::npos) << errors[0].text;
    }
    errors.clear();
    EXPECT_FALSE(AssembleMap("script \"a.script\"\n", &bytes, &errors, nullptr));  // no tool to read it
    ASSERT_FALSE(errors.empty());
}

// A map placing a routine of its script that holds no command is an error on that line, whether it
// places it by name or by number; routines with commands and numbers the script lacks are not.
TEST(MapLanguage, RejectsPlacingEmptyRoutines) {
    // Routine 2 is empty because routine 3 starts right after it, with no command in between; 1
    // and 3 hold one command each.
    const std::string script =
        "sheet \"s.bmp\"\nroutine 1 dart\n Vitals\nroutine 2 ghost\nroutine 3\n Vitals\n";
    EXPECT_EQ(ScriptEmptyRoutines(script).count(2), 1u);
    EXPECT_EQ(ScriptEmptyRoutines(script).count(1), 0u);
    // Unlike the loader of the test above, this one also fills the set of empty routines, which is
    // what lets the assembler refuse a placement.
    const MapRoutineLoader load = [&](const std::string&, MapRoutineNames* names, std::set<int32_t>* empty,
                                      std::string*) {
        *names = ScriptRoutineNames(script);
        *empty = ScriptEmptyRoutines(script);
        return true;
    };
    const struct {
        const char* place;
        bool rejected;
    } cases[] = {
        {"10 place dart x=1 y=2", false},
        {"10 place routine=3 x=1 y=2", false},
        {"10 place ghost x=1 y=2", true},
        {"10 place routine=2 x=1 y=2", true},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes;
        std::vector<MapAsmMessage> errors;
        const std::string text = std::string("bitmap \"Bg.bmp\"\nscript \"s.script\"\n") + c.place + "\n";
        EXPECT_EQ(AssembleMap(text, &bytes, &errors, nullptr, load), !c.rejected) << c.place;
        if (c.rejected) {
            ASSERT_EQ(errors.size(), 1u) << c.place;
            EXPECT_EQ(errors[0].line, 3);
            // The message gives the number even when the map placed the routine by its name,
            // ghost.
            EXPECT_EQ(errors[0].text, "routine 2 of s.script has no commands");
        }
    }
}

// A background step sets the speed delay to 0: one that comes while a delayed change may still be
// counting down is warned about, one that comes later or first is not.
TEST(MapLanguage, WarnsWhenABackgroundStepCancelsADelay) {
    // The limit is the position of the delayed change plus its delay: with delay 30 at 400, a step
    // at 430 is still warned about and one at 431 is not. In the fifth case the undelayed change
    // at 410 replaces the pending one, so the step after it has nothing to cancel.
    const struct {
        const char* text;
        int warnedLine;  // 0: no warning
    } cases[] = {
        {"0 speed value=100\n400 speed value=300 delay=30\n400 speed bgstep=3\n", 3},
        {"400 speed value=300 delay=30\n430 speed bgstep=3\n", 2},
        {"400 speed value=300 delay=30\n431 speed bgstep=3\n", 0},
        {"400 speed bgstep=3\n400 speed value=300 delay=30\n", 0},
        {"400 speed value=300 delay=30\n410 speed value=200\n410 speed bgstep=3\n", 0},
        {"400 speed value=300\n400 speed bgstep=3\n", 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes;
        std::vector<MapAsmMessage> errors, warnings;
        // A warning does not make the assembly fail, so the result is true in every case.
        EXPECT_TRUE(AssembleMap(c.text, &bytes, &errors, &warnings)) << c.text;
        if (c.warnedLine == 0) {
            // warnings[0] is evaluated when the check fails, that is, when there is a warning to
            // show.
            EXPECT_TRUE(warnings.empty()) << c.text << warnings[0].text;
        } else {
            ASSERT_EQ(warnings.size(), 1u) << c.text;
            EXPECT_EQ(warnings[0].line, c.warnedLine) << c.text;
            EXPECT_NE(warnings[0].text.find("cancels the delay"), std::string::npos) << warnings[0].text;
        }
    }
}

TEST(MapFile, ParseClampsAndRefuses) {
    static MapImage img;
    // The count line overrides the number of events stored in the file, so the count can disagree
    // with the single event that follows.
    std::vector<uint8_t> bytes = Assemble("count 5000\n0 speed value=1\n");
    ASSERT_EQ(ParseMapFile(bytes.data(), bytes.size(), &img), 1);
    // A count outside the range is brought to its nearer end, 5000 to kMapEventMax and -3 to 0,
    // and the file is still accepted.
    EXPECT_EQ(img.eventCount, kMapEventMax);
    bytes = Assemble("count -3\n");
    ASSERT_EQ(ParseMapFile(bytes.data(), bytes.size(), &img), 1);
    EXPECT_EQ(img.eventCount, 0);
    // Byte 0 belongs to the magic; one flipped bit there is enough for the parser to return 0.
    bytes[0] ^= 1;
    EXPECT_EQ(ParseMapFile(bytes.data(), bytes.size(), &img), 0);
    for (const char* bad : {"../x.bmp", "/etc/x.bmp", "a/../../x.bmp", "", "a\\b.bmp", ".."})
        EXPECT_EQ(IsSafeRelativeName(bad), 0) << bad;
    // Two dots are refused as a whole path component, not as the start of a longer name: "..x.bmp"
    // and "a/..b/c.bmp" pass, while "a/../../x.bmp" does not.
    for (const char* good : {"x.bmp", "Stage/x.bmp", "..x.bmp", "a/..b/c.bmp"})
        EXPECT_EQ(IsSafeRelativeName(good), 1) << good;
}

TEST(MapFile, LoadMapReadsTheMapAndItsBitmap) {
    // Being a static local, this starts the platform layer once per process, however often the
    // test is repeated.
    static bool platform = PlatformInit(true);
    (void)platform;
    // The process id keeps test runs that go on at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("zelvane_map_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "Data");
    auto old = std::filesystem::current_path();
    // LoadMap is given paths relative to the working directory, so the test moves into its own
    // directory and must move back at the end.
    std::filesystem::current_path(dir);
    auto write = [](const char* path, const std::vector<uint8_t>& b) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    };
    Picture8 pic;
    pic.width = 4;
    pic.height = 8;
    // 4 x 8 pixels, hence 32 bytes.
    pic.pixels.assign(32, 3);
    write("Data/bg.bmp", WriteBmp8(pic));
    write("Data/ok.mpt", Assemble("bitmap \"bg.bmp\"\n0 speed value=300\n"));
    // The assembler takes this name without an error; it is LoadMap that must refuse it.
    write("Data/up.mpt", Assemble("bitmap \"../bg.bmp\"\n"));
    std::vector<uint8_t> wrong = Assemble("bitmap \"bg.bmp\"\n");
    // Byte 3 is the last of the four bytes of the magic.
    wrong[3] = 0x12;
    write("Data/wrong.mpt", wrong);
    static MapImage map;
    static ImageRec bg;
    EXPECT_EQ(LoadMap(nullptr, "Data/missing.mpt", &map, &bg), 0);
    EXPECT_EQ(LoadMap(nullptr, "Data/wrong.mpt", &map, &bg), 0);
    EXPECT_EQ(LoadMap(nullptr, "Data/up.mpt", &map, &bg), 0);
    EXPECT_EQ(LoadMap(nullptr, "Data/ok.mpt", &map, &bg), 1);
    EXPECT_EQ(map.eventCount, 1);
    // Events are read through byte offsets such as kEvSpeedValue rather than named members.
    EXPECT_EQ(EvI32(&map.events[0], kEvSpeedValue), 300);
    // The height of the picture written above shows that the bitmap was loaded along with the map.
    EXPECT_EQ(ImageHeight(bg), 8);
    FreeImage(&bg);
    // The checks of this test are not fatal, so the working directory is restored and the files
    // are removed after a failed one too. The directory is left before it is deleted.
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

TEST_F(MapTest, SamePositionEventsFireInFileOrder) {
    UseMap("5 flag set=3\n5 flag clear=3\n5 flag clear=4\n5 flag set=4\n");
    // At the starting speed of 100 a frame moves the map by one position, so five frames reach
    // position 5.
    Frames(5);
    EXPECT_EQ(GameStatus.StageProgress.flags[3], 0);
    EXPECT_EQ(GameStatus.StageProgress.flags[4], 1);
    // All four events are used up in the one frame that reaches their position.
    EXPECT_EQ(mapIndex, 4);
}

TEST_F(MapTest, SpeedDelayTakesEffectOnTheFourthFrameAfter) {
    UseMap("1 speed value=500 delay=3\n");
    Frames(1);  // scrollPos 100: the event fires
    // The target is stored at once; the delay holds back scrollSpeed, which stays at 100 for
    // frames 2 to 4 and becomes 500 in frame 5.
    EXPECT_EQ(GameStatus.StageProgress.targetSpeed, 500);
    for (int i = 0; i < 3; ++i) {
        Frames(1);
        EXPECT_EQ(GameStatus.StageProgress.scrollSpeed, 100) << i;
    }
    Frames(1);
    EXPECT_EQ(GameStatus.StageProgress.scrollSpeed, 500);
    // Without delay the new speed is added from the next frame on; bgstep events set the strip step.
    ResetWorld();
    UseMap("1 speed value=700\n1 speed bgstep=4\n");
    Frames(1);
    EXPECT_EQ(GameStatus.StageProgress.bgStep, 4);
    // The scroll is added before events are looked at, so the frame that fires the change still
    // moved by 100; the next one gives 100 + 700 = 800.
    EXPECT_EQ(GameStatus.StageProgress.scrollPos, 100);
    Frames(1);
    EXPECT_EQ(GameStatus.StageProgress.scrollPos, 800);
}

// A negative delay counts down for ever; at the bottom of the 32-bit range it wraps instead of
// overflowing, as the counter of the machine the maps were made for did.
TEST_F(MapTest, NegativeSpeedDelayWrapsAtTheBottom) {
    UseMap("1 speed value=500 delay=-2147483648\n");
    Frames(1);
    EXPECT_EQ(GameStatus.StageProgress.speedDelay, INT32_MIN);
    Frames(1);
    // Taking 1 from INT32_MIN is undefined for signed integers in C++, so the counter must be
    // decremented with wrapping arithmetic for this to hold. The speed is applied in this same
    // frame although the counter ends it as a large positive number.
    EXPECT_EQ(GameStatus.StageProgress.speedDelay, INT32_MAX);
    EXPECT_EQ(GameStatus.StageProgress.scrollSpeed, 500) << "a delay of 0 or less sets the speed at once";
}

TEST_F(MapTest, LoopWithRepeatTwoPlaysThreeTimesThenGoesOn) {
    UseMap(
        "0 speed value=1000\n"
        "310 place routine=1 x=160 y=0\n"
        "600 jump target=300 repeat=2\n"
        "601 flag set=1\n");
    // At speed 1000 a frame covers ten positions: about 61 frames to reach the jump, 30 for each
    // of the two repeats, and one more for the flag at 601. 200 frames leave ample room.
    Frames(200);
    // Position 310 lies between the target 300 and the jump at 600, so the placement fires once on
    // the first pass and once on each repeat, 1 + 2 = 3.
    EXPECT_EQ(CountMapObjects(), 3);
    EXPECT_EQ(GameStatus.StageProgress.flags[1], 1);
    EXPECT_EQ(GameStatus.StageProgress.loopLeft, 0);
}

TEST_F(MapTest, JumpsForwardAndToTheEndOfTheGame) {
    UseMap(
        "1 jump target=50\n"
        "20 flag set=1\n"
        "50 flag set=2\n"
        "60 jump end\n");
    Frames(1);
    // Targets are whole positions while scrollPos counts hundredths, so target 50 becomes 5000.
    EXPECT_EQ(GameStatus.StageProgress.scrollPos, 5000);
    EXPECT_EQ(GameStatus.StageProgress.flags[1], 0) << "skipped by the forward jump";
    EXPECT_EQ(GameStatus.StageProgress.flags[2], 1) << "at the target: fires in the same frame";
    // Ten frames of 100 bring 5000 to 6000, the position of the jump at 60.
    Frames(10);
    // A jump to the end travels through the same field as a stage number, with the value 10.
    EXPECT_EQ(GameStatus.StageProgress.nextStage, 10);
    EXPECT_EQ(stageLoad, kStageLeave);
}

// loopLeft after the first pass over a jump: the repeat for a jump back, 0 for a jump forward,
// and 0 for a stage code, which lies ahead of any scroll position.
TEST_F(MapTest, JumpStartsTheLoopCounterOnlyForJumpsBack) {
    struct Case {
        const char* jump;
        int32_t loopLeft;
        int16_t nextStage;
    } cases[] = {
        {"5 jump target=2 repeat=3\n", 3, 0},
        {"5 jump target=50 repeat=3\n", 0, 0},
        {"5 jump stage=2 repeat=3\n", 0, 2},
        {"5 jump end repeat=-4\n", 0, 10},
    };
    for (const Case& c : cases) {
        ResetWorld();
        UseMap(std::string("0 speed value=1000\n") + c.jump);
        // The first frame ends at position 1 and sets the speed to 1000; the second ends at 11 and
        // so passes the jump at 5 once.
        Frames(2);
        EXPECT_EQ(GameStatus.StageProgress.loopLeft, c.loopLeft) << c.jump;
        EXPECT_EQ(GameStatus.StageProgress.nextStage, c.nextStage) << c.jump;
    }
}

TEST_F(MapTest, ConditionPassesOverAndIsNotRetried) {
    UseMap(
        "10 place routine=1 x=160 y=0 if=5\n"
        "20 flag set=5\n"
        "30 place routine=1 x=100 y=0 if=5\n"
        "30 place routine=1 x=100 y=0 unless=5\n");
    Frames(40);
    // At 10 flag 5 is still clear, so the first placement is passed over for good. At 30 the flag
    // is set: the if placement fires and the unless one is passed over.
    EXPECT_EQ(CountMapObjects(), 1) << "only the later placement, whose flag is set by then";
    // Events whose condition fails are used up like the others.
    EXPECT_EQ(mapIndex, 4);
}

// The remaining gauge is endTotal less endCount: 20000 - 19990 = 10 meets a test of 10, and 20000
// - 19989 = 11 does not. The count cases try the same edge, 30 against 31 for a test of 30, and
// also 0 against a test of 1.
TEST_F(MapTest, GaugeTestOfFlagEvents) {
    struct Case {
        int16_t endCount;
        const char* event;
        int flag;
    } cases[] = {
        {1, "1 flag set=7 gaugesource=count gaugetest=1", 1},
        {0, "1 flag set=7 gaugesource=count gaugetest=1", 0},
        {30, "1 flag set=7 gaugesource=count gaugetest=30", 1},
        {31, "1 flag set=7 gaugesource=count gaugetest=30", 0},
        {19990, "1 flag set=7 gaugesource=remaining gaugetest=10", 1},
        {19989, "1 flag set=7 gaugesource=remaining gaugetest=10", 0},
    };
    for (const Case& c : cases) {
        // Flag 7 set by one case would otherwise make the next one, which expects it clear, fail.
        ResetWorld();
        GameStatus.endTotal = 20000;
        GameStatus.endCount = c.endCount;
        UseMap(c.event);
        Frames(1);
        EXPECT_EQ(GameStatus.StageProgress.flags[7], c.flag) << c.event << " at " << c.endCount;
    }
}

TEST_F(MapTest, ScrollWrapsAndPassedEventsStayPassed) {
    UseMap("5 flag set=1\n");
    Frames(6);
    // Cleared by hand after the event has fired, so that a second firing would show.
    GameStatus.StageProgress.flags[1] = 0;
    GameStatus.StageProgress.scrollPos = 2399950;
    Frames(1);
    // 2399950 + 100 goes past the end of the scroll range; the position restarts at exactly 0 and
    // the excess is not carried over.
    EXPECT_EQ(GameStatus.StageProgress.scrollPos, 0);
    Frames(10);
    // Ten frames take the scroll over position 5 again, but the wrap does not move mapIndex back,
    // so the event does not fire twice.
    EXPECT_EQ(GameStatus.StageProgress.flags[1], 0);
}

TEST_F(MapTest, PauseStopsEverythingAndTheCameraFollowsThePlayer) {
    ObjRec* ship = NewObject();
    ship->x = 9000;
    GameStatus.StageProgress.player = ship;
    UseMap("0 speed value=100\n");
    GameStatus.paused = 1;
    Frames(3);
    EXPECT_EQ(GameStatus.StageProgress.scrollPos, 0);
    // A paused frame does not even request the background.
    EXPECT_EQ(DrawRequests.count, 0u);
    GameStatus.paused = 0;
    Frames(1);
    // The ship is at 9000, yet the camera stops at 4000.
    EXPECT_EQ(GameStatus.StageProgress.cameraX, 4000);
    // Fatal, since request[0] is read next.
    ASSERT_EQ(DrawRequests.count, 1u);
    EXPECT_EQ(DrawRequests.request[0].proc, BackgroundDrawProc);
}

// The first argument picks the action: 1 sets the scroll speed, 2 sets a flag, 3 clears one and 4
// jumps. The second is its value. No frame is run here, so the effects come from the calls
// themselves.
TEST_F(MapTest, ObjectEventsActOnTheStage) {
    UseMap("0 flag set=9\n100 flag set=1\n200 flag set=2\n");
    ObjectDeathEvent(1, 200);
    EXPECT_EQ(GameStatus.StageProgress.scrollSpeed, 200);
    // Current and target speed are set together, so no earlier target is left to pull the speed
    // back.
    EXPECT_EQ(GameStatus.StageProgress.targetSpeed, 200);
    ObjectDeathEvent(2, 77);
    EXPECT_EQ(GameStatus.StageProgress.flags[77], 1);
    ObjectDeathEvent(3, 77);
    EXPECT_EQ(GameStatus.StageProgress.flags[77], 0);
    ObjectDeathEvent(2, 256);  // not a flag: nothing happens
    ObjectDeathEvent(2, -1);
    ObjectDeathEvent(4, 15000);  // 1/100 pixel: position 150
    EXPECT_EQ(GameStatus.StageProgress.scrollPos, 15000);
    // The events at 0 and 100 lie behind position 150, so the next one is index 2, at 200.
    EXPECT_EQ(mapIndex, 2);
    // From 900000000 on the value is a stage code, here stage 3, not a position. It lies ahead of
    // every event, so mapIndex ends past the last one, at 3.
    ObjectDeathEvent(4, 900000003);
    EXPECT_EQ(GameStatus.StageProgress.nextStage, 3);
    EXPECT_EQ(mapIndex, 3);
}

TEST_F(MapTest, BackgroundStripsWrapAtTheOffset) {
    FrameFixture frame;
    BackgroundImage = MakeSheet(320, 2400, 0);
    // Each sheet row is filled with its number modulo 251, which fits a byte and makes
    // neighbouring rows differ, so a strip shifted by one row is noticed.
    for (int r = 0; r < 2400; ++r) std::memset(BackgroundImage.pixels + r * 320, r % 251, 320);
    bgOffset = 100;
    GameStatus.StageProgress.bgStep = 3;
    AddDrawRequest(&DrawRequests, BackgroundDrawProc, 0, &GameStatus.StageProgress);
    RunDrawList(&DrawRequests);
    // With offset 100 the top 100 screen rows show the end of the sheet, rows 2300 to 2399, and
    // the remaining 140 show its rows 0 to 139.
    for (int y : {0, 99}) EXPECT_EQ(frame.At(100, y), (2300 + y) % 251) << y;
    for (int y : {100, 239}) EXPECT_EQ(frame.At(100, y), (y - 100) % 251) << y;
    // Without clipping this pixel would hold 50, from sheet row 150 - 100.
    EXPECT_EQ(frame.At(39, 150), 0) << "clipped to the field";
    // The draw itself moves the offset on by bgStep, 100 + 3, after using the old value for this
    // picture.
    EXPECT_EQ(bgOffset, 103);
    EXPECT_EQ(DrawRequests.count, 0u);
    FreeImage(&BackgroundImage);
}

}  // namespace
