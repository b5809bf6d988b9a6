// The two script images of a game and their loading: the player's and the current stage's ".spt"
// files, read whole into static buffers (layout in content/script_image.h), and the sounds they name.
#pragma once
#include <cstdint>

#include "content/script_image.h"
#include "platform/window.h"

// The player's image ("data/Jiki.spt") and the current stage's enemy image.
extern ScriptImage PlayerScript;
extern ScriptImage StageScript;

// Opens `path`, checks the magic and reads the image into `buffer` with one read. A short file
// leaves the rest of the buffer as it was. Shows "%sが開けない" or "ファイルが違います" (caption
// "警告") and returns false when the file cannot be opened or is not a script file; the buffer is
// then unchanged.
bool LoadScriptFile(WindowHandle window, const char* path, ScriptImage* buffer);

// The image's sounds into their slots. Player image: entries 1..29 from "Sound/%s" into slots
// 1..29 as effects, whatever their extension. Stage image: entries 1..61 from "sound/%s" into
// slots 30..90, ".wav" as effect, ".mid" as music (case-sensitive), other endings skipped.
// Unsafe names (absolute, "..", unterminated) are skipped.
void LoadPlayerSounds(const ScriptImage* image);
void LoadStageSounds(const ScriptImage* image);
