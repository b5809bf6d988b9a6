// The sound device over the platform audio mixer. Its job beyond passing calls on is the failure
// reports, which name the step that failed by its line number so that reports stay comparable.
#include "devices/sound/sound.h"

#include <cstdio>

#include "platform/audio.h"
#include "platform/message_box.h"

SoundSystem Sound = {};
std::string SoundLogFile;

namespace {

void SoundTrace(int32_t line, int32_t result, const char* text) {
    char message[256];
    std::snprintf(message, sizeof message, "line %d, result %d (%s): %s", line, result,
                  AudioResultName(result), text);
    ShowMessageBox(Sound.window, "The sound device reported a failure.", message, "directsound");
}

}  // namespace

int32_t CreateSound(WindowHandle window) {
    Sound.window = window;
    const char* logPath = SoundLogFile.empty() ? nullptr : SoundLogFile.c_str();
    AudioOpen(AudioBackend::kDevice, logPath);
    Sound.silent = AudioDeviceRefused() ? 1 : 0;
    Sound.created = 1;
    return 1;
}

int32_t LoadSound(const char* path, int32_t slot, int32_t kind) {
    if (!Sound.created) return 0;
    int32_t result = AudioLoad(slot, path, kind);
    if (result == kAudioOk) return 1;
    // The report below names no file; an author needs to know which one.
    std::fprintf(stderr, "%s: the sound did not load (%s)\n", path ? ValidUtf8(path).c_str() : "(no name)",
                 AudioResultName(result));
    if (result == kAudioErrSoundfont || result == kAudioErrDevice)
        SoundTrace(159, result, "バンドのダウンロードにシッパイ");
    else
        SoundTrace(141, result, "WAVファイルの読み込みにシッパイ");
    return 0;
}

int32_t PlaySoundSlot(int32_t slot, int32_t segmentKind, int32_t repeats, int32_t path) {
    if (!Sound.created) return kAudioErrNotOpen;
    return AudioPlay(slot, segmentKind == kSegmentSecondary, repeats, path);
}

void PlayCursorSound() {
    PlaySoundSlot(kSlotMenuCursor, kSegmentSecondary, 1, kSoundPathEffects);
}

void PlayConfirmSound() {
    PlaySoundSlot(kSlotMenuConfirm, kSegmentSecondary, 1, kSoundPathEffects);
}

void StopSoundSlot(int32_t slot) {
    if (Sound.created) AudioStop(slot);
}

void StopAllSounds() {
    if (Sound.created) AudioStopAll();
}

void SetSoundVolume(int32_t path, int32_t volume) {
    if (!Sound.created) return;
    int32_t result = AudioSetVolume(path, volume);
    if (result != kAudioOk) SoundTrace(256, result, "音量設定失敗");
}

void ReleaseSound() {
    AudioClose();
    Sound.created = 0;
    Sound.silent = 0;
}
