// Spawned objects: the per-frame step that every object but the ship runs (script step, hit entry,
// draw requests), the initialiser of objects placed by the stage map, and the initialiser of
// children started by a script's spawn command, which decodes the command's position, direction,
// speed and timer codes from the parent.
#pragma once
#include <cstdint>

struct TaskNode;
struct ObjRec;
struct ScriptCommand;

// Object step: nothing while paused; one script step; unless it ended, a hit entry (unless
// intangible) and the sprite and shadow draw requests.
void ObjectStepProc(TaskNode* node);

// Map-placed initialiser: data = the placing map event (MapEvent). Sets the object up from the event
// on the stage script and sheet, then becomes the object step and runs it at once.
void MapObjectInitProc(TaskNode* node);

// What every child made by a parent (a spawn command, a shot of the ship) starts with, on a reset
// record: linked to and counted by the parent, on its script, sheet, target and place, active and
// disposable, free turning, no flash; the two makers differ in the rest (the draw layer included).
void AdoptChild(ObjRec* child, ObjRec* parent);

// Script-spawned initialiser: the owner is the parent's task, the parent's cursor is on the spawn
// command, data points at the child's spawn index (int32). Becomes the object step and runs it.
void ScriptSpawnInit(TaskNode* node);

// Gives the scripts their hooks into this layer: ScriptSpawnInit for launched children and the stage
// map's ObjectDeathEvent for ending objects. Called by every stage set-up (and by tests and fuzz
// targets that run scripts on their own worlds).
void InstallScriptHooks();

// The code decoding of the spawn command on an already reset child, exposed for tests: everything
// the script-spawned initialiser does between its record set-up and the routine load.
void ApplySpawnCodes(ObjRec* child, const ObjRec* parent, const ScriptCommand* cmd, int32_t n);

// The stage sprite sheet that map-placed objects draw from (loaded by the stage set-up).
struct ImageRec;
extern ImageRec StageSheet;
