// Forwards from the scripts to the subsystems that own spawning, sound and the stage map.
#include "script/external.h"

#include "devices/directsound/sound.h"
#include "game/spawn.h"
#include "game/stage_map.h"
#include "platform/message_box.h"
#include "shell/app.h"
#include "shell/game_status.h"

TaskProc SpawnedObjectInit() {
    return ScriptSpawnInit;
}

void PlayEffectSlot(int32_t slot) {
    PlaySoundSlot(slot, 1, 1, 0);
}

void FireDeathEvent(int32_t event, int32_t value) {
    ObjectDeathEvent(event, value);
}

ObjRec* PlayerObject() {
    return GameStatus.StageProgress.player;
}

void ShowRunawayMessage() {
    ShowMessageBox(WindowInfo.window, "なぜ?", "");
}
