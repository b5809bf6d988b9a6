// Screenshots: the file layout (header as read, information header, colours, rows bottom-up), the
// image top-down again after every outcome, loading back to the same pixels, the first free number
// with gaps filled, and the failures of opening and writing.
#include "gfx/screenshot.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content/bmp_writer.h"
#include "platform/platform.h"

namespace {
namespace fs = std::filesystem;

// Returns an empty vector when the file cannot be opened, so a missing file shows up as a size or
// content mismatch.
std::vector<uint8_t> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Each test runs inside its own scratch folder made the current one, because the tests and
// SaveScreenshot use relative names. image_ is loaded from a generated picture, source_ keeps the
// bytes it came from, and top_ keeps its rows as first loaded.
class Screenshot : public ::testing::Test {
  protected:
    void SetUp() override {
        PlatformInit(true);
        old_ = fs::current_path();
        // The process id keeps test programs running in parallel out of each other's folder.
        dir_ = fs::temp_directory_path() / ("zelvane_screenshot_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        Picture8 p;
        p.width = 320;
        p.height = 240;
        p.pixels.resize(320 * 240);
        // Row y starts with 7 * y modulo 256, which differs for all 240 rows, so an image left
        // upside down or with rows misplaced cannot compare equal.
        for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(i * 7 / 320 + i % 5);
        for (int i = 0; i < 256; ++i) p.palette[i] = Rgb{uint8_t(i), uint8_t(i ^ 0x55), uint8_t(255 - i)};
        source_ = WrapHcs(WriteBmp8(p));
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before LoadBMP reads them.
        std::ofstream("BB.hcs", std::ios::binary)
            .write(reinterpret_cast<const char*>(source_.data()), source_.size());
        ASSERT_EQ(LoadBMP(nullptr, "BB.hcs", &image_), 1);
        top_.assign(image_.pixels, image_.pixels + 320 * 240);
    }
    void TearDown() override {
        FreeImage(&image_);
        // Leave the folder before deleting it, otherwise the next SetUp would ask for a current
        // path that no longer exists.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    bool TopDown() const { return std::equal(top_.begin(), top_.end(), image_.pixels); }

    fs::path old_, dir_;
    std::vector<uint8_t> source_, top_;
    ImageRec image_{};
};

TEST_F(Screenshot, WritesTheSourceLayoutAndLoadsBackToTheSamePixels) {
    ASSERT_EQ(WriteBMP(nullptr, "a.bmp", &image_), 1);
    EXPECT_TRUE(TopDown());
    const std::vector<uint8_t> file = Bytes("a.bmp");
    // 14 bytes of file header, 40 of information header, 256 * 4 of colours and 320 * 240 of
    // pixels: 14 + 40 + 1024 + 76800 = 77878.
    ASSERT_EQ(file.size(), 77878u);
    // No signature: exactly the bitmap inside the ".hcs" file.
    EXPECT_TRUE(std::equal(file.begin(), file.end(), source_.begin() + 4));
    ImageRec back{};
    ASSERT_EQ(LoadBMP(nullptr, "a.bmp", &back), 1);
    EXPECT_TRUE(std::equal(top_.begin(), top_.end(), back.pixels));
    EXPECT_EQ(std::memcmp(back.info, image_.info, kImageInfoSize), 0);
    FreeImage(&back);
}

TEST_F(Screenshot, FailuresLeaveTheImageTopDown) {
    EXPECT_EQ(WriteBMP(nullptr, "no/such/folder/a.bmp", &image_), 0);
    EXPECT_TRUE(TopDown());
    // A folder or a device under the name is never replaced by the finished file.
    fs::create_directory("folder.bmp");
    // Nothing reads this pipe, so an ordinary blocking open for writing would hang the test
    // instead of failing.
    ASSERT_EQ(mkfifo("fifo.bmp", 0600), 0);
    for (const char* name : {"folder.bmp", "fifo.bmp"}) {
        EXPECT_EQ(WriteBMP(nullptr, name, &image_), 0) << name;
        EXPECT_TRUE(TopDown());
    }
    EXPECT_TRUE(fs::is_directory("folder.bmp"));
    EXPECT_TRUE(fs::is_fifo("fifo.bmp"));
    ImageRec empty{};
    EXPECT_EQ(WriteBMP(nullptr, "empty.bmp", &empty), 0);
}

TEST_F(Screenshot, TakesTheFirstFreeNumber) {
    struct Case {
        std::vector<const char*> present;
        std::vector<const char*> taken;  // by two screenshots in a row
    } cases[] = {{{"000", "001", "002", "003", "004"}, {"005", "006"}},
                 {{"000", "002"}, {"001", "003"}},
                 {{}, {"000", "001"}}};
    const fs::path folder = "衛星写真";
    for (const Case& c : cases) {
        // Starts each case with an empty folder, so pictures from the case before do not use up
        // numbers.
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const char* n : c.present)
            std::ofstream(folder / (std::string("衛星写真") + n + ".bmp")) << "old";
        SaveScreenshot(&image_);
        // The second call must see the first one's file: with 000 and 002 present, the first fills
        // the gap at 001 and the second skips 002 to take 003.
        SaveScreenshot(&image_);
        EXPECT_TRUE(TopDown());
        const fs::path a = folder / (std::string("衛星写真") + c.taken[0] + ".bmp");
        const fs::path b = folder / (std::string("衛星写真") + c.taken[1] + ".bmp");
        ASSERT_TRUE(fs::exists(a)) << c.taken[0];
        EXPECT_EQ(fs::file_size(a), 77878u);
        // Equal files also show that the first save put the rows back, since a flipped image would
        // change the second file.
        EXPECT_EQ(Bytes(a), Bytes(b));
        size_t count = 0;
        for (const auto& e : fs::directory_iterator(folder)) count += e.is_regular_file();
        // Exactly two more files than before, so no temporary file stays behind.
        EXPECT_EQ(count, c.present.size() + 2);
    }
}

TEST_F(Screenshot, FailuresShowTheirMessagesThenTheNotSavedBox) {
    // A file in the folder's place: the folder cannot be made, so the first name cannot be written.
    std::ofstream("衛星写真") << "not a folder";
    ::testing::internal::CaptureStderr();
    SaveScreenshot(&image_);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "警告: Cannot open 衛星写真/衛星写真000.bmp. 衛星写真/衛星写真000.bmpが開かない\n"
              ": The screenshot was not saved.\n");
    EXPECT_TRUE(TopDown());
    // A write that fails at each step: a child process with a file-size limit at that step's offset.
    struct Case {
        // The first four limits are the offsets where each part begins: 0, 14, 14 + 40 = 54 and 54
        // + 1024 = 1078. The last, 40960, leaves 39882 bytes for pixels, which is 124 full rows
        // and 202 bytes of the next.
        rlim_t limit;
        const char* message;
    } cases[] = {{0, "Cannot write the picture's file header. ファイルヘッダが書き込めない"},
                 {14, "Cannot write the picture's information header. インフォヘッダが書き込めない"},
                 {54, "Cannot write the picture's colour table. パレット書き込めない"},
                 {1078, "Cannot write the picture's pixels. ビット書き込めない"},
                 // the rows cut short: a full disk mid-write
                 {40960, "Cannot write the picture's pixels. ビット書き込めない"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        // The limit holds for a whole process and lowering the hard limit cannot normally be
        // undone, so only a child gets it.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Messages go to the parent through the pipe, which the file-size limit does not
            // affect, even at 0.
            dup2(out[1], 2);
            // By default this signal kills the process; ignored, the write past the limit returns
            // an error that WriteBMP can report.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.limit, c.limit};
            setrlimit(RLIMIT_FSIZE, &limit);
            const int32_t written = WriteBMP(nullptr, "part.bmp", &image_);
            // _exit skips static destructors and the fixture's TearDown, so the child does not
            // delete folders the parent still uses.
            _exit(written == 0 && TopDown() ? 0 : 1);
        }
        // While the parent holds this end open, the read loop below would never reach end of file.
        close(out[1]);
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        close(out[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the write failed and the rows went back";
        EXPECT_EQ(text, std::string("警告: ") + c.message + "\n");
        EXPECT_FALSE(fs::exists("part.bmp")) << "a torn file under the final name";
        EXPECT_FALSE(fs::exists("part.bmp.part"));
    }
}

}  // namespace
