// Fuzz target: key and joystick script files of any content are either parsed or refused with a
// line-numbered message, never a crash; parsed lines always come in rising scene-call order.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<KeyScriptLine> keys;
    if (ParseKeyScript("keys", text, &keys) == 0) {
        for (size_t i = 1; i < keys.size(); ++i) {
            if (keys[i].tick <= keys[i - 1].tick) std::abort();
        }
    }
    std::vector<JoyScriptLine> joy;
    if (ParseJoyScript("joy", text, &joy) == 0) {
        for (const JoyScriptLine& l : joy) {
            if (l.x < -1000 || l.x > 1000 || l.y < -1000 || l.y > 1000) std::abort();
        }
    }
    return 0;
}
