// The player ship and the input task. The input task runs first in every frame and turns keyboard,
// joystick or replay data into KeyState; the ship is an ordinary scripted object whose step adds
// eight-way movement, banking routines and up to seven attacks chosen by three buttons; everything
// the ship fires is a child object started by an attack.
#pragma once
#include <cstdint>

struct TaskNode;
struct ImageRec;

constexpr int32_t kShipSpeed = 300;
// An attack interval of 30000 means one shot per press.
constexpr int16_t kOneShotInterval = 30000;

// The player's sprite sheet (loaded at game start from PlayerScript's sheet name).
extern ImageRec PlayerSheet;

// Input task ("Key_Input"): replay playback into KeyState with the watcher's keyboard in
// ViewerKeyState, or keyboard plus joystick folded with gameKeys and handed to the recorder.
void InputTaskProc(TaskNode* node);

// Player task ("JiKIInitProc"): the initialiser sets the ship up, becomes the player step and runs it.
void PlayerInitProc(TaskNode* node);
void PlayerStepProc(TaskNode* node);

// Fired-object initialiser: owner = the ship's task, data points at the attack number (int32).
void FiredObjectInitProc(TaskNode* node);

// The attack number selected by buttons A, B and C of a key state, or -1 for none.
int32_t AttackNumber(const uint8_t* keys);
