// The real devices: the game runs windowed on a private X server (Xvfb) with SDL's disk audio driver,
// plays a short game and quits cleanly. In the ASan build this is the sanitizers' view of the SDL
// window, the renderer and the mixer with FluidSynth, which the headless runs never open; the leaks
// of the system libraries themselves are suppressed by scripts/ci-lsan.supp. Skipped without Xvfb.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_data.h"
#include "e2e/foundation_run.h"

namespace {

namespace fs = std::filesystem;

// A private X server; the display number comes back through a pipe (-displayfd).
class XServer {
  public:
    XServer() {
        if (access("/usr/bin/Xvfb", X_OK) != 0) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                  "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[32] = {};
        ssize_t n = 0;
        for (ssize_t got; n < static_cast<ssize_t>(sizeof buffer) - 1 &&
                          (got = read(fds[0], buffer + n, sizeof buffer - 1 - static_cast<size_t>(n))) > 0;) {
            n += got;
            if (buffer[n - 1] == '\n') break;
        }
        close(fds[0]);
        if (n > 0 && buffer[0] >= '0' && buffer[0] <= '9')
            display_ = ":" + std::string(buffer, buffer + n - 1);
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST(Windowed, ShortGameUnderXvfbWithDiskAudioExitsCleanly) {
    XServer x;
    if (x.Display().empty()) GTEST_SKIP() << "no Xvfb: the windowed run needs an X server";
    const fs::path root = fs::temp_directory_path() / ("zelvane_windowed_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "runtime");
    const fs::path data = root / "data";
    CopyDemoData(data);
    // Confirm until stage 1 runs (the logo and the title take their time in real frames), then fly
    // and fire with every attack.
    std::string keys = "0\n";
    for (int t = 20; t <= 600; t += 40) keys += std::to_string(t) + " 28\n" + std::to_string(t + 4) + "\n";
    keys += "620 44 200\n700 45 203\n780 44 205\n860\n";
    std::ofstream(root / "keys") << keys;
    setenv("DISPLAY", x.Display().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (root / "audio.raw").c_str(), 1);
    const std::string suppressions = "suppressions=" ZELVANE_SOURCE_DIR "/scripts/ci-lsan.supp";
    setenv("LSAN_OPTIONS", suppressions.c_str(), 0);
    const ZelvaneRun r = RunZelvane({"-C", data.string(), "--keys", (root / "keys").string(), "--ticks",
                                     "900", "--trace", (root / "trace").string()},
                                    (root / "runtime").string());
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("DISPLAY");
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 20000);
    for (const char* bad : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "no audio device"})
        EXPECT_EQ(r.err.find(bad), std::string::npos) << r.err.substr(0, 20000);
    std::ifstream trace(root / "trace");
    int frames = 0;
    for (std::string line; std::getline(trace, line);) ++frames;
    EXPECT_GT(frames, 300) << "too few game frames: the game did not start";
    // The mixer ran on the device: the disk driver wrote what it played.
    EXPECT_GT(fs::exists(root / "audio.raw") ? fs::file_size(root / "audio.raw") : 0, 44100u);
    fs::remove_all(root);
}

}  // namespace
