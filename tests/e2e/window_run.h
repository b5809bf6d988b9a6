// The fixture of the window tests: a private Xvfb (and openbox where a case asks for it), a copy of the
// demo data folder, and the real binary started in it, with waits by the clock for its window, its
// geometry and its debug lines. Skipped where Xvfb, xwininfo, xprop or xdotool is not installed.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "demo_data.h"
#include "e2e/foundation_run.h"
#include "xvfb_server.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool Installed(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

struct Geometry {
    int x = -1, y = -1, w = -1, h = -1;
    bool operator==(const Geometry&) const = default;
};
[[maybe_unused]] std::ostream& operator<<(std::ostream& o, const Geometry& g) {
    return o << g.w << "x" << g.h << "+" << g.x << "+" << g.y;
}

class WindowRun : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Installed("Xvfb") || !Installed("xwininfo") || !Installed("xprop") || !Installed("xdotool"))
            GTEST_SKIP() << "Xvfb, xwininfo, xprop or xdotool missing";
        const fs::path game = fs::path(ZELVANE_BUILD_DIR) / "game";
        if (!fs::exists(game / "Data" / "BB.hcs")) GTEST_SKIP() << "no demo data folder at " << game;
        char tmpl[] = "/tmp/zelvane_window_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        data_ = root_ + "/game";
        CopyDemoData(data_, game);
        StartX();
    }
    void TearDown() override {
        for (pid_t p : {wm_, xvfb_}) {
            if (p > 0) {
                kill(p, SIGTERM);
                waitpid(p, nullptr, 0);
            }
        }
        if (!root_.empty()) fs::remove_all(root_);
    }

    // The X screen's size and depth, as Xvfb takes it.
    virtual const char* Screen() const { return "1280x960x24"; }
    void StartX() {
        xvfb_ = StartXvfb(Screen(), &display_);
        ASSERT_GT(xvfb_, 0) << "Xvfb did not start";
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ZELVANE_DEBUG", "1", 1);
#if defined(__SANITIZE_ADDRESS__)
        // Mesa's GL driver is unloaded at exit, and what it keeps cannot be told from a leak of ours.
        setenv("SDL_RENDER_DRIVER", "software", 1);
#endif
    }
    void StartWindowManager() {
        if (!Installed("openbox")) GTEST_SKIP() << "openbox missing";
        // A loaded machine (a sanitizer suite beside it) can keep openbox from its first window for
        // many seconds, and now and then it gives up on a slow server: wait by the clock, try again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            wm_ = fork();
            if (wm_ == 0) {
                freopen("/dev/null", "w", stdout);
                freopen("/dev/null", "w", stderr);
                execlp("openbox", "openbox", static_cast<char*>(nullptr));
                _exit(127);
            }
            // It names its check window on the root early in its start; a window mapped before it
            // manages windows can wait for ever for its map, so give it a moment more.
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while (std::chrono::steady_clock::now() < deadline) {
                if (Capture("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos) {
                    std::this_thread::sleep_for(500ms);
                    return;
                }
                if (waitpid(wm_, nullptr, WNOHANG) != 0) break;
                std::this_thread::sleep_for(50ms);
            }
            if (waitpid(wm_, nullptr, WNOHANG) == 0) {
                kill(wm_, SIGTERM);
                waitpid(wm_, nullptr, 0);
            }
            wm_ = -1;
        }
        FAIL() << "openbox did not start";
    }

    // Whether the run is still going (it is left to be reaped by FinishZelvane).
    static bool Running(const ZelvaneRun& run) {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(run.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }
    // Waits for the run to end, killing it after `seconds`: a test must fail, never hang.
    static void Finish(ZelvaneRun* run, int seconds = 90) {
        for (int i = 0; i < seconds * 20 && Running(*run); ++i) std::this_thread::sleep_for(50ms);
        if (Running(*run)) kill(run->pid, SIGKILL);
        FinishZelvane(run);
    }
    // `ticks` below 0: no --ticks, the run lasts until it is quit or closed.
    ZelvaneRun Start(std::vector<std::string> args, int ticks) {
        if (ticks >= 0) args.insert(args.begin(), {"--ticks", std::to_string(ticks)});
        args.insert(args.begin(), {"-C", data_});
        return StartZelvane(args, root_, "window");
    }
    // The game's window, once it is mapped; empty when none appeared. A sanitizer build on a busy
    // machine can take many seconds to start, so the wait is by the clock, not by tries, and the
    // runs last a few hundred frames so that a slow start still finds the window open.
    std::string WaitForWindow() {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string ids = Capture("xdotool search --onlyvisible --class '^zelvane$' 2>/dev/null");
            if (!ids.empty()) return ids.substr(0, ids.find('\n'));
            std::this_thread::sleep_for(25ms);
        }
        return "";
    }
    // What the X server and the run show when no window was found: told apart from a window that
    // never opens.
    static std::string NoWindow(const ZelvaneRun& run) {
        return std::string("no window; the run is ") + (Running(run) ? "still going" : "over") +
               "; windows on the display:\n" + Capture("xwininfo -root -tree 2>&1 | head -40") +
               "its stderr so far:\n" + ReadTextFile(run.errPath);
    }
    // A run whose window is shown, with its id in `id` (empty when none came). A start whose window
    // never shows has been seen now and then beside the sanitizer suite: it is said with what the
    // run printed, ended, and tried once more, so that it is told apart from a window that never
    // opens.
    ZelvaneRun StartShown(const std::vector<std::string>& args, int ticks, std::string* id) {
        ZelvaneRun run = Start(args, ticks);
        *id = WaitForWindow();
        if (!id->empty()) return run;
        std::fprintf(stderr, "%s\ntrying again\n", NoWindow(run).c_str());
        if (Running(run)) kill(run.pid, SIGKILL);
        FinishZelvane(&run);
        run = Start(args, ticks);
        *id = WaitForWindow();
        return run;
    }
    static Geometry Query(const std::string& id) {
        const std::string info = Capture("xwininfo -id " + id);
        Geometry g;
        std::smatch m;
        if (std::regex_search(info, m, std::regex("Absolute upper-left X: +(-?[0-9]+)")))
            g.x = std::stoi(m[1]);
        if (std::regex_search(info, m, std::regex("Absolute upper-left Y: +(-?[0-9]+)")))
            g.y = std::stoi(m[1]);
        if (std::regex_search(info, m, std::regex("Width: +([0-9]+)"))) g.w = std::stoi(m[1]);
        if (std::regex_search(info, m, std::regex("Height: +([0-9]+)"))) g.h = std::stoi(m[1]);
        return g;
    }
    // The window's geometry once it has stayed the same for a moment (a window manager settles it).
    // The window is looked up again each time: a GL renderer makes SDL create it anew. `id` gets the
    // last one seen.
    Geometry Settled(std::string* id = nullptr) {
        Geometry last;
        for (int i = 0; i < 60; ++i) {
            const std::string now = WaitForWindow();
            if (id) *id = now;
            const Geometry g = now.empty() ? Geometry{} : Query(now);
            if (g == last && i >= 4) return g;
            last = g;
            std::this_thread::sleep_for(50ms);
        }
        return last;
    }
    // Waits until the run's stderr holds `text` (the video layer's lines come as frames are shown).
    static bool WaitForText(const ZelvaneRun& run, const std::string& text) {
        for (int i = 0; i < 400; ++i) {
            if (ReadTextFile(run.errPath).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(25ms);
        }
        return false;
    }
    void WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream(data_ + "/" + name, std::ios::binary) << bytes;
    }

    std::string root_, data_, display_;
    pid_t xvfb_ = -1, wm_ = -1;
};

}  // namespace
