// Linked into every test program: gives each test process its own runtime folder before any test
// runs. The game's single-instance lock lives there, and ctest runs tests in parallel, so without this
// two end-to-end runs of the binary would refuse each other as a second copy. Children started by a
// test (std::system, fork/exec) inherit the folder; it is removed when the test process ends.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
struct IsolatedRuntime {
    std::string dir;
    IsolatedRuntime() {
        char tmpl[] = "/tmp/zelvane_test_runtime_XXXXXX";
        if (mkdtemp(tmpl) == nullptr) return;
        dir = tmpl;
        setenv("XDG_RUNTIME_DIR", tmpl, 1);
    }
    ~IsolatedRuntime() {
        if (dir.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};
IsolatedRuntime gIsolatedRuntime;
}  // namespace
