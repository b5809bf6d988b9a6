#include "game/hitboxes.h"

#include <algorithm>
#include <cstdint>

#include "gfx/display.h"
#include "gfx/image.h"
#include "objects/object_record.h"
#include "objects/task_list.h"
#include "state/game_status.h"
#include "state/scene.h"

namespace {

struct Colours {
    uint8_t ship, shot, enemy;
};

// The palette's nearest entries to green, yellow and red (one colour before any palette is made).
Colours PickColours() {
    if (GdiPaletteHandle == nullptr) return {255, 255, 255};
    auto near = [](uint32_t rgb) { return static_cast<uint8_t>(NearestPaletteIndex(GdiPaletteHandle, rgb)); };
    return {near(0x00FF00), near(0x00FFFF), near(0x0000FF)};
}

void Outline(int64_t l, int64_t t, int64_t r, int64_t b, uint8_t colour) {
    ImageRec& f = FrameImage;
    if (f.pixels == nullptr) return;
    const RectRec clip = FieldRect;
    const int64_t cl = std::max<int64_t>(clip.left, 0), ct = std::max<int64_t>(clip.top, 0);
    const int64_t cr = std::min<int64_t>(clip.right, f.pitch), cb = std::min<int64_t>(clip.bottom, f.height);
    auto put = [&](int64_t x, int64_t y) {
        if (x >= cl && x < cr && y >= ct && y < cb) f.pixels[y * f.pitch + x] = colour;
    };
    if (r <= l || b <= t) return;
    // Boxes far outside the field would only cost time: walk the visible part of each edge.
    for (int64_t x = std::max(l, cl); x < std::min(r, cr); ++x) {
        put(x, t);
        put(x, b - 1);
    }
    for (int64_t y = std::max(t, ct); y < std::min(b, cb); ++y) {
        put(l, y);
        put(r - 1, y);
    }
}

}  // namespace

void DrawHitBoxes() {
    if (ObjectTasks.pool == nullptr) return;
    const Colours c = PickColours();
    const ObjRec* ship = GameStatus.StageProgress.player;
    const int64_t cameraX = GameStatus.StageProgress.cameraX / 100;
    const TaskNode* tail = TaskTail(&ObjectTasks);
    uint32_t seen = 0;
    for (const TaskNode* n = TaskHead(&ObjectTasks)->next; n && n != tail && seen < kTaskPoolSize;
         n = n->next, ++seen) {
        const ObjRec* o = n->obj;
        if (o == nullptr || !o->active || o->intangible == 1) continue;
        const uint8_t colour = o == ship ? c.ship : o->side == 0 ? c.shot : c.enemy;
        for (int i = 0; i < 5; ++i) {
            if (o->look.boxKind[i] == 0) continue;
            const HitBox& hb = o->look.box[i];
            // As the hit tests place them, then moved to the screen like the sprites.
            const int64_t l = o->x / 100 + int64_t{hb.left} + 160 - cameraX;
            const int64_t t = o->y / 100 + int64_t{hb.top} + 120;
            Outline(l, t, l + (int64_t{hb.right} - hb.left), t + (int64_t{hb.bottom} - hb.top), colour);
        }
    }
}
