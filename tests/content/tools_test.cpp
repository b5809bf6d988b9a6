// The content tools as a build runs them: bad input gives "file:line: message" on stderr, a
// non-zero exit and no output file; good input writes the file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status;
    std::string err;
};

ToolRun Tool(const std::string& command) {
    // Per process, like the folder below: other builds on the machine run this test at the same time.
    const std::string errFile =
        fs::temp_directory_path() / ("zelvane_tool_err_" + std::to_string(getpid()) + ".txt");
    int raw = std::system((std::string(ZELVANE_BUILD_DIR) + "/" + command + " 2>" + errFile).c_str());
    std::ifstream in(errFile);
    std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    fs::remove(errFile);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, err};
}

void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ContentTools, ReportBadInputByLineAndWriteNothing) {
    const fs::path dir = fs::temp_directory_path() / ("zelvane_tools_test_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    Write(dir / "bad.score", "tempo 120\ntrack t\n  C4 Q4\nend\n");
    Write(dir / "bad.synth", "voice\n  wave sine\n  freq -3\nend\n");
    Write(dir / "bad_palette.txt", "0 0 0 0\n1 0 0\n");
    // A picture whose colour 0 is not the game's black, exported as an artist's PNG would be.
    Write(dir / "parts.txt", "sheet \"S.bmp\"\npart 23 0 0 8 8\n");
    Write(dir / "s.script", "routine 1 dart\n");
    Write(dir / "m.map", "script \"s.script\"\n0 place nosuch x=1 y=2\n");
    Write(dir / "odd.txt", "size 2 1\npalette\n0 1 2 3\nend\nfill 0\n");
    const std::string d = dir.string() + "/";
    const std::string ui = std::string(ZELVANE_SOURCE_DIR) + "/content/interface/";
    ASSERT_EQ(Tool("zbmp art " + d + "odd.txt " + d + "odd.bmp").status, 0);
    ASSERT_EQ(Tool("zbmp export " + d + "odd.bmp " + d + "odd.png").status, 0);
    Write(dir / "fits.txt", "size 2 1\npalette " + ui + "palette.txt\nfill 5\n");
    ASSERT_EQ(Tool("zbmp art " + d + "fits.txt " + d + "fits.bmp").status, 0);
    ASSERT_EQ(Tool("zbmp export " + d + "fits.bmp " + d + "fits.png").status, 0);
    const struct {
        std::string command;
        std::string message;
        std::string output;
    } cases[] = {
        {"zmidi " + d + "bad.score -o " + d + "out/a.mid", d + "bad.score:3: unknown note 'Q4'", "out/a.mid"},
        {"zwav " + d + "bad.synth -o " + d + "out/a.wav", d + "bad.synth:3: freq", "out/a.wav"},
        {"zbmp png " + d + "odd.png " + d + "out/a.bmp --palette " + d + "bad_palette.txt",
         d + "bad_palette.txt:2: expected: INDEX R G B", "out/a.bmp"},
        {"zmidi " + d + "missing.score -o " + d + "out/b.mid", d + "missing.score:1: cannot open",
         "out/b.mid"},
        {"zbmp png " + d + "odd.png " + d + "out/c.bmp --palette " + ui + "palette.txt",
         d + "odd.png: pixel (0, 0) has colour index 0 #010203, but the game palette's colour 0 is #000000",
         "out/c.bmp"},
        {"zmap asm " + d + "m.map " + d + "out/m.mpt",
         d + "m.map:2: unknown routine 'nosuch': s.script declares no routine of that name", "out/m.mpt"},
        // A parts table that lacks a part the screens draw.
        {"zbmp parts " + d + "parts.txt " + d + "out/Title.gpt --interface",
         d + "parts.txt:1: part 0 is drawn by the game but not defined", "out/Title.gpt"},
        {"zbmp png " + d + "odd.txt " + d + "out/d.bmp --palette " + ui + "palette.txt",
         d + "odd.txt: not a PNG file", "out/d.bmp"},
        {"zbmp png " + d + "fits.png " + d + "out/e.bmp --palette " + ui + "palette.txt --wrap 2",
         d + "fits.png: --wrap 2 does not fit the picture's 1 rows", "out/e.bmp"},
    };
    for (const auto& c : cases) {
        ToolRun r = Tool(c.command);
        EXPECT_EQ(r.status, 1) << c.command;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / c.output)) << c.output;
    }
    EXPECT_EQ(Tool("zmidi").status, 2);                                          // usage
    EXPECT_EQ(Tool("zbmp png " + d + "fits.png " + d + "out/f.bmp").status, 2);  // no palette
    ASSERT_EQ(Tool("zbmp png " + d + "fits.png " + d + "out/f.bmp --palette " + ui + "palette.txt").status,
              0);
    EXPECT_EQ(Read(dir / "fits.bmp"), Read(dir / "out/f.bmp"));  // the export round trip

    Write(dir / "good.score", "track t program=1\n  C4:4 E G C5\nend\n");
    Write(dir / "good.synth", "voice\n  freq 880\n  length 20\nend\n");
    EXPECT_EQ(Tool("zmidi " + d + "good.score -o " + d + "out/g.mid").status, 0);
    EXPECT_EQ(Tool("zwav " + d + "good.synth -o " + d + "out/g.wav").status, 0);
    EXPECT_GT(fs::file_size(dir / "out/g.mid"), 14u);
    EXPECT_GT(fs::file_size(dir / "out/g.wav"), 44u);
    fs::remove_all(dir);
}

