// The script text form: exact round trips, errors with their lines, the linter, and loading
// script files from disk.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "content/script_format.h"
#include "content/script_operands.h"
#include "devices/sound/sound.h"
#include "platform/audio.h"
#include "script_fixture.h"

namespace {

// Checks the way from script text to the binary file and back, the linters that read the finished
// image, and the loading of scripts and their sounds from disk. Most tests call AssembleScript,
// copy the bytes after the first four into a ScriptImage on the heap, and then read it or pass it
// to a linter along with the line numbers from the assembler's result. kSample feeds both the
// layout and the round-trip test, and the layout test relies on its command positions, so an added
// line shifts the expected numbers. The sound test changes the working directory and the sound
// state of the whole process.
const char* kSample = R"(# a sample
sheet "Stage1.bmp"
sound 1 shot "Shot.wav"
frame 0 ship 0 0 32 32
routine 1 main
    Settings side=1 right=20 left=20
    Look sprite=ship kinds=1 box0=-8,-8,8,8 damage=1 rot=spin(90,-5)
    Move wait=10 vx=rnd(-3,0) speed=rnd(100,300) dir=aim(1,2) turn=dirfrom(1) scale=rnd0
    Launch routine=shot count=5 dir=fan(30,15) speed=rnd(-30,-10) x=ahead(10) y=orbit(-10,20) timer=aimafter(30,12)
    Launch routine=shot dir=relrnd(-10,10) speed=step(3) x=rnd(-5,5) y=place(3,-4) timer=stopturn(7)
    Launch routine=shot dir=aim(2,3) speed=parent x=behind(4) y=abs(50)
    PlaySound n=shot
    Jump routine=main pos=1 count=3
routine 3 shot
    Move wait=0 speed=400 dir=270 vx=at(-50)
    Look rot=spinrnd(-5,5)
    op 13
at 40
routine 7
    Vitals life=3
end
    Vitals life=99
)";

// For texts that must assemble. It returns a value, so it can use only EXPECT: the fatal ASSERT
// macros need a void function. After an error the returned file is empty and the caller's own
// check fails as well.
std::vector<uint8_t> Assemble(const std::string& text) {
    ScriptAsmResult r = AssembleScript(text, "t.txt");
    EXPECT_TRUE(r.errors.empty()) << (r.errors.empty() ? "" : r.errors[0]);
    return r.file;
}

// Compares nothing itself: callers hold the bytes against the input. Only the bytes have to match,
// so the text may be laid out differently from the one first written.
std::vector<uint8_t> RoundTrip(const std::vector<uint8_t>& file) {
    std::string text, err;
    EXPECT_TRUE(DisassembleScript(file, &text, &err)) << err;
    return Assemble(text);
}

TEST(ScriptAsm, LayoutOfAssembledImage) {
    std::vector<uint8_t> f = Assemble(kSample);
    ASSERT_EQ(f.size(), static_cast<size_t>(kScriptFileSize));
    auto img = std::make_unique<ScriptImage>();
    // The image starts after the file's four leading bytes, so offsets in ScriptImage are file
    // offsets minus 4.
    std::memcpy(static_cast<void*>(img.get()), f.data() + 4, sizeof *img);
    EXPECT_EQ(RoutineStart(img.get(), 0), 0);
    EXPECT_EQ(RoutineStart(img.get(), 1), 0);
    // Routine 1 has eight commands, numbered 0 to 7, so routine 3 starts at 8.
    EXPECT_EQ(RoutineStart(img.get(), 3), 8);
    EXPECT_EQ(RoutineStart(img.get(), 4), 40);  // empty routines end where the next begins
    // Routine 3 fills 8 to 10, then "at 40" moves the next command to 40. Routines 4 to 6 are not
    // declared and take the start of routine 7.
    EXPECT_EQ(RoutineStart(img.get(), 7), 40);
    EXPECT_EQ(RoutineStart(img.get(), 8), 41);
    // 256 is one past the last routine number and gives the end of the last routine. The Vitals
    // written after "end" sits at 41, outside every routine.
    EXPECT_EQ(RoutineStart(img.get(), 256), 41);
    // The count includes entry 0, so declaring sound 1 alone gives 2.
    EXPECT_EQ(img->soundCount, 2);
    EXPECT_STREQ(img->sheetName, "Stage1.bmp");
    const ScriptCommand* launch = &img->commands[3];
    // Both arguments of fan(30,15) can be read in the number: 30 * 10000 and 15 on top of
    // 700000000.
    EXPECT_EQ(CmdI32(launch, 20), 700300015);
    EXPECT_EQ(CmdI32(launch, 24), 850105030);
    EXPECT_EQ(CmdI32(launch, 8), 850100020);
    // The name shot stands for sound 1 and for routine 3. The kind of the operand decides which is
    // meant, so Launch gets 3.
    EXPECT_EQ(CmdI16(launch, 34), 3);
    EXPECT_EQ(CmdI32(&img->commands[1], 128), 800900365);
    EXPECT_EQ(CmdI32(&img->commands[2], 8), 950005003);
}

