// Fuzz target: arbitrary bytes as a stage map (the magic is prepended), run with a small valid
// script image through the map controller, its objects, the player, collisions and drawing for
// two seconds of play. Nothing a map holds may crash the game or touch memory outside its buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "base/random.h"
#include "base/trig.h"
#include "content/map_format.h"
#include "game/collision.h"
#include "game/object_draw.h"
#include "game/player.h"
#include "game/spawn.h"
#include "game/stage_map.h"
#include "game_world.h"
#include "gfx/display.h"
#include "objects/object_record.h"
#include "objects/task_list.h"
#include "objects/task_priorities.h"
#include "script/script_file.h"
#include "state/game_status.h"
#include "state/scene.h"

namespace {

// Two seconds of play: long enough for delays, loops, jumps and the objects they place to play
// out, short enough that the fuzzer tries a few hundred maps a second.
constexpr int kFrames = 60;

void Set32(ScriptCommand* c, int off, int32_t v) {
    std::memcpy(c->bytes + off, &v, 4);
}
void Set16(ScriptCommand* c, int off, int16_t v) {
    std::memcpy(c->bytes + off, &v, 2);
}

// Routines 0..7 of a small script: looks with boxes, moves, spawns and waits; the rest empty.
void BuildScript(ScriptImage* img) {
    std::memset(img, 0, sizeof *img);
    int32_t next = 1;
    auto add = [&](int32_t op) {
        ScriptCommand* c = &img->commands[next++];
        Set32(c, 0, op);
        return c;
    };
    for (int r = 0; r < kRoutineCount; ++r) {
        img->routines[r].firstCommand = next;
        if (r >= 8) continue;
        ScriptCommand* look = add(4);
        Set32(look, 124, r % 3);  // sprite frame
        look->bytes[12] = static_cast<uint8_t>(r % 2 ? 1 : 3);
        look->bytes[13] = static_cast<uint8_t>(r == 5 ? 4 : 1);
        Set32(look, 20, -6);
        Set32(look, 24, -6);
        Set32(look, 28, 6);
        Set32(look, 32, 6);
        Set32(look, 36, -3);
        Set32(look, 40, -20);
        Set32(look, 44, 3);
        Set32(look, 48, 3);
        Set32(look, 100, 3);
        Set32(look, 104, 2);
        look->bytes[132] = static_cast<uint8_t>(r * 2);
        ScriptCommand* move = add(2);
        Set32(move, 4, 3 + r);
        Set32(move, 16, 150 + 20 * r);
        if (r == 2 || r == 6) {
            ScriptCommand* launch = add(3);
            Set32(launch, 12, 3);
            Set32(launch, 20, 700000000 + r * 10000 + 20);
            Set32(launch, 24, 800100300);
            Set32(launch, 8, r == 6 ? 850100020 : 0);
            Set32(launch, 28, 40);
            Set16(launch, 34, static_cast<int16_t>(r + 1));
        }
        add(2);
    }
    img->routineEnd = next;
    for (int f = 0; f < 4; ++f) img->frames[f] = {f * 8, 0, 8, 8 + f, {}};
}

ImageRec MakeImage(int32_t w, int32_t h, uint8_t v) {
    ImageRec img{};
    img.pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * h));
    std::memset(img.pixels, v, static_cast<size_t>(w) * h);
    img.info = static_cast<uint8_t*>(std::calloc(1, kImageInfoSize));
    const int32_t fields[3] = {40, w, h};
    std::memcpy(img.info, fields, sizeof fields);
    img.info[12] = 1;
    img.info[14] = 8;
    img.pitch = w;
    img.height = h;
    return img;
}

bool Init() {
    BuildTrigTables();
    BuildScript(&StageScript);
    BuildScript(&PlayerScript);
    FrameImage = MakeImage(320, 240, 0);
    StageSheet = MakeImage(64, 32, 5);
    PlayerSheet = MakeImage(64, 32, 6);
    BackgroundImage = MakeImage(320, 480, 9);
    FieldRect = {40, 0, 280, 240};
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = Init();
    (void)ready;
    std::vector<uint8_t> file(4 + size);
    int32_t magic = kMapMagic;
    std::memcpy(file.data(), &magic, 4);
    if (size) std::memcpy(file.data() + 4, data, size);
    if (!ParseMapFile(file.data(), file.size(), &StageMap)) return 0;

    fuzzworld::ResetWorld();
    GameStatus.endTotal = 20000;
    GameStatus.endCount = 10000;
    stageLoad = 1;
    TaskNode* player = AddTask(PlayerInitProc, kPlayerTaskPriority, TaskHead(&ObjectTasks), &ObjectTasks,
                               nullptr, nullptr, "JiKIInitProc");
    AddTask(MapControlProc, kMapControlPriority, TaskHead(&ObjectTasks), &ObjectTasks, nullptr,
            &GameStatus.StageProgress, "map");
    AddTask(CollisionPassProc, kCollisionPriority, TaskHead(&ObjectTasks), &ObjectTasks, nullptr, nullptr,
            "hit");
    AddTask(DrawPassProc, kDrawPassPriority, TaskHead(&ObjectTasks), &ObjectTasks, nullptr, nullptr, "draw");
    ResetStageProgress(player->obj);
    mapIndex = 0;
    bgOffset = 0;
    SkipMapEventsBelow(0);
    fuzzworld::RunFrames(kFrames);
    return 0;
}