// `zscript lint` checks frames against the sheet the script names when it finds the sheet beside
// the script, as a bitmap or as its PNG source; `zmap asm` reads the script for its empty routines.
TEST(ContentTools, LintFramesAgainstTheSheetAndPlacementsOfEmptyRoutines) {
    const fs::path dir = fs::temp_directory_path() / ("zelvane_lint_test_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "png");
    const std::string d = dir.string() + "/";
    const std::string ui = std::string(ZELVANE_SOURCE_DIR) + "/content/interface/";
    Write(dir / "sheet.txt", "size 16 8\npalette " + ui + "palette.txt\nfill 5\n");
    ASSERT_EQ(Tool("zbmp art " + d + "sheet.txt " + d + "S.bmp").status, 0);
    ASSERT_EQ(Tool("zbmp export " + d + "S.bmp " + d + "png/S.png").status, 0);
    const struct {
        std::string folder;
        std::string frame;
        std::string message;  // after the script's path; empty: the lint passes
    } cases[] = {
        {"", "frame 0 8 0 8 8", ""},
        {"", "frame 0 9 0 8 8", ":2: frame 0 (9,0 8x8) reaches outside the 16x8 sheet"},
        {"png/", "frame 0 0 0 16 8", ""},
        {"png/", "frame 0 0 -1 4 4", ":2: frame 0 (0,-1 4x4) reaches outside the 16x8 sheet"},
    };
    for (const auto& c : cases) {
        const std::string script = d + c.folder + "s.script";
        Write(script, "sheet \"S.bmp\"\n" + c.frame + "\nroutine 1\n Look sprite=0\n");
        ToolRun r = Tool("zscript lint " + script);
        EXPECT_EQ(r.status, c.message.empty() ? 0 : 1) << c.frame << r.err;
        EXPECT_EQ(r.err, c.message.empty() ? "" : script + c.message + "\n") << c.frame;
    }

    // Sounds: the file itself or its source in one of the --sounds folders.
    fs::create_directories(dir / "sfx");
    fs::create_directories(dir / "music");
    Write(dir / "sfx/Boom.synth", "voice\n  freq 880\nend\n");
    Write(dir / "music/Song.mid", "");
    const struct {
        std::string sound;
        bool found;
    } sounds[] = {
        {"Boom.wav", true}, {"Song.mid", true}, {"Boom.mid", false}, {"Song.wav", false}, {"Gone.wav", false},
    };
    for (const auto& c : sounds) {
        const std::string script = d + "snd.script";
        Write(script, "sheet \"S.bmp\"\nsound 1 \"" + c.sound + "\"\n");
        ToolRun run = Tool("zscript lint " + script + " --sounds " + d + "sfx --sounds " + d + "music");
        EXPECT_EQ(run.status, c.found ? 0 : 1) << c.sound << run.err;
        EXPECT_EQ(run.err, c.found ? ""
                                   : script + ":2: sound 1 \"" + c.sound +
                                         "\" is in none of the sound folders, nor is its source\n");
        // Without folders to look in, the check is not made.
        EXPECT_EQ(Tool("zscript lint " + script).status, 0) << c.sound;
    }
    EXPECT_EQ(Tool("zscript lint " + d + "snd.script --sound " + d + "sfx").status, 2);  // usage

    Write(dir / "e.script", "sheet \"S.bmp\"\nroutine 1 dart\n Vitals\nroutine 2 ghost\n");
    Write(dir / "good.map", "script \"e.script\"\n0 place dart x=1 y=2\n");
    Write(dir / "bad.map", "script \"e.script\"\n0 place ghost x=1 y=2\n");
    EXPECT_EQ(Tool("zmap asm " + d + "good.map " + d + "good.mpt").status, 0);
    ToolRun r = Tool("zmap asm " + d + "bad.map " + d + "bad.mpt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(d + "bad.map:2: routine 2 of e.script has no commands"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "bad.mpt"));
    fs::remove_all(dir);
}

// The packed-sheet path as the build runs it: `zbmp pack` writes the sheet and its frame table (or,
// for a bad list, nothing), `zscript` reads the table from the --frames folder (beside the script
// without it), the lint checks frames against the table's sheet, and a map still sees which
// routines of such a script are empty.
TEST(ContentTools, PackedSheetsThroughPackAssembleLintAndMap) {
    const fs::path dir = fs::temp_directory_path() / ("zelvane_pack_test_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "src/sprites");
    fs::create_directories(dir / "frames");
    fs::create_directories(dir / "out");
    const std::string d = dir.string() + "/";
    const std::string palette = std::string(ZELVANE_SOURCE_DIR) + "/content/interface/palette.txt";
    Write(dir / "dot.txt", "size 8 4\npalette " + palette + "\nfill 5\n");
    ASSERT_EQ(Tool("zbmp art " + d + "dot.txt " + d + "dot.bmp").status, 0);
    ASSERT_EQ(Tool("zbmp export " + d + "dot.bmp " + d + "src/sprites/dot.png").status, 0);
    Write(dir / "src/S.sheet", "size 16 8\nsprite dot \"sprites/dot.png\" 2\n");
    const std::string pack =
        "zbmp pack " + d + "src/S.sheet " + d + "out/S.bmp " + d + "frames/S.frames --palette " + palette;
    ASSERT_EQ(Tool(pack).status, 0) << Tool(pack).err;
    EXPECT_EQ(Read(dir / "frames/S.frames"),
              "# The frames of S.bmp, packed from S.sheet by zbmp pack.\nsheet \"S.bmp\" 16 8\n"
              "dot.0 0 0 4 4\ndot.1 5 0 4 4\n");
    EXPECT_EQ(Tool(pack + " --quantise").status, 2);  // usage

    const std::string script = d + "src/s.script";
    Write(dir / "src/s.script",
          "sheet \"S.bmp\"\nframes \"S.frames\"\nframe 0 dot.1\nframe 1 12 4 8 8\n"
          "routine 1\n Look sprite=0\n Look sprite=1\nroutine 2\n");
    const std::string frames = " --frames " + d + "frames";
    EXPECT_EQ(Tool("zscript assemble " + script + " " + d + "out/s.spt" + frames).status, 0);
    ToolRun r = Tool("zscript assemble " + script + " " + d + "out/t.spt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, script + ":2: cannot read the frame table \"S.frames\"\n");
    EXPECT_FALSE(fs::exists(dir / "out/t.spt"));
    // The sheet's size comes from its table: nothing lies beside the script.
    r = Tool("zscript lint " + script + frames);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, script + ":4: frame 1 (12,4 8x8) reaches outside the 16x8 sheet\n");

    Write(dir / "src/m.map", "script \"s.script\"\n0 place routine=2 x=1 y=2\n");
    r = Tool("zmap asm " + d + "src/m.map " + d + "out/m.mpt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("m.map:2: routine 2 of s.script has no commands"), std::string::npos) << r.err;

    // A bad list writes neither file.
    Write(dir / "src/bad.sheet", "size 4 4\nsprite dot \"sprites/dot.png\"\n");
    r = Tool("zbmp pack " + d + "src/bad.sheet " + d + "out/B.bmp " + d + "frames/B.frames --palette " +
             palette);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, d + "src/bad.sheet:2: sprite 'dot' (8x4) is larger than the 4x4 sheet\n");
    EXPECT_FALSE(fs::exists(dir / "out/B.bmp"));
    EXPECT_FALSE(fs::exists(dir / "frames/B.frames"));
    fs::remove_all(dir);
}

// A folder where a tool expects a file, on its command line or named inside a source (a sprite list,
// a frames line, a map's script line), and a NUL inside a quoted name: each is a "file:line: message"
// and exit 1 with nothing written, never an abort.
TEST(ContentTools, FoldersAndNulNamesAreReportedNotAborted) {
    const fs::path dir = fs::temp_directory_path() / ("zelvane_folder_test_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "sprites");
    fs::create_directories(dir / "folder.score");
    const std::string d = dir.string() + "/";
    const std::string palette = std::string(ZELVANE_SOURCE_DIR) + "/content/interface/palette.txt";
    Write(dir / "folder.sheet", "size 16 16\nsprite a \"sprites\"\n");
    Write(dir / "nul.sheet", std::string("size 16 16\nsprite a \"a\0.png\"\n", 29));
    Write(dir / "frames.script", "frames \"sprites\"\nroutine 1\n");
    Write(dir / "script.map", "script \"sprites\"\n0 place routine=1 x=1 y=2\n");
    Write(dir / "good.score", "track t program=1\n  C4:4 E G C5\nend\n");
    const auto pack = [&](const std::string& list, const std::string& pal) {
        return "zbmp pack " + d + list + " " + d + "out/S.bmp " + d + "out/S.frames --palette " + pal;
    };
    const struct {
        std::string command;
        std::string message;  // the start of stderr
        const char* output;
    } cases[] = {
        {"zmidi " + d + "sprites -o " + d + "out/a.mid", d + "sprites:1: ", "out/a.mid"},
        {"zwav " + d + "sprites -o " + d + "out/a.wav", d + "sprites:1: ", "out/a.wav"},
        {"zbmp art " + d + "sprites " + d + "out/a.bmp", d + "sprites:0: ", "out/a.bmp"},
        {"zbmp png " + d + "sprites " + d + "out/b.bmp --palette " + palette, d + "sprites:0: ", "out/b.bmp"},
        {pack("folder.sheet", d + "sprites"), d + "sprites:0: ", "out/S.bmp"},
        {pack("folder.sheet", palette), d + "folder.sheet:2: ", "out/S.bmp"},
        {pack("nul.sheet", palette), d + "nul.sheet:2: ", "out/S.bmp"},
        {"zscript assemble " + d + "sprites " + d + "out/a.spt", d + "sprites:0: ", "out/a.spt"},
        {"zscript assemble " + d + "frames.script " + d + "out/b.spt", d + "frames.script:1: ", "out/b.spt"},
        {"zmap asm " + d + "sprites " + d + "out/a.mpt", d + "sprites:0: ", "out/a.mpt"},
        {"zmap asm " + d + "script.map " + d + "out/b.mpt", d + "script.map:1: ", "out/b.mpt"},
        // An output that is a folder.
        {"zmidi " + d + "good.score -o " + d + "folder.score", d + "good.score:1: ", "folder.score/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const ToolRun r = Tool(c.command);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_FALSE(fs::exists(dir / c.output));
        EXPECT_FALSE(fs::exists(dir / "out/S.frames"));
    }
    fs::remove_all(dir);
}

}  // namespace
