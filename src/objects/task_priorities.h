// Every priority of the three task lists, in one place. The object list runs once a frame from the
// lowest priority up, so these numbers are the frame order: read the keyboard or the replay, move the
// ship, move the objects, run the map, resolve collisions, draw. Objects and their children sit in
// the bands between; a child starts one above its parent, and an object that changes sides moves to
// the other side's band.
#pragma once
#include <cstdint>

// The object list, in frame order.
constexpr uint32_t kInputTaskPriority = 0x10000000;   // the input task: keys into KeyState first
constexpr uint32_t kPlayerTaskPriority = 0x20000000;  // the ship; the player's side runs from here
constexpr uint32_t kMapObjectPriority = 0x30000000;   // objects the map places; the enemy side from here
constexpr uint32_t kMapControlPriority = 0x40000000;  // the map controller, after every object moved
constexpr uint32_t kCollisionPriority = 0x50000000;   // the collision pass over the frame's hit list
constexpr uint32_t kDrawPassPriority = 0x80000000u;   // the draw pass, last

// An object that changes sides has its priority moved in place: an enemy-side one down a band to
// the player's side, a player-side one a small step up.
constexpr uint32_t kToPlayerSideStep = 0x10000000;
constexpr uint32_t kToEnemySideStep = 0x01000000;

// The hit list: every player-side entry at one priority, enemy-side ones at the base minus their y.
// The collision pass walks each side up to its end and then empties both bands.
constexpr uint32_t kPlayerHitPriority = 0x15000000;
constexpr uint32_t kPlayerHitEnd = 0x20000000;
constexpr uint32_t kEnemyHitBase = 0x25000000;
constexpr uint32_t kEnemyHitEnd = 0x30000000;
constexpr uint32_t kHitListFirst = 0x10000000;

// The draw list, in painter's order: sprites at their layer above this base, shadows one above.
constexpr uint32_t kSpriteDrawBase = 100000;
constexpr uint32_t kShadowDrawBase = 100001;
