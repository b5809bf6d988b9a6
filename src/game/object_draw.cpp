// Sprite and shadow draw tasks. Values that reach the blitter from script files (frame numbers,
// rotations, scales, the attached box) are kept in range here, so a hostile script can make a
// sprite look wrong but never make the draw read outside a table or an image.
#include "game/object_draw.h"

#include <cstddef>
#include <cstring>

#include "base/pixels.h"
#include "base/trig.h"
#include "gfx/display.h"
#include "gfx/draw.h"
#include "objects/draw_list.h"
#include "objects/object_record.h"
#include "objects/task_priorities.h"
#include "state/game_status.h"
#include "state/scene.h"

namespace {

const SpriteFrame* FrameOf(const ObjRec* o) {
    if (o->script == nullptr || o->look.sprite < 0 || o->look.sprite >= kFrameCount) return nullptr;
    return &o->script->frames[o->look.sprite];
}

// A descriptor cleared as DrawImage reads it: all but the text, which only DrawString reads and
// which would be most of the clearing for thousands of sprites a frame.
void ClearDesc(DrawDesc* ds) {
    unsigned char* at = reinterpret_cast<unsigned char*>(ds);
    std::memset(at, 0, offsetof(DrawDesc, text));
    std::memset(at + offsetof(DrawDesc, parts), 0, sizeof(DrawDesc) - offsetof(DrawDesc, parts));
}

void FillCommon(DrawDesc* ds, const ObjRec* o, const SpriteFrame* f) {
    ds->dst = &FrameImage;
    ds->src = o->image;
    ds->sx = f->srcX;
    ds->sy = f->srcY;
    ds->w = f->width;
    ds->h = f->height;
    ds->clip = FieldRect;
    ds->key = kTransparentIndex;
}

void DrawSprite(const ObjRec* o) {
    const SpriteFrame* f = FrameOf(o);
    if (f == nullptr || o->image == nullptr || o->image->pixels == nullptr) return;
    if (o->drawMode == 14 || o->scale < 0) return;
    DrawDesc ds;
    ClearDesc(&ds);
    FillCommon(&ds, o, f);
    ds.x = SpriteScreenX(o);
    ds.fill = o->flash;
    ds.blend = BlendOfDrawMode(o->drawMode);
    ds.scaleX = ds.scaleY = o->scale == 0 ? 1.0 : o->scale / 1000.0;
    if (o->rotation == 0) {
        int32_t top = o->y / 100 + o->look.offsetY;
        if (o->isBeam == 1) {
            // The beam is shown from its end point down to its own bottom.
            int32_t end = -160;
            const ObjRec* a = o->attachedTo;
            if (a != nullptr) end = a->y / 100 + a->look.box[o->attachedBox < 5 ? o->attachedBox : 0].bottom;
            int32_t d = end - top;
            ds.sy += d;
            ds.h -= d;
            top = end;
        }
        ds.y = top + 120;
        ds.mode = DRAW_SCALE_BLEND;
    } else {
        if (o->isBeam == 1) return;
        ds.y = SpriteScreenY(o);
        ds.angle = TableDegrees(o->rotation);
        ds.mode = DRAW_ROTATE;
    }
    DrawImage(&ds);
}

}  // namespace

int32_t BlendOfDrawMode(int32_t drawMode) {
    if (drawMode == 0) return 10;
    if (drawMode <= 9) return drawMode;
    return drawMode + 1;
}

namespace {
// The camera's pan in whole pixels as it moves an object's picture: none for one fixed to the screen.
int32_t PanOf(const ObjRec* o) {
    return o->screenFixed ? 0 : GameStatus.StageProgress.cameraX / 100;
}
}  // namespace

int32_t SpriteScreenX(const ObjRec* o) {
    return o->x / 100 + o->look.offsetX + 160 - PanOf(o);
}
int32_t SpriteScreenY(const ObjRec* o) {
    return o->y / 100 + o->look.offsetY + 120;
}
int32_t ShadowScreenX(const ObjRec* o) {
    return o->x / 200 + o->look.offsetX + 160 - PanOf(o);
}
int32_t ShadowScreenY(const ObjRec* o) {
    return o->y / 200 + o->look.offsetY + 120;
}

void DrawPassProc(TaskNode* /*node*/) {
    RunDrawList(&DrawRequests);
}

void SpriteDrawProc(void* data) {
    ObjRec* o = static_cast<ObjRec*>(data);
    DrawSprite(o);
    if (o->flash > 0)
        o->flash = -2;
    else if (o->flash == -2)
        o->flash = -1;
}

void ShadowDrawProc(void* data) {
    const ObjRec* o = static_cast<const ObjRec*>(data);
    const SpriteFrame* f = FrameOf(o);
    int32_t scale = GameStatus.StageProgress.shadowScale;
    // A map can set any shadow scale; the blitter needs a positive one.
    if (f != nullptr && o->image != nullptr && o->image->pixels != nullptr && scale > 0) {
        DrawDesc ds;
        ClearDesc(&ds);
        FillCommon(&ds, o, f);
        ds.x = ShadowScreenX(o);
        ds.y = ShadowScreenY(o);
        ds.angle = TableDegrees(o->rotation);
        ds.scaleX = ds.scaleY = scale / 10000.0;
        ds.fill = 0;
        ds.blend = 5;
        ds.mode = DRAW_ROTATE;
        DrawImage(&ds);
    }
}

void RequestObjectDraws(ObjRec* o) {
    if (o->drawMode == 14) return;
    AddDrawRequest(&DrawRequests, SpriteDrawProc, static_cast<uint32_t>(o->drawLayer) + kSpriteDrawBase, o);
    if (o->shadow == 1)
        AddDrawRequest(&DrawRequests, ShadowDrawProc, static_cast<uint32_t>(o->shadowLayer) + kShadowDrawBase,
                       o);
}
