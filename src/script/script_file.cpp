// Loading of script images. The image is read with one read into its static buffer and is never
// converted afterwards; a short file leaves the tail of the buffer as it was, which stored scripts
// rely on. Names taken from an image are checked before they become paths.
#include "script/script_file.h"

#include <cstdio>
#include <string>

#include "devices/sound/sound.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "script/script_where.h"
#include "state/settings.h"

ScriptImage PlayerScript;
ScriptImage StageScript;

bool LoadScriptFile(WindowHandle window, const char* path, ScriptImage* buffer) {
    FileHandle file = OpenFileShared(path);
    if (file == nullptr) {
        char sentence[600];
        char text[600];
        std::snprintf(sentence, sizeof sentence, "Cannot open %s.", path);
        std::snprintf(text, sizeof text, "%sが開けない", path);
        ShowMessageBox(window, sentence, text, "警告");
        return false;
    }
    uint8_t magic[4] = {0, 0, 0, 0};
    int32_t got = ReadFileData(file, magic, 4);
    int32_t value;
    std::memcpy(&value, magic, 4);
    if (got != 4 || value != kScriptMagic) {
        ShowMessageBox(window, (std::string(path) + " is not a script file.").c_str(), "ファイルが違います",
                       "警告");
        CloseFile(file);
        return false;
    }
    ReadFileData(file, buffer, sizeof(ScriptImage));
    CloseFile(file);
    NoteScriptSource(buffer, path);
    return true;
}

void LoadPlayerSounds(const ScriptImage* image) {
    char path[256];
    for (int k = 1; k < image->soundCount && k < 30; ++k)
        if (ScriptNamePath("Sound/", image->sounds[k].name, sizeof image->sounds[k].name, path))
            LoadSound(path, k, 0);
}

void LoadStageSounds(const ScriptImage* image) {
    char path[256];
    for (int k = 1; k < image->soundCount && k + 29 < 91; ++k) {
        const char* name = image->sounds[k].name;
        size_t len = strnlen(name, sizeof image->sounds[k].name);
        if (len < 4) continue;
        int kind;
        if (std::memcmp(name + len - 4, ".wav", 4) == 0)
            kind = 0;
        else if (std::memcmp(name + len - 4, ".mid", 4) == 0)
            kind = 1;
        else
            continue;
        if (ScriptNamePath("sound/", name, sizeof image->sounds[k].name, path)) LoadSound(path, k + 29, kind);
    }
}
