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

TEST(ContentTools, ReportBadInputByLineAndWriteNothing) {
    const fs::path dir = fs::temp_directory_path() / ("zelvane_tools_test_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    Write(dir / "bad.score", "tempo 120\ntrack t\n  C4 Q4\nend\n");
    Write(dir / "bad.synth", "voice\n  wave sine\n  freq -3\nend\n");
    Write(dir / "bad_palette.txt", "0 0 0 0\n1 0 0\n");
    Write(dir / "font.txt", "glyph A\nX\nX\nX\nX\nX\nX\nX\n");
    Write(dir / "parts.txt", "sheet S.bmp\npart 23 glyph A white\n");
    const std::string d = dir.string() + "/";
    const std::string ui = std::string(ZELVANE_SOURCE_DIR) + "/content/interface/";
    const struct {
        std::string command;
        std::string message;
        std::string output;
    } cases[] = {
        {"zmidi " + d + "bad.score -o " + d + "out/a.mid", d + "bad.score:3: unknown note 'Q4'", "out/a.mid"},
        {"zwav " + d + "bad.synth -o " + d + "out/a.wav", d + "bad.synth:3: freq", "out/a.wav"},
        {"zart --palette " + d + "bad_palette.txt --font " + d + "font.txt --parts " + d +
             "parts.txt --out " + d + "out",
         d + "bad_palette.txt:2: expected INDEX RED GREEN BLUE", "out/Title.gpt"},
        {"zmidi " + d + "missing.score -o " + d + "out/b.mid", d + "missing.score:1: cannot open",
         "out/b.mid"},
        // A parts source that lacks a part the screens draw.
        {"zart --palette " + ui + "palette.txt --font " + ui + "font.txt --parts " + d + "parts.txt --out " +
             d + "out",
         d + "parts.txt:1: part 0 is drawn by the game but not defined", "out/Title.gpt"},
    };
    for (const auto& c : cases) {
        ToolRun r = Tool(c.command);
        EXPECT_EQ(r.status, 1) << c.command;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / c.output)) << c.output;
    }
    EXPECT_EQ(Tool("zmidi").status, 2);  // usage

    Write(dir / "good.score", "track t program=1\n  C4:4 E G C5\nend\n");
    Write(dir / "good.synth", "voice\n  freq 880\n  length 20\nend\n");
    EXPECT_EQ(Tool("zmidi " + d + "good.score -o " + d + "out/g.mid").status, 0);
    EXPECT_EQ(Tool("zwav " + d + "good.synth -o " + d + "out/g.wav").status, 0);
    EXPECT_GT(fs::file_size(dir / "out/g.mid"), 14u);
    EXPECT_GT(fs::file_size(dir / "out/g.wav"), 44u);
    fs::remove_all(dir);
}

}  // namespace
