// The stage map at run time: the loaded map image and background bitmap, the map controller task
// that scrolls the stage and fires its timed events (speeds, jumps and loops, placements, background
// settings, stage flags, sounds), the horizontal camera, the two-strip wrapping background, and the
// stage events that ending objects fire.
#pragma once
#include <cstdint>

#include "content/map_format.h"
#include "gfx/image.h"
#include "platform/window.h"

struct TaskNode;

// The running stage's map, replaced by every stage set-up.
extern MapImage StageMap;
// The background bitmap named by the map.
extern ImageRec BackgroundImage;
// Index of the next event to consider.
extern int32_t mapIndex;
// Background strip offset in pixels; the game frame clears it at every stage set-up.
extern int16_t bgOffset;

constexpr int32_t kScrollWrap = 2400000;
// Events handled in one controller run at most, about five times the longest map, so an honest
// frame never meets it; a loop that jumps onto itself with no repeat count would otherwise never
// let the frame end. The rest wait for the next frame.
constexpr int32_t kMapEventsPerFrame = 10000;

// Reads the map file (magic, then the 57,860-byte image) into `map` and loads "Data/" + its bitmap
// name into `background`. 1 on success; 0 for a missing file, a wrong magic, a bitmap name that is
// not a plain relative path, or a bitmap that does not load (its loader shows its own message).
// Called by the stage set-ups.
int LoadMap(WindowHandle window, const char* path, MapImage* map, ImageRec* background);

// The map controller (object list, kMapControlPriority, data = the StageProgress record).
void MapControlProc(TaskNode* node);
// The background strips (draw list, priority 0, data = the StageProgress record).
void BackgroundDrawProc(void* data);

// Handles one event record as the controller does (condition first); moves mapIndex on, or sets it
// for jumps.
void HandleMapEvent(const MapEvent* event);
// Moves mapIndex on past every event whose position is below `position`, stopping at eventCount.
// The stage set-ups call it with scrollPos / 100 after resetting the progress record.
void SkipMapEventsBelow(int32_t position);

// Starts the map at `position` (map pixels) as if it had scrolled there: the speed, background, flag
// and music events below it take effect in map order, each under its own condition, and a speed
// change's delay has run out; no object is placed, no effect sound played and no jump taken, since
// the trial skips what they would have led to. Called by a trial's stage set-up after
// SkipMapEventsBelow(0).
void StartMapAt(int32_t position);

// What an ending disposable object's deathEvent does with its deathEventValue: 1 scroll speed and
// its target, 2 set and 3 clear a stage flag, 4 jump the map position; anything else nothing.
// Called by the end of an object's script.
void ObjectDeathEvent(int32_t deathEvent, int32_t value);
