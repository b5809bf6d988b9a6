// Runs the real binary for end-to-end tests: its own runtime folder (so the single-instance lock of one
// test never meets another's), output captured in files, optional start without waiting.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct ZelvaneRun {
    pid_t pid = -1;
    int exitCode = -1;
    std::string out;
    std::string err;
    std::string outPath;
    std::string errPath;
};

inline std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts `program` with `args` and XDG_RUNTIME_DIR = runtimeDir; output goes to files in runtimeDir.
inline ZelvaneRun StartProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::string& runtimeDir, const std::string& tag = "run") {
    ZelvaneRun run;
    run.outPath = runtimeDir + "/" + tag + ".out";
    run.errPath = runtimeDir + "/" + tag + ".err";
    run.pid = fork();
    if (run.pid == 0) {
        int o = open(run.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(run.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1);
        dup2(e, 2);
        setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return run;
}

// The game binary of this build.
inline ZelvaneRun StartZelvane(const std::vector<std::string>& args, const std::string& runtimeDir,
                               const std::string& tag = "run") {
    return StartProgram(ZELVANE_BIN, args, runtimeDir, tag);
}

// Waits for a started run and collects its exit code and output.
inline void FinishZelvane(ZelvaneRun* run) {
    int status = 0;
    waitpid(run->pid, &status, 0);
    run->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run->out = ReadTextFile(run->outPath);
    run->err = ReadTextFile(run->errPath);
}

inline ZelvaneRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& runtimeDir, const std::string& tag = "run") {
    ZelvaneRun run = StartProgram(program, args, runtimeDir, tag);
    FinishZelvane(&run);
    return run;
}

inline ZelvaneRun RunZelvane(const std::vector<std::string>& args, const std::string& runtimeDir,
                             const std::string& tag = "run") {
    return RunProgram(ZELVANE_BIN, args, runtimeDir, tag);
}
