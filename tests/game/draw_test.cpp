// Object drawing: the screen mappings of sprite and shadow, the painter's order of equal layers,
// drawMode 14, the flash sequence, the beam cut and rotated beams.
#include "spawn_fixture.h"

using namespace objtest;

namespace {

class DrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetWorld();
        sheet_ = MakeSheet(64, 64, 7);
        // Frame 1: an 8 x 8 square of colour 7; frame 2: a 4 x 40 bar whose rows are their index.
        StageScript.frames[1] = {0, 0, 8, 8, {}};
        StageScript.frames[2] = {8, 0, 4, 40, {}};
        for (int r = 0; r < 40; ++r)
            for (int c = 8; c < 12; ++c) sheet_.pixels[r * 64 + c] = static_cast<uint8_t>(100 + r);
    }
    void TearDown() override { FreeImage(&sheet_); }
    ObjRec* Sprite(int32_t x, int32_t y, int32_t frame = 1) {
        ObjRec* o = NewObject();
        o->script = &StageScript;
        o->image = &sheet_;
        o->x = x;
        o->y = y;
        o->look.sprite = frame;
        return o;
    }
    void DrawPass() { DrawPassProc(nullptr); }
    FrameFixture frame_;
    ImageRec sheet_{};
};

TEST_F(DrawTest, ScreenMappingOfSpriteAndShadow) {
    GameStatus.StageProgress.cameraX = 4000;
    ObjRec* o = Sprite(16000, 0);
    EXPECT_EQ(SpriteScreenX(o), 280);
    EXPECT_EQ(ShadowScreenX(o), 200);
    o->x = -1999;  // truncation toward zero: -19 px for the sprite, -9 for the shadow
    o->y = 1999;
    o->look.offsetX = 2;
    o->look.offsetY = -3;
    EXPECT_EQ(SpriteScreenX(o), -19 + 2 + 160 - 40);
    EXPECT_EQ(SpriteScreenY(o), 19 - 3 + 120);
    EXPECT_EQ(ShadowScreenX(o), -9 + 2 + 160 - 40);
    EXPECT_EQ(ShadowScreenY(o), 9 - 3 + 120);
    // Fixed to the screen: placed as with the camera in the middle, whichever way it pans.
    o->screenFixed = 1;
    for (const int32_t camera : {4000, -4000, 0}) {
        GameStatus.StageProgress.cameraX = camera;
        EXPECT_EQ(SpriteScreenX(o), -19 + 2 + 160) << camera;
        EXPECT_EQ(ShadowScreenX(o), -9 + 2 + 160) << camera;
        EXPECT_EQ(SpriteScreenY(o), 19 - 3 + 120) << camera;
    }
}

TEST_F(DrawTest, BlendMappingOfDrawModes) {
    const int32_t expect[14] = {10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14};
    for (int m = 0; m < 14; ++m) EXPECT_EQ(BlendOfDrawMode(m), expect[m]) << m;
}

TEST_F(DrawTest, EqualLayersDrawInRequestOrderAndShadowsBelowNextLayer) {
    ObjRec* a = Sprite(0, 0);
    a->drawMode = 0;
    ObjRec* b = Sprite(200, 0);  // overlaps a by 6 px
    b->drawMode = 0;
    b->look.sprite = 2;  // colours 100.. on top
    RequestObjectDraws(a);
    RequestObjectDraws(b);
    DrawPass();
    EXPECT_EQ(frame_.At(162, 120), 100) << "b, requested second, is drawn over a";
    EXPECT_EQ(frame_.At(160, 120), 7);
    EXPECT_EQ(DrawRequests.count, 0u) << "the pass emptied the list";

    // Shadow: a 50% silhouette of colour 0 (blend table 5 gives 50 + 0) at half the distance, shrunk
    // by the stage's shadow scale (0.2) toward its top-left corner.
    ObjRec* s = Sprite(4000, 4000);
    s->shadow = 1;
    s->drawMode = 14;
    RequestObjectDraws(s);
    EXPECT_EQ(DrawRequests.count, 0u) << "drawMode 14 requests nothing";
    s->drawMode = 0;
    RequestObjectDraws(s);
    DrawPass();
    EXPECT_EQ(frame_.At(204, 164), 7) << "the sprite at 40 + 160, 40 + 120";
    EXPECT_EQ(frame_.At(180, 140), 50);
    EXPECT_EQ(frame_.At(181, 141), 50);
    EXPECT_EQ(frame_.At(182, 142), 0);
}

TEST_F(DrawTest, ScaleZeroAndThousandDrawTheSame) {
    ObjRec* o = Sprite(0, 0);
    o->drawMode = 0;
    std::vector<uint8_t> pictures[2];
    int32_t scales[2] = {0, 1000};
    for (int i = 0; i < 2; ++i) {
        std::memset(FrameImage.pixels, 0, 320 * 240);
        o->scale = scales[i];
        RequestObjectDraws(o);
        DrawPass();
        pictures[i].assign(FrameImage.pixels, FrameImage.pixels + 320 * 240);
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(frame_.At(167, 127), 7);
    EXPECT_EQ(frame_.At(168, 127), 0);
}

TEST_F(DrawTest, FlashSequence255Then254ThenNormal) {
    ObjRec* o = Sprite(0, 0);
    o->drawMode = 0;
    o->flash = 255;
    const int expect[3] = {255, 254, 7};
    const int flashAfter[3] = {-2, -1, -1};
    for (int f = 0; f < 3; ++f) {
        RequestObjectDraws(o);
        DrawPass();
        EXPECT_EQ(frame_.At(164, 124), expect[f]) << "frame " << f;
        EXPECT_EQ(o->flash, flashAfter[f]);
    }
    // A task that draws nothing still moves the sequence on.
    o->flash = 255;
    o->drawMode = 14;
    AddDrawRequest(&DrawRequests, SpriteDrawProc, 100000, o);
    DrawPass();
    EXPECT_EQ(o->flash, -2);
    EXPECT_EQ(DrawRequests.count, 0u);
}

TEST_F(DrawTest, BeamIsCutAtItsEnd) {
    // Beam image rows 100..139 on screen; top at y/100 = 0 (screen 120).
    ObjRec* beam = Sprite(0, 0, 2);
    beam->drawMode = 0;
    beam->isBeam = 1;
    ObjRec* hit = Sprite(0, 1000);
    hit->look.box[3].bottom = 5;  // end at 10 + 5 = 15 px: 15 rows cut off the top
    beam->attachedTo = hit;
    beam->attachedBox = 3;
    RequestObjectDraws(beam);
    DrawPass();
    EXPECT_EQ(frame_.At(161, 134), 0);
    EXPECT_EQ(frame_.At(161, 135), 115);
    EXPECT_EQ(frame_.At(161, 159), 139);

    // Attached to nothing: cut at -160 (screen -40); the source moves up with it, so the bar keeps
    // its place and the rows above it come from above the bar on the sheet.
    std::memset(FrameImage.pixels, 0, 320 * 240);
    beam->attachedTo = nullptr;
    RequestObjectDraws(beam);
    DrawPass();
    EXPECT_EQ(frame_.At(161, 120), 100);
    EXPECT_EQ(frame_.At(161, 159), 139);

    // A rotated beam draws nothing but still removes its task.
    std::memset(FrameImage.pixels, 0, 320 * 240);
    beam->rotation = 4500;
    RequestObjectDraws(beam);
    DrawPass();
    for (int y = 0; y < 240; ++y) ASSERT_EQ(frame_.At(161, y), 0) << y;
    EXPECT_EQ(DrawRequests.count, 0u);
}

}  // namespace
