// Forwards from the scripts to the subsystems that own spawning, sound and the stage map.
#include "script/external.h"

#include "devices/sound/sound.h"
#include "gfx/window_info.h"
#include "platform/audio.h"
#include "platform/message_box.h"
#include "state/game_status.h"

ScriptHooksRec ScriptHooks = {nullptr, nullptr};

TaskProc SpawnedObjectInit() {
    return ScriptHooks.spawnInit;
}

bool PlayEffectSlot(int32_t slot) {
    const int32_t result = PlaySoundSlot(slot, 1, 1, 0);
    // A negative result means the sound failed, except kAudioErrNotOpen, which passes as success
    // so that running without an open mixer does not look like a broken slot.
    return result >= 0 || result == kAudioErrNotOpen;
}

void FireDeathEvent(int32_t event, int32_t value) {
    // An event fired before the hook is installed is dropped, not kept for later.
    if (ScriptHooks.deathEvent) ScriptHooks.deathEvent(event, value);
}

ObjRec* PlayerObject() {
    return GameStatus.StageProgress.player;
}

void ShowRunawayMessage() {
    ShowMessageBox(WindowInfo.window, "A script ran away and was stopped.", "なぜ?", "");
}
