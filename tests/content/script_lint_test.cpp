// The script lint that knows what commands do: each rule has a source that must warn and one that
// must not, in one table, run through the assembler and the flow lint as `zscript lint` runs them
// (sources starting "map:" through the map assembler, as `zmap asm` runs it);
// the names the assembler keeps for the game; and the tool's --werror.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/map_asm.h"
#include "content/near_name.h"
#include "content/script_asm.h"

namespace {

namespace fs = std::filesystem;

// Errors, assembler warnings and flow warnings of `text`, in that order.
std::vector<std::string> Lint(const std::string& text) {
    ScriptAsmResult r = AssembleScript(text, "t.txt");
    std::vector<std::string> out = r.errors;
    out.insert(out.end(), r.warnings.begin(), r.warnings.end());
    // The flow lint runs on an assembled image, so a script with errors stops here. A case that
    // expects an error therefore sees the assembler's messages alone, and the copy below happens
    // only after a successful assembly.
    if (!r.errors.empty()) return out;
    auto img = std::make_unique<ScriptImage>();
    // The assembled file carries four bytes ahead of the image, so the copy starts at offset 4. It
    // takes sizeof(ScriptImage) bytes with no length check and so relies on an error-free assembly
    // giving a file at least that long. The cast to void* tells the compiler that a raw byte copy
    // over a class type is meant.
    std::memcpy(static_cast<void*>(img.get()), r.file.data() + 4, sizeof(ScriptImage));
    // The assembler's line tables go along because the image is addressed by routine and command,
    // while the expected warnings name source lines, such as t.txt:3 for the Jump that closes a
    // loop.
    for (const std::string& w : LintScriptFlow(*img, "t.txt", &r.commandLine, &r.routineLine))
        out.push_back(w);
    return out;
}

// Errors and warnings of a map, as zmap prints them; a `script "s.script"` line reads `script`.
std::vector<std::string> LintMap(const std::string& text, const std::string& script) {
    std::vector<uint8_t> bytes;
    std::vector<MapAsmMessage> errors, warnings;
    // Both loaders ignore the path the map gives and answer from `script`, so any file name in a
    // `script` line resolves to the same text and no file is needed. They capture it by reference
    // and are used only during the AssembleMap call below.
    const MapRoutineLoader names = [&](const std::string&, MapRoutineNames* n, std::set<int32_t>* empty,
                                       std::string*) {
        *n = ScriptRoutineNames(script);
        *empty = ScriptEmptyRoutines(script);
        return true;
    };
    // Supplies the routines that have no way to die, which the rule about a map waiting on a
    // boss's death depends on.
    const MapUndyingLoader undying = [&](const std::string&, std::set<int32_t>* out) {
        *out = ScriptUndyingRoutines(script);
        return true;
    };
    // The map's bytes are dropped; these cases look only at the messages.
    AssembleMap(text, &bytes, &errors, &warnings, names, undying);
    std::vector<std::string> out;
    // Map messages keep line and text apart, so the prefix is built here. Only warnings get the
    // "warning: " tag, and the expected texts tell the two kinds apart by it.
    for (const auto& e : errors) out.push_back("m.map:" + std::to_string(e.line) + ": " + e.text);
    for (const auto& w : warnings) out.push_back("m.map:" + std::to_string(w.line) + ": warning: " + w.text);
    return out;
}

// Every line gets a newline, the last one too, so an expected text can pin the end of a message:
// "unknown name 'zzzzzz'\n" matches only when no suggestion follows the name. An empty list gives
// an empty string, which the rows that expect silence compare against.
std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

TEST(ScriptLint, EachRuleWarnsWhereItShouldAndOnlyThere) {
    // Many rows sit in pairs on either side of a limit: a Launch count of 5999 is silent and 6000
    // warns; a Move dir of 360 is silent, while 450 reads as 450 - 360 = 90 and -90 as -90 + 360 =
    // 270. A Jump count adds to the first pass, so count=200 over three commands is 201 rounds,
    // and count=10 over two commands is 11 rounds, few enough to pass. When a limit changes,
    // change both rows of its pair.
    const struct {
        // Printed when a row fails, since all rows share the same two checks.
        const char* rule;
        const char* source;
        // Otherwise a piece of the joined output. It is searched for, not compared whole, so such
        // a row also passes when further messages are reported beside it.
        const char* message;  // empty: nothing at all may be reported
    } cases[] = {
        {"loop without a wait", "routine 1 spin\n Move speed=5\n Jump routine=spin\n",
         "t.txt:3: warning: this loop (back to line 2) can run without a Move that waits"},
        {"loop with a wait", "routine 1 spin\n Move wait=1 speed=5\n Jump routine=spin\n", ""},
        {"loop through another routine",
         "routine 1 a\n Move speed=5\n Jump routine=b\nroutine 2 b\n Look x=1\n Jump routine=a\n",
         "t.txt:6: warning: this loop (back to line 2)"},
        {"loop whose stop timer is no wait", "routine 1 a\n Move wait=stoptimer\n Jump routine=a\n",
         "t.txt:3: warning: this loop"},
        {"counted loop that fits a step", "routine 1 a\n Look x=1\n Jump routine=a count=10\n Move wait=5\n",
         ""},
        {"counted loop beyond the guard",
         "routine 1 a\n Look x=1\n Look y=1\n Jump routine=a count=200\n Move wait=5\n",
         "t.txt:4: warning: this loop runs 201 rounds of 3 commands"},
        {"next phase that runs off its end",
         "routine 1 boss\n Vitals life=5 death=two\n Move wait=1000\nroutine 2 two\n Vitals life=5 "
         "death=three\n"
         " Move wait=100\nroutine 3 three\n Move wait=10\n",
         "t.txt:4: warning: death routine 2 sets up a next phase but can run off its end"},
        {"next phase that loops",
         "routine 1 boss\n Vitals life=5 death=two\n Move wait=1000\nroutine 2 two\n Vitals life=5 "
         "death=three\n"
         " Move wait=100\n Jump routine=two pos=1\nroutine 3 three\n Move wait=10\n",
         ""},
        {"hit phase that runs off its end",
         "routine 1 a\n HitReactions enabled=1 routines=b\n Move wait=100\nroutine 2 b\n Vitals life=3 "
         "death=c\n"
         " Move wait=5\nroutine 3 c\n Move wait=9\n",
         "t.txt:4: warning: hit routine 2 sets up a next phase"},
        {"a spark that ends",
         "routine 1 a\n HitReactions enabled=1 routines=b\n Move wait=100\nroutine 2 b\n Move wait=4\n", ""},
        {"Launch count written 0", "routine 1 a\n Launch count=0 routine=a\n Move wait=1\n",
         "t.txt:2: warning: Launch count=0 launches one child"},
        {"Launch count left out", "routine 1 a\n Launch routine=a\n Move wait=1\n", ""},
        {"Launch count that fills the pool", "routine 1 a\n Launch count=6000 routine=a\n Move wait=1\n",
         "t.txt:2: warning: Launch count=6000 alone fills the object pool"},
        {"Launch count below the pool", "routine 1 a\n Launch count=5999 routine=a\n Move wait=1\n", ""},
        {"negative wait", "routine 1 a\n Move wait=-5\n", "t.txt:2: warning: Move wait=-5 is negative"},
        {"Move direction past a turn", "routine 1 a\n Move wait=1 dir=450\n",
         "t.txt:2: warning: Move dir=450 is outside 1..360; it reads as 90"},
        {"Move direction below zero", "routine 1 a\n Move wait=1 dir=-90\n", "reads as 270"},
        {"Move direction of a whole turn", "routine 1 a\n Move wait=1 dir=360\n", ""},
        {"Launch direction past a turn", "routine 1 a\n Launch dir=400 routine=a\n Move wait=1\n",
         "t.txt:2: warning: Launch dir=400 is outside 0..360; it reads as 40"},
        {"Launch direction helper", "routine 1 a\n Launch dir=fan(10,20) routine=a\n Move wait=1\n", ""},
        {"misspelt command", "routine 1 a\n Mvoe wait=1\n", "unknown command 'Mvoe' (did you mean 'Move'?)"},
        {"misspelt operand", "routine 1 a\n Move wiat=1\n",
         "Move has no operand 'wiat' (did you mean 'wait'?)"},
        {"misspelt routine", "routine 1 boss\n Move wait=1\n Jump routine=bos\n",
         "unknown name 'bos' (did you mean 'boss'?)"},
        {"misspelt helper", "routine 1 a\n Move wait=stoptimr\n", "(did you mean 'stoptimer'?)"},
        {"misspelt sound", "sound 1 boom \"b.wav\"\nroutine 1 a\n PlaySound n=bom\n Move wait=1\n",
         "(did you mean 'boom'?)"},
        {"a name far from all", "routine 1 a\n Jump routine=zzzzzz\n", "unknown name 'zzzzzz'\n"},
        {"an enemy's bullet left on the player's side",
         "routine 1 a\n Settings side=1\n Launch routine=b\n Move wait=9\nroutine 2 b\n"
         " Look kinds=3 box0=-2,-2,2,2 damage=1\n Move wait=99\n",
         "t.txt:6: warning: routine 2, launched by an enemy (line 3), shows attack boxes while on the "
         "player's "
         "side"},
        {"an enemy's bullet on the enemy's side",
         "routine 1 a\n Settings side=1\n Launch routine=b\n Move wait=9\nroutine 2 b\n Settings side=1\n"
         " Look kinds=3 box0=-2,-2,2,2 damage=1\n Move wait=99\n",
         ""},
        {"the player's shot",
         "routine 1 a\n Launch routine=b\n Move wait=9\nroutine 2 b\n Look kinds=3 box0=-2,-2,2,2 damage=1\n"
         " Move wait=99\n",
         ""},
        {"map waits on a boss that cannot die",
         "map:script \"s.script\"\n10 place boss x=1 y=1 death=setflag deathvalue=1\n"
         "---routine 1 boss\n Look kinds=1 box0=-9,-9,9,9\n Move wait=99\n Jump routine=boss pos=1\n",
         "m.map:2: warning: the map waits on the death of routine 1 of s.script, which has no way to die"},
        {"map waits on a boss with life and a death routine",
         "map:script \"s.script\"\n10 place boss x=1 y=1 death=setflag deathvalue=1\n"
         "---routine 1 boss\n Vitals life=9 death=boom\n Move wait=99\n Jump routine=boss pos=1\n"
         "routine 2 boom\n Move wait=9\n",
         ""},
        {"misspelt map routine",
         "map:script \"s.script\"\n10 place bos x=1 y=1\n---routine 1 boss\n Move wait=9\n",
         "m.map:2: unknown routine 'bos': s.script declares no routine of that name (did you mean 'boss'?)"},
        {"misspelt map event", "map:10 plase routine=1 x=1 y=1\n",
         "unknown event kind 'plase' (did you mean 'place'?)"},
        {"map events past the stage's end",
         "map:0 place routine=1 x=10 y=10\n100 jump stage=2\n120 place routine=1 x=1 y=1\n130 speed "
         "value=2\n",
         "m.map:3: warning: this event lies past the jump on line 2, which leaves the stage: it never fires "
         "(nor do the 1 after it)"},
        {"map events past a conditional stage jump",
         "map:100 jump stage=2 if=1\n120 place routine=1 x=1 y=1\n", ""},
        {"map events a death jump reaches",
         "map:10 place routine=1 x=1 y=1 death=jump deathvalue=15000\n100 jump stage=2\n150 speed value=2\n",
         ""},
    };
    for (const auto& c : cases) {
        // "map:MAP---SCRIPT": a map and the script its `script` line names.
        const std::string source = c.source;
        // Only the first "---" splits, and only for sources that start with "map:". The map part
        // skips those 4 characters and ends before the dashes; the script part starts 3 characters
        // after them. A map without dashes gets an empty script, enough for maps that place
        // routines by number.
        const size_t split = source.find("---");
        const std::string all = Joined(source.rfind("map:", 0) != 0 ? Lint(source)
                                       : split == std::string::npos
                                           ? LintMap(source.substr(4), "")
                                           : LintMap(source.substr(4, split - 4), source.substr(split + 3)));
        // Comparing the whole text makes any stray warning fail a silent row and shows it in the
        // output. Both checks are non-fatal, so one bad row does not hide the rows after it.
        if (c.message[0] == '\0')
            EXPECT_EQ(all, "") << c.rule;
        else
            EXPECT_NE(all.find(c.message), std::string::npos) << c.rule << "\n" << all;
    }
}

TEST(ScriptLint, NearestNameIsASlipNotAnotherWord) {
    const std::vector<std::string> known = {"Move", "Launch", "Look", "Jump"};
    EXPECT_EQ(NearestName("Mvoe", known), "Move");  // neighbours swapped
    EXPECT_EQ(NearestName("move", known), "Move");  // case alone
    EXPECT_EQ(NearestName("Lanch", known), "Launch");
    // Three edits lie between Branch and Launch (B to L, drop r, add u), too many for a slip, so
    // no name is offered.
    EXPECT_EQ(NearestName("Branch", known), "");
    // The suggestion brings its own leading space and brackets, and is empty when nothing is near,
    // so it can be appended to a message without a test.
    EXPECT_EQ(DidYouMean("Jmp", known), " (did you mean 'Jump'?)");
    EXPECT_EQ(DidYouMean("x", {}), "");
}

TEST(ScriptLint, RoutineNamesTableListsTheNamedRoutines) {
    // Routine 13 has a number but no name and must be left out of the table; the gap between 1 and
    // 12 shows that the numbers are the declared ones, not positions.
    ScriptAsmResult r = AssembleScript(
        "routine 1 dart\n Move wait=1\nroutine 12 boss_phase2\n Move wait=1\n"
        "routine 13\n Move wait=1\n",
        "t.txt");
    ASSERT_TRUE(r.errors.empty());
    EXPECT_EQ(ScriptNamesTable(r.routineNames), "1 dart\n12 boss_phase2\n");
}

// Runs a built tool through the shell and gives its exit code. std::system returns a wait status,
// which has to be unpacked first; a tool that did not exit normally gives -1, which matches no
// code expected here. Its stderr is discarded to keep the expected warnings out of the test log.
int RunTool(const std::string& command) {
    const int raw = std::system((std::string(ZELVANE_BUILD_DIR) + "/" + command + " 2>/dev/null").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(ScriptLint, WarningsFailTheToolOnlyWithWerror) {
    // The process id keeps test runs that go on at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("zelvane_lint_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string src = (dir / "w.script").string(), spt = (dir / "w.spt").string();
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // tool opens it. The script is valid but loops without a wait, which gives a warning and no
    // error.
    std::ofstream(src)
        << "sheet \"w.bmp\"\nframe 0 0 0 4 4\nroutine 1 spin\n Look sprite=0\n Jump routine=spin\n";
    EXPECT_EQ(RunTool("zscript lint " + src), 0);
    EXPECT_EQ(RunTool("zscript lint " + src + " --werror"), 1);
    // The warning does not stop assembly either. This check is fatal because the lines below read
    // a file that the command writes.
    ASSERT_EQ(RunTool("zscript assemble " + src + " " + spt), 0);
    // Assembling also leaves the table of routine names beside the output, under the output's full
    // name plus ".names". If it were missing, `line` would stay empty and the comparison would
    // fail.
    std::ifstream names(spt + ".names");
    std::string line;
    std::getline(names, line);
    EXPECT_EQ(line, "1 spin");
    fs::remove_all(dir);
}

}  // namespace
