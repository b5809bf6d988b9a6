// Object drawing at full load: 2000 sprites of 16 x 16 with mixed draw modes, some rotated and
// scaled, every one with a shadow, requested and drawn once per iteration (goal: under 2 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "base/random.h"
#include "base/trig.h"
#include "bench_images.h"
#include "game/object_draw.h"
#include "gfx/display.h"
#include "gfx/sprite_runs.h"
#include "objects/draw_list.h"
#include "objects/object_record.h"
#include "objects/task_list.h"
#include "script/script_file.h"
#include "state/game_status.h"
#include "state/scene.h"

namespace {

ImageRec Sheet;

void Setup() {
    BuildTrigTables();
    FrameImage = MakeImage(320, 240);
    Sheet = MakeImage(64, 64);
    KeepSheetRuns(&Sheet);  // as the stage set-up keeps its loaded sheet
    FieldRect = {40, 0, 280, 240};
    GameStatus.StageProgress.shadowScale = 2000;
    for (int f = 0; f < 4; ++f) StageScript.frames[f] = {f * 16, 0, 16, 16, {}};
    ClearObjRecs();
    SeedRandom(2);
    for (int i = 0; i < 2000; ++i) {
        ObjRec* o = &ObjRecs[2 + i];
        o->script = &StageScript;
        o->image = &Sheet;
        o->x = RandomUpTo(28000) - 14000;
        o->y = RandomUpTo(24000) - 12000;
        o->look.sprite = i % 4;
        o->drawMode = static_cast<uint8_t>(i % 14);
        o->drawLayer = i % 3;
        o->shadow = 1;
        o->flash = -1;
        if (i % 8 == 0) o->rotation = (i * 700) % 36000;
        if (i % 16 == 1) o->scale = 1500;
    }
}

void BM_DrawSprites(benchmark::State& state) {
    static bool ready = (Setup(), true);
    (void)ready;
    for (auto _ : state) {
        ResetDrawList(&DrawRequests);
        for (int i = 0; i < 2000; ++i) RequestObjectDraws(&ObjRecs[2 + i]);
        DrawPassProc(nullptr);
    }
    benchmark::DoNotOptimize(FrameImage.pixels[0]);
}
BENCHMARK(BM_DrawSprites)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