TEST(ScriptAsm, DisassemblyRoundTripsExactly) {
    // The comparison covers the whole file, so the four leading bytes and the unused command slots
    // must come back too.
    std::vector<uint8_t> f = Assemble(kSample);
    EXPECT_EQ(RoundTrip(f), f);
    // Bytes no field describes, broken tables and odd values all come back.
    std::mt19937 rng(7);
    // The generator has a fixed seed, so a failure can be repeated, and it runs on between rounds,
    // so the three rounds damage different bytes.
    for (int trial = 0; trial < 3; ++trial) {
        std::vector<uint8_t> junk = f;
        // The offset of 4 keeps the leading bytes intact; the damage falls on the image alone.
        // Positions may repeat, so up to 3000 bytes change.
        for (int i = 0; i < 3000; ++i) junk[4 + rng() % kScriptImageSize] = static_cast<uint8_t>(rng());
        EXPECT_EQ(RoundTrip(junk), junk) << trial;
    }
    // Names with line breaks or quotes in them.
    std::vector<uint8_t> names = f;
    // The lengths, 8 here and 9 below, include the terminating zero. A raw line break would split
    // the sheet line in the text and a raw quote would end the string early, so the text form has
    // to carry them in another way.
    std::memcpy(&names[4 + offsetof(ScriptImage, sheetName)], "a\nb.bmp", 8);
    std::memcpy(&names[4 + offsetof(ScriptImage, sounds) + 516], "\r\"x\\.wav", 9);
    EXPECT_EQ(RoundTrip(names), names);
}

// Every helper of the operand table, written with typical arguments, lands in its own band and is
// written back as the same text: the table's encoder and decoder agree row by row.
TEST(ScriptAsm, EveryOperandHelperReadsBackAsWritten) {
    // Gives each form arguments it accepts, with a negative number where the form allows one. The
    // switch has no default, so a compiler that warns about missing enum values points here when a
    // form is added.
    auto sample = [](HelperForm form) -> std::string {
        switch (form) {
            case HelperForm::kConst:
                return "";
            case HelperForm::kLow:
                return "(7)";
            case HelperForm::kHigh:
                return "(4)";
            case HelperForm::kAt:
                return "(-50)";
            case HelperForm::kAbs:
                return "(50)";
            case HelperForm::kPair:
                return "(30,12)";
            case HelperForm::kRange:
                return "(10,20)";
            case HelperForm::kRelRange:
                return "(-10,10)";
            case HelperForm::kSwapped:
                return "(1,2)";
            case HelperForm::kDrawn:
                return "(-30,-10)";
            case HelperForm::kSignedRange:
                return "(-5,5)";
            case HelperForm::kSignedPair:
                return "(-10,20)";
            case HelperForm::kFan:
                return "(30,15)";
            case HelperForm::kSpin:
                return "(90,-5)";
            case HelperForm::kSpinRange:
                return "(-5,5)";
        }
        return "";
    };
    for (const OperandHelper* h = OperandHelpersBegin(); h != OperandHelpersEnd(); ++h) {
        const OpcodeDesc* op = nullptr;
        const FieldDesc* field = nullptr;
        // Looks for a command with a field that takes this helper. The loop ends as soon as a
        // field is set, before op is assigned again, so op and field belong together afterwards.
        // Within one command the last matching field wins.
        for (int32_t n = 0; n < kOpLimit && field == nullptr; ++n)
            if ((op = FindOpcode(n)) != nullptr)
                for (int k = 0; k < op->fieldCount; ++k)
                    if (op->fields[k].code == h->code) field = &op->fields[k];
        // A helper that no field accepts could never be written in a script, so it fails here and
        // is not skipped.
        ASSERT_NE(field, nullptr) << h->name;
        const std::string value = h->name + sample(h->form);
        ScriptAsmResult r = AssembleScript(
            "routine 1\n " + std::string(op->name) + " " + field->name + "=" + value + "\n", "h.txt");
        ASSERT_TRUE(r.errors.empty()) << value << ": " << r.errors.front();
        auto img = std::make_unique<ScriptImage>();
        std::memcpy(static_cast<void*>(img.get()), r.file.data() + 4, sizeof *img);
        const int32_t code = CmdI32(&img->commands[0], field->offset);
        // The decoder recognises a helper by the band its number falls in, so a code outside
        // base..last would be read back as something else.
        EXPECT_TRUE(code >= h->base && code <= h->last) << value << " gave " << code;
        if (code != 0) {
            EXPECT_EQ(FormatFieldValue(*field, code), value) << op->name << " " << field->name;
        }
    }
}

