// What the scripts need from the rest of the game, in one place: the initialiser of launched
// children, the effect player, the stage's reaction to an ending object and the player's record.
// Spawning and the stage map sit above the scripts, so they reach the scripts as hooks that the
// game layer installs (InstallScriptHooks); until it does, a launched child does nothing and an
// ending object's event is ignored.
#pragma once
#include <cstdint>

struct TaskNode;
struct ObjRec;

using TaskProc = void (*)(TaskNode*);

struct ScriptHooksRec {
    TaskProc spawnInit;                                // callback of a child made by the Launch command
    void (*deathEvent)(int32_t event, int32_t value);  // the stage event of an ending object
};
extern ScriptHooksRec ScriptHooks;

// Callback of a child made by the Launch command.
TaskProc SpawnedObjectInit();
// Plays a sound slot as an effect: secondary segment, repeat count 1, path 0. False when the
// mixer runs and refused it (an empty slot, a file that did not load).
bool PlayEffectSlot(int32_t slot);
// The stage event of an ending object (scroll speed, stage flags, map jump).
void FireDeathEvent(int32_t event, int32_t value);
// The player ship's record, or null when there is none.
ObjRec* PlayerObject();
// Shows "なぜ?" when one object runs more than 300 commands in one step.
void ShowRunawayMessage();
