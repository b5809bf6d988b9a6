// The map controller and everything else that changes the stage progress record
// while a stage runs. All arithmetic on positions and speeds from the map wraps
// as 32-bit values instead of overflowing, so a hostile map can move the scroll
// anywhere but never out of defined behaviour.
#include "game/stage_map.h"

#include <algorithm>
#include <cstdio>

#include "base/wrapping.h"
#include "devices/sound/sound.h"
#include "game/spawn.h"
#include "gfx/display.h"
#include "gfx/draw.h"
#include "objects/draw_list.h"
#include "objects/object_record.h"
#include "objects/task_list.h"
#include "objects/task_priorities.h"
#include "platform/files.h"
#include "script/commands.h"
#include "state/game_status.h"
#include "state/scene.h"
#include "state/settings.h"

// mapIndex is the next event of StageMap to handle, and the events before it count as done. The
// loops below stop at the first event that lies ahead, so events have to be stored in rising
// position order.
MapImage StageMap;
ImageRec BackgroundImage;
int32_t mapIndex = 0;
// Rows the background has moved down, from 0 up to 2400, where BackgroundDrawProc starts it again.
int16_t bgOffset = 0;

namespace {

constexpr int kSoundSlotLimit = 100;
constexpr int kStageSoundBase = 29;

// The count comes with the map data, so it is clamped to the event array. A negative count acts as
// an empty map, and every walk over the events uses this bound.
int32_t EventCount() {
    return std::clamp(StageMap.eventCount, 0, kMapEventMax);
}

// Condition mode 1 passes over the event when the flag is 0, mode 2 when it
// is 1.
bool PassedOver(const MapEvent* e, int modeOffset) {
    // The byte after the mode holds the flag number. Any mode other than 1 or 2 lets the event act
    // whatever the flag says.
    uint8_t mode = EvU8(e, modeOffset);
    uint8_t flag = EvU8(e, modeOffset + 1);
    uint8_t value = GameStatus.StageProgress.flags[flag];
    return (mode == 1 && value == 0) || (mode == 2 && value == 1);
}

// Gauge test of a flag event: with test byte 1 it passes at g >= 1, otherwise
// at g <= the byte.
bool GaugePasses(const MapEvent* e) {
    uint8_t source = EvU8(e, kEvFlagGaugeSource);
    if (source == 0) return true;
    // Source 1 counts the ends so far, any other nonzero source those still to come. With endTotal
    // 10 and endCount 7, source 2 gives 3, which passes a test byte of 3 but not 2. Test byte 0
    // then passes once endCount reaches endTotal.
    int32_t g = source == 1 ? GameStatus.endCount : GameStatus.endTotal - GameStatus.endCount;
    uint8_t test = EvU8(e, kEvFlagGaugeTest);
    return test == 1 ? g >= 1 : g <= test;
}

void PlayStageSound(const MapEvent* e) {
    uint8_t mode = EvU8(e, kEvSoundMode);
    int32_t n = EvI16(e, kEvSoundNumber);
    // Sound numbers are relative to the stage's first slot: 1 is slot 30 and 70 is slot 99, the
    // last one accepted.
    int32_t slot = n + kStageSoundBase;
    if (mode == 2 && n == 0) {
        StopSoundSlot(GameStatus.musicSlot);
        return;
    }
    if (n == 0 || slot < 0 || slot >= kSoundSlotLimit) return;
    if (mode == 1) {
        PlaySoundSlot(slot, 1, 1, 0);
    } else if (mode == 2) {
        // Remembered so that a later mode 2 event with number 0 can stop this music. The range
        // check above keeps the slot within a byte.
        GameStatus.musicSlot = static_cast<uint8_t>(slot);
        PlaySoundSlot(slot, 0, 0, 1);
        SetSoundVolume(1, GameStatus.musicVolume);
    }
}

// Sets mapIndex itself on every path, so the caller must not advance it again. All jump events
// share the one loopLeft counter. With a repeat of 3 a backward jump is taken when the counter
// becomes 3, 2 and 1; on the fourth arrival it reaches 0 and the map runs on. A repeat of 0 jumps
// back on every arrival.
void JumpEvent(const MapEvent* e) {
    StageProgressRec& sp = GameStatus.StageProgress;
    int32_t target = EvI32(e, kEvJumpTarget);
    int32_t targetPos = WrapMul(target, 100);
    if (sp.loopLeft > 0) {
        sp.loopLeft -= 1;
        if (sp.loopLeft == 0) {
            ++mapIndex;
            return;
        }
    } else {
        sp.loopLeft = EvI16(e, kEvJumpRepeat);
        // Compared at full width: a stage code (900000000 + N) is always ahead of
        // the scroll, even though its position in 1/100 pixel has no 32-bit form.
        if (static_cast<int64_t>(sp.scrollPos) < static_cast<int64_t>(target) * 100) sp.loopLeft = 0;
    }
    if (target >= kMapCodeBase) {
        int32_t code = target % kMapCodeBase;
        if (code == kNextStageEndGame) stageLoad = kStageLeave;
        sp.nextStage = static_cast<int16_t>(code);
        ++mapIndex;
        return;
    }
    // Rescanning from the first event lets a backward jump replay what it returns to, including
    // events exactly at the target.
    sp.scrollPos = targetPos;
    mapIndex = 0;
    SkipMapEventsBelow(target);
}

}  // namespace

