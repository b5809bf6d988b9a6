// The game object record: one fixed-size ObjRec per moving thing on the play field (ship, shots,
// enemies, bullets, effects), 6000 of them in one static array paired with the object list's
// nodes. Each record carries its own command list (256 links with a free ring) through which the
// script interpreter walks the commands of the routine being run.
#pragma once
#include <cstddef>
#include <cstdint>

#include "content/script_image.h"

struct ImageRec;

constexpr int kObjRecCount = 6000;
constexpr int kCmdLinkCount = 256;

struct CmdLink {
    int32_t position;  // head 0, tail 255, others one more than their predecessor at insertion
    const ScriptCommand* command;
    CmdLink* next;
    CmdLink* prev;
};

// Free-link ring; same scheme as the task list's ring. Entries are link numbers in `pool`, 0 for
// none (links 0 and 1 are the head and tail, never handed out): a byte each keeps the 6000 rings,
// which every stage set-up visits, within 1.6 MB.
struct CmdRing {
    CmdLink* pool;
    uint8_t entry[kCmdLinkCount];
    int32_t cmdTake;
    int32_t cmdGive;
};

// The links of one record's command list.
struct CmdList {
    CmdLink pool[kCmdLinkCount];
};

struct HitBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Verbatim copy of the last appearance command (opcode 4); same layout as the command record.
struct LookBlock {
    int32_t opcode;
    int32_t offsetX;
    int32_t offsetY;
    int8_t boxKind[5];  // 0 none, 1 body, 3 attack, 4 beam
    uint8_t unused0[3];
    HitBox box[5];
    int32_t damage[5];
    int32_t layer;
    int32_t sprite;
    int32_t rotationSpec;
    uint8_t drawMode;
    uint8_t unused1[3];
};
static_assert(sizeof(LookBlock) == 136);
static_assert(offsetof(LookBlock, offsetX) == 4);
static_assert(offsetof(LookBlock, offsetY) == 8);
static_assert(offsetof(LookBlock, boxKind) == 12);
static_assert(offsetof(LookBlock, box) == 20);
static_assert(offsetof(LookBlock, damage) == 100);
static_assert(offsetof(LookBlock, layer) == 120);
static_assert(offsetof(LookBlock, sprite) == 124);
static_assert(offsetof(LookBlock, rotationSpec) == 128);
static_assert(offsetof(LookBlock, drawMode) == 132);

// How an object's direction follows something each frame (ObjRec::aimMode). The steering modes turn
// at most aimLimit a frame.
enum AimMode : int8_t {
    kAimFree = -1,            // free turning by turnRate
    kAimTarget = 0,           // steer toward its target
    kAimPlayer = 1,           // steer toward the player's ship
    kAimTargetAlso = 2,       // as kAimTarget
    kAimAlongRotation = 3,    // its direction is its rotation turned a quarter
    kAimParentDirection = 4,  // take the parent's direction
    kAimParent = 5,           // steer toward the parent
    kAimParentRotation = 11,  // the parent's rotation turned a quarter
};

struct ObjRec {
    // Script and position
    ScriptImage* script;
    int32_t x;
    int32_t y;
    int32_t life;  // below 0: destroyed
    ImageRec* image;

    // Appearance
    LookBlock look;

    // Command list. Its 8 KiB of links and its ring live in CmdLists and CmdRings, beside the
    // records, so that the fields a frame reads stay within a few hundred bytes per record.
    CmdLink* cmdPool;  // 256 links: link 0 head, link 1 tail
    CmdLink* cmdCursor;
    CmdRing* cmdFree;
    int32_t routine;
    int32_t wait;

