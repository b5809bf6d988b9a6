// Collisions, targeting and damage: objects enter the hit list during their own step; once per frame
// the collision pass tests every player-side entry against every enemy-side entry box by box,
// applies damage, score, flashes, death routines and hit reactions, attaches beams, picks each
// player-side object's nearest target and empties the hit list.
#pragma once
#include <cstdint>

struct TaskNode;
struct ObjRec;

// Told of every box pair that acts (player-side box i on enemy-side box j), before its effects;
// null in the game. Lets tests compare passes hit by hit.
extern void (*HitPairObserver)(const ObjRec* p, const ObjRec* e, int i, int j);

// Adds a hit-list entry (objects/hit_list.h) for `obj` with `priority` on its side (the player side
// when `playerSide`), taking what the pass reads of it now. A full list drops the entry for this
// frame. The game frame starts the list's frame (StartHitFrame) before the object list runs.
void AddHitEntry(ObjRec* obj, uint32_t priority, bool playerSide);
// The entry an object step makes: kPlayerHitPriority for side 0, kEnemyHitBase minus y for the enemy
// side.
void AddObjectHitEntry(ObjRec* obj);

// Set at start-up by --invincible: nothing hurts the ship (the stage progress record's player). Only a
// trial game (TrialGame) honours it, so no game that is recorded or played back ever does.
extern bool ShipInvincible;

// The collision pass (object list, kCollisionPriority; node and data unused).
void CollisionPassProc(TaskNode* node);

// Tests and resolves one pair: P on the player side, E on the enemy side.
void HitTest(ObjRec* p, ObjRec* e);

// Runs the hit reactions of an object whose attack or beam box scored.
void RunHitReactions(ObjRec* x);