// Returns 1 only when the map parsed and its bitmap loaded. A failed body read counts as zero
// bytes and is left to the parser to judge.
int LoadMap(WindowHandle window, const char* path, MapImage* map, ImageRec* background) {
    // Static so that no stage set-up allocates; the image is parsed from here so
    // that a refused file leaves the previous map alone.
    static uint8_t fileBytes[kMapFileSize];
    FileHandle file = OpenFileShared(path);
    if (file == nullptr) return 0;
    int32_t got = ReadFileData(file, fileBytes, 4);
    if (got != 4) {
        CloseFile(file);
        return 0;
    }
    int32_t body = ReadFileData(file, fileBytes + 4, kMapImageSize);
    CloseFile(file);
    if (!ParseMapFile(fileBytes, 4 + static_cast<size_t>(std::max(body, 0)), map)) return 0;
    // The name comes from the map file, so it is checked before it becomes part of a path to open.
    if (!IsSafeRelativeName(map->bitmapName)) return 0;
    char bitmapPath[kMapNameSize + 8];
    std::snprintf(bitmapPath, sizeof bitmapPath, "Data/%s", map->bitmapName);
    return LoadBMP(window, bitmapPath, background) ? 1 : 0;
}

void SkipMapEventsBelow(int32_t position) {
    int32_t count = EventCount();
    if (mapIndex < 0) mapIndex = 0;
    while (mapIndex < count && EvPosition(&StageMap.events[mapIndex]) < position) ++mapIndex;
}

// Enters the map part-way. Earlier events that leave lasting state (speed, background, flags,
// music) are carried out in order, so that conditions see the flags set before them, while
// placements, jumps and one-off sounds are passed over. HandleMapEvent advances mapIndex for the
// kept ones.
void StartMapAt(int32_t position) {
    StageProgressRec& sp = GameStatus.StageProgress;
    const int32_t count = EventCount();
    if (mapIndex < 0) mapIndex = 0;
    while (mapIndex < count && EvPosition(&StageMap.events[mapIndex]) < position) {
        const MapEvent* e = &StageMap.events[mapIndex];
        const int32_t type = EvType(e);
        const bool kept = type == kMapSpeed || type == kMapBackground || type == kMapFlag ||
                          (type == kMapSound && EvU8(e, kEvSoundMode) == 2);
        if (kept)
            HandleMapEvent(e);
        else
            ++mapIndex;
    }
    // Any delay from the skipped stretch counts as run out, so the scroll starts at its final
    // speed.
    sp.scrollSpeed = sp.targetSpeed;
    sp.speedDelay = 0;
    sp.scrollPos = WrapMul(std::clamp(position, 0, kScrollWrap / 100), 100);
}

void HandleMapEvent(const MapEvent* e) {
    StageProgressRec& sp = GameStatus.StageProgress;
    switch (EvType(e)) {
        case kMapSpeed: {
            if (PassedOver(e, kEvSpeedCondMode)) break;
            int32_t v = EvI32(e, kEvSpeedValue);
            int32_t d = EvI32(e, kEvSpeedDelay);
            if (d > 0)
                sp.targetSpeed = v;
            else
                sp.scrollSpeed = v;
            if (v >= kMapCodeBase)
                sp.bgStep = v % kMapCodeBase;
            else
                sp.targetSpeed = v;
            sp.speedDelay = d;
            break;
        }
        case kMapJump:
            if (PassedOver(e, kEvJumpCondMode)) break;
            JumpEvent(e);
            // JumpEvent has already chosen the next event; falling through to the increment would
            // skip one.
            return;
        case kMapPlace: {
            if (PassedOver(e, kEvPlaceCondMode)) break;
            // The task's data points into StageMap itself, not at a copy. If no task is available
            // the event is still used up and its object never appears.
            TaskNode* node = AddTask(MapObjectInitProc, kMapObjectPriority, TaskHead(&ObjectTasks),
                                     &ObjectTasks, nullptr, const_cast<MapEvent*>(e), "描画します");
            if (node == nullptr) break;
            node->callback(node);
            break;
        }
        case kMapBackground:
            sp.hideBackground = EvU8(e, kEvBgHide);
            sp.shadowScale = EvI32(e, kEvBgShadowScale);
            break;
        case kMapFlag:
            if (PassedOver(e, kEvFlagCondMode)) break;
            if (GaugePasses(e)) sp.flags[EvU8(e, kEvFlagNumber)] = EvU8(e, kEvFlagClear) == 0 ? 1 : 0;
            break;
        case kMapSound:
            PlayStageSound(e);
            break;
        default:
            break;
    }
    ++mapIndex;
}

