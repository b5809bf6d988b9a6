// Forwards from the scripts to the subsystems that own spawning, sound and the stage map.
#include "script/external.h"

#include "platform/message_box.h"
#include "shell/game_status.h"

// Provided by the spawn, sound and map code when they are linked in.
void ScriptSpawnInit(TaskNode* node) __attribute__((weak));
int32_t PlaySoundSlot(int32_t slot, int32_t kind, int32_t repeats, int32_t path) __attribute__((weak));
void ObjectDeathEvent(int32_t event, int32_t value) __attribute__((weak));

TaskProc SpawnedObjectInit() {
    return ScriptSpawnInit;
}

void PlayEffectSlot(int32_t slot) {
    if (PlaySoundSlot) PlaySoundSlot(slot, 1, 1, 0);
}

void FireDeathEvent(int32_t event, int32_t value) {
    if (event != 0 && ObjectDeathEvent) ObjectDeathEvent(event, value);
}

ObjRec* PlayerObject() {
    return GameStatus.StageProgress.player;
}

void ShowRunawayMessage() {
    ShowMessageBox(nullptr, "なぜ?", "");
}