TEST(ScriptAsm, ErrorsNameFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"routine 1\n Fly x=1\n", "t.txt:2: unknown command 'Fly'"},
        {"routine 1\n Move wobble=1\n", "t.txt:2: Move has no operand 'wobble'"},
        {"routine 1\n Jump routine=nowhere\n", "t.txt:2: unknown name 'nowhere'"},
        {"\nroutine 1\n Move speed=rnd(5,3)\n", "t.txt:3: random range upper bound below lower bound"},
        {"routine 1\n Move speed=rnd(-5,3)\n", "t.txt:2: random range crosses zero"},
        {"routine 300\n", "t.txt:1: routine number outside 0..255"},
        {"routine 1\nroutine 1\n", "t.txt:2: routine 1 declared twice"},
        {"routine 1\n Vitals flash=300\n", "t.txt:2: value 300 does not fit flash"},
        {"sheet \"a\n", "t.txt:1: unterminated string"},
        {"at 5\nat 2\n", "t.txt:2: at takes"},
    };
    for (const Case& c : cases) {
        ScriptAsmResult r = AssembleScript(c.text, "t.txt");
        ASSERT_FALSE(r.errors.empty()) << c.text;
        // rfind with position 0 is a starts-with test, so a message may go on after the expected
        // part, as the one for "at" does.
        EXPECT_EQ(r.errors[0].rfind(c.message, 0), 0u) << r.errors[0];
        // An error anywhere leaves no file at all, so a half-assembled script cannot be written
        // out by mistake.
        EXPECT_TRUE(r.file.empty());
    }
}