void MapControlProc(TaskNode* /*node*/) {
    if (GameStatus.paused == 1) return;
    StageProgressRec& sp = GameStatus.StageProgress;
    // A delayed speed waits in targetSpeed while the old one carries on. After a delay of 2, two
    // frames count down and the third takes the new speed.
    if (sp.speedDelay == 0)
        sp.scrollSpeed = sp.targetSpeed;
    else
        sp.speedDelay = WrapAdd(sp.speedDelay, -1);  // a map may hold any delay, negative ones too
    sp.scrollPos = WrapAdd(sp.scrollPos, sp.scrollSpeed);
    if (sp.scrollPos > kScrollWrap || sp.scrollPos < 0) sp.scrollPos = 0;
    int32_t t = sp.scrollPos / 100;
    // The cap ends the frame even if jumps keep leading back to events already due; the rest wait
    // for the next frame.
    for (int32_t handled = 0; handled < kMapEventsPerFrame; ++handled) {
        if (mapIndex < 0 || mapIndex >= EventCount()) break;
        const MapEvent* e = &StageMap.events[mapIndex];
        if (EvPosition(e) > t) break;
        HandleMapEvent(e);
        // A jump may have moved the scroll; later events compare against the new
        // position.
        t = sp.scrollPos / 100;
    }
    // The camera follows the ship but pans at most 40 pixels either way.
    if (sp.player) sp.cameraX = std::clamp(sp.player->x, -4000, 4000);
    if (sp.hideBackground == 0)
        AddDrawRequest(&DrawRequests, BackgroundDrawProc, 0, &GameStatus.StageProgress);
}

void BackgroundDrawProc(void*) {
    const StageProgressRec& sp = GameStatus.StageProgress;
    if (bgOffset >= 2400) bgOffset = 0;
    if (BackgroundImage.pixels != nullptr) {
        int32_t h = ImageHeight(BackgroundImage);
        DrawDesc ds{};
        ds.dst = &FrameImage;
        ds.src = &BackgroundImage;
        ds.x = FieldRect.left;
        ds.y = bgOffset;
        ds.w = 320;
        // Two copies make the picture wrap. With a 2400-row image and bgOffset 100, row 0 lands at
        // y 100 and the second copy puts rows 2300 to 2399 above it. At 2400 that copy would start
        // from row 0, the same picture as offset 0.
        ds.h = h - 240 - bgOffset;
        ds.sx = FieldRect.left + sp.cameraX / 100;
        ds.sy = 0;
        ds.clip = FieldRect;
        ds.key = -1;
        ds.fill = -1;
        ds.mode = DRAW_COPY;
        DrawImage(&ds);
        ds.y = 0;
        ds.h = bgOffset;
        ds.sy = h - bgOffset;
        DrawImage(&ds);
    }
    // Moved on here rather than in the map step, so the background stands still while it is hidden
    // or the game is paused.
    bgOffset = static_cast<int16_t>(bgOffset + sp.bgStep);
}

void ObjectDeathEvent(int32_t deathEvent, int32_t value) {
    StageProgressRec& sp = GameStatus.StageProgress;
    switch (deathEvent) {
        case 1:
            // Both speeds are set so the change holds at once, even while a delay is still
            // counting.
            sp.targetSpeed = value;
            sp.scrollSpeed = value;
            break;
        case 2:
        case 3:
            // The value comes from a map or script file: only real flags may be
            // touched.
            if (value >= 0 && value < kStageFlagCount) sp.flags[value] = deathEvent == 2 ? 1 : 0;
            break;
        case 4:
            // Unlike a jump event's target, this value is already in 1/100 pixel: 50000 means map
            // position 500.
            sp.scrollPos = value;
            mapIndex = 0;
            if (value >= kMapCodeBase) {
                sp.nextStage = static_cast<int16_t>(value % kMapCodeBase);
                mapIndex = 1;
            }
            SkipMapEventsBelow(value / 100);
            break;
        default:
            break;
    }
}