    // Links, state and flags
    ObjRec* target;
    uint8_t active;
    uint8_t phase;  // 0 new, 1 normal, 2 dying
    uint8_t bank;   // player: 0 level, 1 right, 2 left
    int16_t marginRight;
    int16_t marginLeft;
    int16_t marginTop;
    int16_t marginBottom;
    uint8_t disposable;
    uint8_t side;  // 0 player side, 1 or 2 enemy side
    uint8_t hitMode;
    uint8_t untargetable;
    uint8_t groundScroll;
    uint8_t shadow;
    int16_t shadowLayer;
    uint8_t screenFixed;  // nonzero: drawn where its x says on the screen, whatever the camera's pan
    uint8_t spare2;
    int8_t aimMode;  // an AimMode; scripts may leave any other value, which aims nowhere
    int8_t aimModeNext;

    // Motion
    int32_t vx;
    int32_t vy;
    int32_t speed;
    int32_t accel;
    int32_t direction;
    int32_t aimLimit;
    int32_t turnRate;
    int32_t scale;  // 1/1000; 0 = natural size
    int32_t scaleRate;
    uint8_t intangible;

    // Drawing
    int32_t drawLayer;
    uint8_t drawMode;
    int32_t rotation;
    int32_t spin;
    uint8_t rotationMode;  // 0 free, 1 direction, 2 target, 3 player

    // Damage and death
    int16_t deathRoutine;
    uint8_t flashOnHit;
    int16_t flash;  // -1 none, 255 requested, -2 drawn once
    int16_t reviveRoutine;
    int16_t loopCount;

    // Following, timers, orbit
    uint8_t followX;
    uint8_t followY;
    int32_t parentLastX;
    int32_t parentLastY;
    uint8_t timerMode;  // 0 nothing, 1 end, 2 stop turning, 3 aimMode = aimModeNext
    int32_t timer;
    uint8_t linked;
    uint8_t buttonControlled;
    uint8_t orbitMode;
    int32_t orbitRadius;
    int32_t orbitAngle;  // whole degrees
    int32_t childCount;
    uint8_t unlinkFlag;

    // Player routines and attacks
    int16_t moveRoutine[5];  // level, right, left, back from right, back from left
    int16_t attackRoutine[7];
    int16_t attackMode[7];
    int16_t attackInterval[7];
    int16_t attackCooldown[7];

    // Reactions when one of the object's own boxes scores a hit
    int16_t onHitEnabled[3];
    int16_t onHitRoutine[3];
    int16_t onHitStart[3];
    int16_t onHitMode[3];

    // Relations and events
    ObjRec* parent;
    ObjRec* attachedTo;
    uint8_t attachedBox;
    int32_t isBeam;
    uint8_t childDirFrom;  // 0 direction, 1 rotation
    uint8_t deathEvent;
    int32_t deathEventValue;
    int32_t scoreValue;
};

// Record i belongs to node i of the object list for the whole stage; its command list is the links
// CmdLists[i] with the ring CmdRings[i], attached by ClearObjRecs. A record that was never prepared
// (null pool or ring) has a list that stays empty.
extern ObjRec ObjRecs[kObjRecCount];
extern CmdList CmdLists[kObjRecCount];
extern CmdRing CmdRings[kObjRecCount];

// Ring entry i = link i of `links`.
void InitCmdRing(CmdLink* links, CmdRing* ring);
// Empties the list (head 0 .. tail 255) and restarts the ring at entry 2; returns the head.
CmdLink* ResetCmdList(CmdLink* head, CmdRing* ring);
// The record's ring, or for a record never prepared one that gives no links.
CmdRing* CmdRingOf(ObjRec* obj);
// Takes a link and inserts it after `after`; null when all 254 links are in use.
CmdLink* InsertCmd(CmdLink* after, const ScriptCommand* command, CmdRing* ring);
// Replaces the list with the commands of `routine`, cursor advanced n links from the head.
void LoadRoutine(ObjRec* obj, int32_t n);
// Inserts commands first..end-1 of routine r (s = 0 is taken as 1) after the cursor.
void InsertRoutine(ObjRec* obj, int32_t r, int32_t s);
// Zero-fills the record but keeps its command list, ring and links as they are (each link is
// written in full before it is read).
void ResetObjRec(ObjRec* obj);
// Stage set-up: zero every record, attach its command list and prepare the list's ring.
void ClearObjRecs();
