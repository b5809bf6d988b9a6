// The debug-output channel: stderr, and only when asked for.
#include "platform/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Only the exact value "1" turns output on; "true" or an empty value leaves it off.
bool DebugOutputEnabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("ZELVANE_DEBUG");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return enabled;
}

// Text goes out unformatted, with no newline added.
void DebugOutput(const char* text) {
    if (!DebugOutputEnabled() || text == nullptr) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}
