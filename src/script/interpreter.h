// The per-frame step of every scripted object: run its commands until one yields, then apply the
// frame's motion (aiming, rotation, velocity, speed along the direction, scale, following,
// orbiting, ground scroll) and the reaction to the parent's end. EndScript removes a finished
// object or starts the player's next routine.
#pragma once
#include <cstdint>

struct TaskNode;
struct ObjRec;

// 0: alive, draw it and enter it for collisions; 1: ended or inactive this frame.
int RunScriptStep(TaskNode* node);
// 1: go on with the next command this frame; anything else stops the frame's command run.
int ExecuteCommand(TaskNode* node);
// 0: the object is finished and will be removed; 1: a new routine is loaded.
int EndScript(TaskNode* node);
// Callback of an ended object: removes its own node from the object list.
void RemoveObjectTask(TaskNode* node);

// True when the object lies beyond its screen margins.
bool OutsideMargins(const ObjRec* obj);

// Commands run in the current step of the current object (the 300-command guard).
constexpr int kCommandGuard = 300;
