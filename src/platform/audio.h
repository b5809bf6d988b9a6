// The audio mixer behind the sound device: 100 slots that hold a WAV effect or a standard MIDI file,
// played as the primary sound (music: one at a time, a new one replaces it) or as secondary sounds
// (effects, overlapping freely) with a play count, on one of three paths whose volume is in hundredths
// of a decibel (gain 10^(volume / 2000)). The bookkeeping is the same on every backend; the SDL
// backend makes it heard through SDL2_mixer with MIDI rendered by FluidSynth, and without a device
// (headless, or none could be opened) it is the null mixer, which still loads and checks every file.
// It can write one line per load, play, stop and volume call to a log file.
//
// Log lines (fields separated by one space, result last):
//   load SLOT wav|midi FILE RESULT      play SLOT primary|secondary COUNT PATH RESULT
//   stop SLOT                           stop all
//   volume PATH VOLUME RESULT
// RESULT is "ok" or the name from AudioResultName.
//
// The soundfont for MIDI is taken from the environment variable ZELVANE_SOUNDFONT, else from Debian's
// /usr/share/sounds/sf2/TimGM6mb.sf2 (then default-GM.sf2).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int32_t kAudioSlotCount = 100;
constexpr int32_t kAudioPathCount = 3;
constexpr int32_t kAudioMinVolume = -9600;
constexpr int32_t kAudioMaxVolume = 0;

enum class AudioBackend : int32_t { kNull, kDevice };

// Result codes: 0 done, negative failed. Shown in the sound device's failure reports.
constexpr int32_t kAudioOk = 0;
constexpr int32_t kAudioErrNotOpen = -1;    // the mixer is not running
constexpr int32_t kAudioErrArgument = -2;   // slot, path or volume out of range
constexpr int32_t kAudioErrNoFile = -3;     // the file cannot be read
constexpr int32_t kAudioErrFormat = -4;     // not a WAV file / not a standard MIDI file
constexpr int32_t kAudioErrSoundfont = -5;  // no soundfont or synthesizer for MIDI
constexpr int32_t kAudioErrDevice = -6;     // the device refused the sound (format conversion, playback)
constexpr int32_t kAudioErrEmpty = -7;      // the slot holds nothing

// Called once by CreateSound. kDevice asks for the backend's sound device and falls back to the null
// mixer when the backend has none or none can be opened, so that the program runs silently. logPath
// may be null. Returns the mixer actually running.
AudioBackend AudioOpen(AudioBackend backend, const char* logPath);
// Called by ReleaseSound at teardown: stops everything and frees every slot. Safe when not open.
void AudioClose();
// True between AudioOpen and AudioClose.
bool AudioIsOpen();
// True while open when a device was asked for and the backend has one, but it could not be opened:
// nothing is heard.
bool AudioDeviceRefused();

// Loads a file into a slot (kind 1 = standard MIDI file, otherwise WAV), stopping and freeing what the
// slot held first. On failure the slot is left empty.
int32_t AudioLoad(int32_t slot, const char* path, int32_t kind);
// Starts the slot's sound now. count: times it plays, 0 = until stopped. path: 0, 1 or 2.
int32_t AudioPlay(int32_t slot, bool secondary, int32_t count, int32_t path);
// Stops every sound of that slot now; the slot stays loaded.
void AudioStop(int32_t slot);
// Stops everything playing now.
void AudioStopAll();
// Sets a path's volume at once; out of range (-9600..0) fails and keeps the old volume.
int32_t AudioSetVolume(int32_t path, int32_t volume);

// Queries, for tests and the harness.
bool AudioSlotLoaded(int32_t slot);
// Sounds of this slot still playing (the null mixer's sounds play until stopped or replaced).
int32_t AudioPlayingCount(int32_t slot);
// The slot playing as the primary sound, or -1.
int32_t AudioPrimarySlot();
// A path's current volume (0 for an unknown path).
int32_t AudioVolume(int32_t path);
const char* AudioResultName(int32_t result);

// The file checks the loaders run before anything touches the data; exposed for the fuzz target.
bool AudioCheckMidi(const uint8_t* data, size_t size);
// Length in ticks of the longest track of a standard MIDI file, or -1 when it is not one.
int64_t MidiLength(const uint8_t* data, size_t size);
// The same song as the synthesizer must be given it (running status after meta and system exclusive
// events spelt out, nothing it would not read); empty when the file is refused.
std::vector<uint8_t> MidiForSynthesizer(const uint8_t* data, size_t size);
bool AudioCheckWav(const uint8_t* data, size_t size);
