// Object drawing: objects do not draw while they move; each visible object adds a sprite request and,
// with a shadow, a shadow request to the draw list, and the draw pass runs that list after all objects
// have moved and collided. The draw list's priority order is the painter's order.
#pragma once
#include <cstdint>

struct TaskNode;
struct ObjRec;

// The draw pass (object list, kDrawPassPriority): runs the draw list and empties it.
void DrawPassProc(TaskNode* node);
// Sprite request of the draw list (data = the object record): draws and moves the flash sequence
// on (255 -> -2 -> -1).
void SpriteDrawProc(void* data);
// Shadow request (data = the object record): a 50% silhouette in colour 0 at half the distance from
// the screen centre, scaled by shadowScale.
void ShadowDrawProc(void* data);

// The requests of an object step: unless drawMode is 14, the sprite request at drawLayer + 100000
// and, with shadow 1, the shadow request at shadowLayer + 100001. A full draw list drops them this frame.
void RequestObjectDraws(ObjRec* obj);

// Blend table index of a drawMode: 0 -> 10 (opaque), 1..9 as they are, 10..13 -> 11..14.
int32_t BlendOfDrawMode(int32_t drawMode);
// Screen position of the sprite's top-left corner and of its shadow's.
int32_t SpriteScreenX(const ObjRec* obj);
int32_t SpriteScreenY(const ObjRec* obj);
int32_t ShadowScreenX(const ObjRec* obj);
int32_t ShadowScreenY(const ObjRec* obj);
