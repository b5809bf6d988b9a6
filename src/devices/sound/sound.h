// Music and sound effects: 100 sound slots addressed by sound number, each holding a WAV effect or a
// standard MIDI file, played as the primary sound (music, one at a time) or as secondary sounds
// (effects over the music) on path 0, 1 or 2. By convention effects play secondary on path 0 and
// music primary on path 1, so path 0's volume is the effect volume and path 1's the music volume.
// Failures are reported in a message box captioned "directsound" with a line, a result code and the
// text; none ends the program. Runs over the platform audio mixer (the null mixer when headless).
#pragma once
#include <cstdint>
#include <string>

#include "platform/window.h"

constexpr int32_t kSoundSlotCount = 100;
constexpr int32_t kSoundKindWav = 0;
constexpr int32_t kSoundKindMidi = 1;
constexpr int32_t kSegmentPrimary = 0;
constexpr int32_t kSegmentSecondary = 1;
constexpr int32_t kSoundPathEffects = 0;
constexpr int32_t kSoundPathMusic = 1;
// Slots the start-up loading scene fills once per run.
constexpr int32_t kSlotMenuCursor = 97;   // "Sound/MetalC@11.wav"
constexpr int32_t kSlotMenuConfirm = 98;  // "Sound/MetalD@11.wav"
constexpr int32_t kSlotTitleMusic = 99;   // "Sound/syutujin.mid"

struct SoundSystem {
    int32_t created;      // 1 between CreateSound and ReleaseSound
    int32_t silent;       // 1 when no audio device could be opened: nothing is heard
    WindowHandle window;  // owner of the failure reports
};
extern SoundSystem Sound;
// Where the mixer logs every call (--audio-log); empty: no log. Set once by main() before CreateSound.
extern std::string SoundLogFile;

// Called once at start-up after the display and before input. 1 ready, 0 failed. Opens the audio
// device; when none can be opened the program runs silently (files are still loaded and checked).
int32_t CreateSound(WindowHandle window);
// Called by the loading scene and the stage set-ups. kind 1 = standard MIDI file, otherwise WAV.
// Replaces what the slot held (a sound of the old contents still playing stops). 1 loaded, 0 failed.
int32_t LoadSound(const char* path, int32_t slot, int32_t kind);
// Called by the menus, the game and the scripts. segmentKind 1 = secondary, 0 = primary (replaces the
// playing primary). repeats: times the sound plays, 0 = until stopped. Result: 0 started, or the
// mixer's negative result code (an empty slot or a path other than 0..2 plays nothing).
int32_t PlaySoundSlot(int32_t slot, int32_t segmentKind, int32_t repeats, int32_t path);
// The menus' cursor and confirm sounds: effects, played once.
void PlayCursorSound();
void PlayConfirmSound();
// Stops that slot's sounds now; the slot stays loaded.
void StopSoundSlot(int32_t slot);
// Stops everything playing now.
void StopAllSounds();
// Sets a path's volume at once, in hundredths of a decibel (-9600..0); a failure keeps the old volume.
void SetSoundVolume(int32_t path, int32_t volume);
// Called once at teardown: stops and frees everything.
void ReleaseSound();