TEST(ScriptAsm, LinterFindsRunTimeTraps) {
    // All of this assembles without error. The random range is given as the raw number 901000005,
    // because the same range written as rnd would be refused by the assembler before the linter
    // saw it.
    std::string text =
        "sheet \"s.bmp\"\nsound 1 \"a.wav\"\nframe 0 0 0 8 8\nroutine 1\n Jump routine=9\n"
        " Move dir=901000005\n PlaySound n=4\n Look sprite=3\n Branch kind=4 bank=3\nroutine 2\n";
    // 255 is the smallest count that is too long: an object's command list has 254 links to hand
    // out, so the last command would be dropped.
    for (int i = 0; i < 255; ++i) text += " Vitals\n";
    ScriptAsmResult r = AssembleScript(text, "l.txt");
    ASSERT_TRUE(r.errors.empty());
    auto img = std::make_unique<ScriptImage>();
    std::memcpy(static_cast<void*>(img.get()), r.file.data() + 4, sizeof *img);
    std::vector<std::string> out = LintScript(*img, "l.txt", &r.commandLine);
    auto has = [&](const std::string& s) {
        for (const std::string& o : out)
            if (o.find(s) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("l.txt:5: Jump routine names routine 9, which is empty"));
    EXPECT_TRUE(has("l.txt:6: Move dir random range 100..5"));
    EXPECT_TRUE(has("l.txt:7: PlaySound n plays sound 4"));
    EXPECT_TRUE(has("l.txt:8: Look sprite frame 3 has no size"));
    EXPECT_TRUE(has("l.txt:9: Branch flag bank 3"));
    EXPECT_TRUE(has("routine 2 has 255 commands"));
    // The six findings above are the only ones allowed, so the correct lines of the script must
    // stay unreported.
    EXPECT_EQ(out.size(), 6u);
}

// Faults of the whole file that a line caused name that line when the assembler's result is given,
// and only the file without it (a binary script has no lines).
TEST(ScriptAsm, LinterNamesTheLineOfFileLevelFaults) {
    // In the first case routine 1 starts at command 0 and routine 0, declared after it, at command
    // 1. The start table then decreases, and the line named is the later declaration.
    const struct {
        const char* text;
        const char* withLines;
        const char* withoutLines;
    } cases[] = {
        {"sheet \"s.bmp\"\nroutine 1\n Vitals\nroutine 0\n Vitals\n",
         "f.txt:4: routine 1 starts before routine 0", "f.txt: routine 1 starts before routine 0"},
        {"sheet \"s.bmp\"\nsoundcount 300\nroutine 1\n Vitals\n", "f.txt:2: soundcount 300 above 256",
         "f.txt: soundcount 300 above 256"},
        {"sheet \"../s.bmp\"\nroutine 1\n Vitals\n",
         "f.txt:1: sheet name is unsafe or longer than 250 characters",
         "f.txt: sheet name is unsafe or longer than 250 characters"},
        {"sheet \"s.bmp\"\nsound 3 \"../x.wav\"\nroutine 1\n Vitals\n",
         "f.txt:2: sound 3 has an unsafe or overlong name", "f.txt: sound 3 has an unsafe or overlong name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptAsmResult r = AssembleScript(c.text, "f.txt");
        ASSERT_TRUE(r.errors.empty()) << r.errors.front();
        auto img = std::make_unique<ScriptImage>();
        std::memcpy(static_cast<void*>(img.get()), r.file.data() + 4, sizeof *img);
        // Comparing whole vectors also requires that the fault is reported once and nothing else
        // is.
        EXPECT_EQ(LintScript(*img, "f.txt", &r.commandLine, &r), std::vector<std::string>{c.withLines});
        EXPECT_EQ(LintScript(*img, "f.txt", nullptr), std::vector<std::string>{c.withoutLines});
    }
}

// A Jump continues after command `pos` of its routine: a pos at or beyond the routine's length, or
// below 0, lands on nothing; the last real command (pos = length - 1) and any inside are fine.
TEST(ScriptAsm, LinterFindsJumpsPastTheRoutinesEnd) {
    // The routine has three commands, the Jump itself being number 2, so 2 is the last accepted
    // pos and 3 the first reported one. A negative pos gets the same message.
    const struct {
        int pos;
        bool reported;
    } cases[] = {{0, false}, {2, false}, {3, true}, {40, true}, {-1, true}};
    for (const auto& c : cases) {
        const std::string text =
            "sheet \"s.bmp\"\nroutine 1\n Vitals\n Vitals\n Jump routine=1 pos=" + std::to_string(c.pos) +
            "\n";
        ScriptAsmResult r = AssembleScript(text, "j.txt");
        ASSERT_TRUE(r.errors.empty()) << r.errors.front();
        auto img = std::make_unique<ScriptImage>();
        std::memcpy(static_cast<void*>(img.get()), r.file.data() + 4, sizeof *img);
        std::vector<std::string> out = LintScript(*img, "j.txt", &r.commandLine);
        const std::string want = "j.txt:5: Jump pos " + std::to_string(c.pos) +
                                 " is past the end of routine 1, which has 3 commands";
        EXPECT_EQ(std::find(out.begin(), out.end(), want) != out.end(), c.reported) << c.pos;
        // Reported or not, no other finding may appear, so the rest of this small script has to be
        // correct as well.
        EXPECT_EQ(out.size(), c.reported ? 1u : 0u) << c.pos << (out.empty() ? "" : out[0]);
    }
}

// Aim modes the game does not steer by and counts it reads as "none" are reported; an empty
// message means the command is fine.
TEST(ScriptAsm, LinterFindsAimModesAndCountsOutOfRange) {
    // Mode 257 must be judged as a whole number: cut to eight bits it would become 1, which is
    // accepted. The counts differ by command: Launch may have 0 but nothing negative, InsertRepeat
    // needs at least 1, and Jump takes 0 up to 32767, the most a signed 16-bit number holds.
    const struct {
        const char* command;
        const char* message;
    } cases[] = {
        {"Move dir=aim(11,2)", ""},
        {"Move dir=aim(7,2)", "a.txt:4: Move dir aim mode 7 is none of 0, 1, 2, 3, 4, 5, 11"},
        {"Move dir=aim(257,2)", "a.txt:4: Move dir aim mode 257 is none of 0, 1, 2, 3, 4, 5, 11"},
        {"Launch routine=1 dir=aim(5,3)", ""},
        {"Launch routine=1 dir=aim(6,3)", "a.txt:4: Launch dir aim mode 6 is none of 0, 1, 2, 3, 4, 5, 11"},
        {"Launch routine=1 timer=aimafter(30,1)", ""},
        {"Launch routine=1 timer=aimafter(30,12)",
         "a.txt:4: Launch timer aim mode 12 is none of 0, 1, 2, 3, 4, 5, 11"},
        {"Launch routine=1 count=0", ""},
        {"Launch routine=1 count=-2", "a.txt:4: Launch count -2 is negative; nothing is launched"},
        {"InsertRepeat routine=1 count=3", ""},
        {"InsertRepeat routine=1 count=0",
         "a.txt:4: InsertRepeat count 0 is not positive; nothing is inserted"},
        {"Jump routine=1 count=32767", ""},
        {"Jump routine=1 count=32768", "a.txt:4: Jump count 32768 outside 0..32767"},
        {"Jump routine=1 count=-1", "a.txt:4: Jump count -1 outside 0..32767"},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("sheet \"s.bmp\"\nroutine 1\n Vitals\n ") + c.command + "\n";
        ScriptAsmResult r = AssembleScript(text, "a.txt");
        ASSERT_TRUE(r.errors.empty()) << c.command << ": " << r.errors.front();
        auto img = std::make_unique<ScriptImage>();
        std::memcpy(static_cast<void*>(img.get()), r.file.data() + 4, sizeof *img);
        std::vector<std::string> out = LintScript(*img, "a.txt", &r.commandLine);
        if (c.message[0] == '\0') {
            EXPECT_TRUE(out.empty()) << c.command << ": " << (out.empty() ? "" : out.front());
        } else {
            EXPECT_EQ(out, std::vector<std::string>{c.message}) << c.command;
        }
    }
}

// Frames must lie inside the sheet; sizes near the int32 limit must not wrap back inside it.
TEST(ScriptAsm, LinterFindsFramesOutsideTheSheet) {
    // The sheet is 32 by 16. A frame at 24,8 of size 8 by 8 ends exactly at 32,16 and fits; one
    // pixel further, 25 + 8 = 33 or 9 + 8 = 17, does not. 2147483647 + 8 in 32 bits would turn
    // negative and seem to fit. A frame of size 0 is not reported.
    const struct {
        const char* frame;
        bool reported;
    } cases[] = {
        {"frame 3 24 8 8 8", false},        {"frame 3 25 8 8 8", true}, {"frame 3 0 9 8 8", true},
        {"frame 3 2147483647 0 8 8", true}, {"frame 3 -8 0 8 8", true}, {"frame 3 0 0 0 0", false},
        {"frame 3 0 0 2147483647 8", true},
    };
    for (const auto& c : cases) {
        ScriptAsmResult r = AssembleScript(std::string("sheet \"s.bmp\"\n") + c.frame + "\n", "f.txt");
        ASSERT_TRUE(r.errors.empty()) << c.frame;
        auto img = std::make_unique<ScriptImage>();
        std::memcpy(static_cast<void*>(img.get()), r.file.data() + 4, sizeof *img);
        const std::vector<std::string> out = LintFramesInSheet(*img, "f.txt", &r.frameLine, 32, 16);
        ASSERT_EQ(out.size(), c.reported ? 1u : 0u) << c.frame;
        if (c.reported) {
            EXPECT_EQ(out[0].rfind("f.txt:2: frame 3 (", 0), 0u) << out[0];
        }
    }
}

class ScriptFileTest : public ScriptTest {};

TEST_F(ScriptFileTest, LoadChecksMagicAndAcceptsShortFiles) {
    std::vector<uint8_t> f = Assemble("sheet \"x.bmp\"\nroutine 1\n Vitals life=5\n");
    const char* path = "script_test_load.spt";
    // The stream is a temporary, so the file is closed before the next statement loads it. Opening
    // it this way also empties the old file, which matters when a shorter one is written later.
    auto write = [&](const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    auto img = std::make_unique<ScriptImage>();
    // A fill that the file does not contain, so bytes the loader never wrote can be told from
    // loaded ones.
    std::memset(static_cast<void*>(img.get()), 0xAB, sizeof *img);

    std::vector<uint8_t> wrong = f;
    // One changed bit in the leading bytes is enough for a refusal, and the check further down
    // shows that the image was not touched by it.
    wrong[0] ^= 1;
    write(wrong);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadScriptFile(nullptr, path, img.get()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ファイルが違います"), std::string::npos);
    EXPECT_EQ(img->routineEnd, static_cast<int32_t>(0xABABABAB));

    write(f);
    EXPECT_TRUE(LoadScriptFile(nullptr, path, img.get()));
    EXPECT_EQ(std::memcmp(img.get(), f.data() + 4, sizeof *img), 0);

    // A short file loads as far as it goes; the rest keeps the previous image.
    std::memset(static_cast<void*>(img.get()), 0xAB, sizeof *img);
    // Keeps the four leading bytes and the first 100 bytes of the image. The first frame lies
    // inside that part and routineEnd far behind it, so the two checks below look at either side
    // of the cut.
    f.resize(4 + 100);
    write(f);
    EXPECT_TRUE(LoadScriptFile(nullptr, path, img.get()));
    EXPECT_EQ(img->frames[0].srcX, 0);
    EXPECT_EQ(img->routineEnd, static_cast<int32_t>(0xABABABAB));
    std::remove(path);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadScriptFile(nullptr, "no/such/file.spt", img.get()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no/such/file.sptが開けない"), std::string::npos);
}

TEST_F(ScriptFileTest, SoundEntriesGoToTheirSlots) {
    // A scratch data folder with both sound folders; every named file exists, so a slot left
    // empty is left empty by the loading rules alone.
    namespace fs = std::filesystem;
    // The loaders open sounds by relative path, so the test has to move into the scratch folder
    // and needs the way back.
    const fs::path home = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("zelvane_sounds_" + std::to_string(getpid()));
    fs::create_directories(dir / "Sound");
    fs::create_directories(dir / "sound");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const uint8_t wav[] = {'R', 'I', 'F', 'F', 38,  0,   0,   0,   'W',  'A',  'V', 'E', 'f',  'm',  't', ' ',
                           16,  0,   0,   0,   1,   0,   1,   0,   0x11, 0x2B, 0,   0,   0x11, 0x2B, 0,   0,
                           1,   0,   8,   0,   'd', 'a', 't', 'a', 2,    0,    0,   0,   128,  128};
    const uint8_t mid[] = {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    0,
                           96,  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
    auto put = [](const std::string& path, const uint8_t* bytes, size_t size) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), size);
    };
    auto img = std::make_unique<ScriptImage>();
    // Puts a name into entry k and creates the file it stands for. Clearing the entry first ends
    // the new name with a zero and leaves nothing of a longer old one.
    auto name = [&](int k, const std::string& file, const char* folder) {
        std::memset(img->sounds[k].name, 0, sizeof img->sounds[k].name);
        std::memcpy(img->sounds[k].name, file.data(), file.size());
        // Every ending but MIDI gets the WAV bytes. So e5.ogg holds a valid WAV, and its slot
        // stays empty because of its name, not its content.
        bool midi = file.size() > 4 && (file.compare(file.size() - 4, 4, ".mid") == 0 ||
                                        file.compare(file.size() - 4, 4, ".MID") == 0);
        if (midi)
            put(std::string(folder) + file, mid, sizeof mid);
        else
            put(std::string(folder) + file, wav, sizeof wav);
    };

    // Starts the sound layer afresh, so a slot filled by an earlier test cannot pass for one
    // loaded here.
    ReleaseSound();
    CreateSound(nullptr);
    // Stage image: entries 1..61 into slots 30..90, by their lower-case ending only.
    std::memset(static_cast<void*>(img.get()), 0, sizeof *img);
    // More entries than the stage may use: entry k goes to slot k + 29, so entry 61 fills slot 90
    // and entry 62 must not reach slot 91.
    img->soundCount = 100;
    for (int k = 1; k < 100; ++k) name(k, "s" + std::to_string(k) + ".wav", "sound/");
    name(2, "m2.mid", "sound/");
    name(3, "C3.WAV", "sound/");
    name(4, "D4.MID", "sound/");
    name(5, "e5.ogg", "sound/");
    LoadStageSounds(img.get());
    // Slots 31 to 34 belong to entries 2 to 5, the renamed ones: only the lower-case .mid loads,
    // while .WAV, .MID and .ogg do not. 29 and 91 are the neighbours on either side of the range.
    struct Slot {
        int slot;
        bool loaded;
    } stage[] = {{29, false}, {30, true}, {31, true}, {32, false}, {33, false},
                 {34, false}, {35, true}, {90, true}, {91, false}};
    for (const Slot& s : stage) EXPECT_EQ(AudioSlotLoaded(s.slot), s.loaded) << s.slot;

    // Player image: entries 1..29 from "Sound/" into slots 1..29, whatever their ending.
    std::memset(static_cast<void*>(img.get()), 0, sizeof *img);
    img->soundCount = 40;
    // The same upper-case ending that kept a stage sound out is accepted for the player.
    for (int k = 1; k < 40; ++k) name(k, "p" + std::to_string(k) + ".WAV", "Sound/");
    LoadPlayerSounds(img.get());
    EXPECT_FALSE(AudioSlotLoaded(0));
    EXPECT_TRUE(AudioSlotLoaded(1));
    EXPECT_TRUE(AudioSlotLoaded(29));

    // A count of 1 counts only entry 0, which is never loaded.
    ReleaseSound();
    // Empties the slots again; those loaded above would otherwise make the two checks below fail.
    CreateSound(nullptr);
    img->soundCount = 1;
    LoadPlayerSounds(img.get());
    LoadStageSounds(img.get());
    EXPECT_FALSE(AudioSlotLoaded(1));
    EXPECT_FALSE(AudioSlotLoaded(30));
    ReleaseSound();

    // Goes back before the folder is deleted, since the process would otherwise stand in a removed
    // directory and later relative paths would fail.
    ASSERT_EQ(chdir(home.c_str()), 0);
    fs::remove_all(dir);
}

TEST(ScriptNames, UnsafeNamesAreRefused) {
    char out[256];
    // Two dots inside a name are allowed; only ".." as a whole path part is refused, along with
    // empty names and absolute paths.
    EXPECT_TRUE(ScriptNamePath("sound/", "a..b.wav", 516, out));
    EXPECT_STREQ(out, "sound/a..b.wav");
    for (const char* bad : {"", "/etc/passwd", "../x.wav", "a/../../x", ".."})
        EXPECT_FALSE(ScriptNamePath("sound/", bad, 516, out)) << bad;
    // No zero within the given size means the name has no end. It must be refused, not read on
    // past the array.
    char unterminated[8];
    std::memset(unterminated, 'a', sizeof unterminated);
    EXPECT_FALSE(ScriptNamePath("", unterminated, sizeof unterminated, out));

    // A sheet name may have 250 characters, a sound name 249: both paths then fill 255 bytes.
    const std::string n249(249, 's'), n250(250, 's'), n251(251, 's');
    // The path is 5 + 250 = 255 characters, and with its zero fills the 256 bytes of out exactly.
    // One more is refused, not cut short. The size 1288 is only an upper limit: the string is
    // shorter, so reading has to stop at its zero.
    EXPECT_TRUE(ScriptNamePath("data/", n250.c_str(), 1288, out));
    EXPECT_EQ(std::strlen(out), 255u);
    EXPECT_FALSE(ScriptNamePath("data/", n251.c_str(), 1288, out));
    // The folder name is one character longer than "data/", so the longest name is one shorter: 6
    // + 249 = 255.
    EXPECT_TRUE(ScriptNamePath("Sound/", n249.c_str(), 516, out));
    EXPECT_EQ(std::strlen(out), 255u);
    EXPECT_FALSE(ScriptNamePath("Sound/", n250.c_str(), 516, out));
}

}  // namespace
