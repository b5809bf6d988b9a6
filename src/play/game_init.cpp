// Game start-up and the stage set-ups. GameInit runs once per game (or replay playback): memory
// report, player script, frame and snapshot pictures, player sheet and sounds, keys, play field,
// lives, credits and volumes. Every stage set-up is one procedure driven by a row of StageTable; it
// only clears and refills fixed arrays, so nothing is allocated while the stage runs except the
// images and sounds it loads here.
#include "play/game_init.h"

#include <cstdio>
#include <cstring>

#include "devices/sound/sound.h"
#include "game/collision.h"
#include "game/object_draw.h"
#include "game/player.h"
#include "game/spawn.h"
#include "game/stage_map.h"
#include "gfx/display.h"
#include "gfx/image.h"
#include "gfx/sprite_runs.h"
#include "objects/draw_list.h"
#include "objects/hit_list.h"
#include "objects/object_record.h"
#include "objects/task_list.h"
#include "objects/task_order.h"
#include "objects/task_priorities.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "play/game_frame.h"
#include "script/script_file.h"
#include "state/game_status.h"
#include "state/replay.h"
#include "state/scene.h"
#include "state/settings.h"

namespace {

// Sizes of the fixed pools the report names: 6000 object records, three node pools, one script image.
constexpr int32_t kReportedMemory = 35411928;

struct StageFiles {
    bool releaseFirst;
    const char* script;
    const char* map;
    bool endCounters;
};

constexpr StageFiles kStage1{false, "data/Stage1Emy.spt", "Data/Stage1.mpt", false};
constexpr StageFiles kStage2{true, "data/Stage2Emy.spt", "Data/Stage2.mpt", false};
constexpr StageFiles kStage3{true, "data/Stage3Emy.spt", "Data/Stage3.mpt", false};
constexpr StageFiles kEndStage{true, "data/EndStage.spt", "Data/EndStage.mpt", true};

void WriteMemoryReport(WindowHandle window) {
    FileHandle file = OpenFileWrite("Memory.txt");
    if (!file) return;
    char text[64];
    const int n = std::snprintf(text, sizeof text, "確保したメモリー :%dバイト", kReportedMemory);
    if (WriteFileData(file, text, static_cast<uint32_t>(n)) != n)
        ShowMessageBox(window, "Cannot write Memory.txt.", "書き込みエラー", "Script");
    CloseFile(file);
}

// "data/" + the sheet name of a script image. A name that is not a plain relative path is refused
// like a file that does not open, so no content file can point the loader outside the data folder.
int32_t LoadSheet(WindowHandle window, const ScriptImage& script, ImageRec* image) {
    char path[256];
    if (!ScriptNamePath("data/", script.sheetName, sizeof script.sheetName, path)) {
        FreeImage(image);
        ShowMessageBox(window, "Cannot open the sheet named by a script in data/.",
                       "data/ のファイルが開けない。", "LoadBMP");
        return 0;
    }
    if (!LoadBMP(window, path, image)) return 0;
    KeepSheetRuns(image);  // sheets are only read until the next FreeImage
    return 1;
}

void RebuildTaskLists() {
    std::memset(static_cast<void*>(ObjectTaskPool), 0, sizeof ObjectTaskPool);
    InitTaskList(ObjectTaskPool, &ObjectTasks, &ObjectTaskOrder);
    ResetDrawList(&DrawRequests);
    ResetHitList(&HitEntries);
}

void SetupStage(WindowHandle window, const StageFiles& stage) {
    if (stage.releaseFirst) ReleaseStage();
    if (!LoadScriptFile(window, stage.script, &StageScript)) {
        CurrentScene = ShutdownScene;
        return;
    }
    InstallScriptHooks();
    // ClearObjRecs zero-fills the records and prepares every command list.
    ClearObjRecs();
    RebuildTaskLists();
    for (uint32_t i = 0; i < kTaskPoolSize; ++i) ObjectTaskPool[i].obj = &ObjRecs[i];

    TaskNode* head = TaskHead(&ObjectTasks);
    AddTask(InputTaskProc, kInputTaskPriority, head, &ObjectTasks, nullptr, nullptr, "Key_Input");
    TaskNode* player =
        AddTask(PlayerInitProc, kPlayerTaskPriority, head, &ObjectTasks, nullptr, nullptr, "JiKIInitProc");
    AddTask(MapControlProc, kMapControlPriority, head, &ObjectTasks, nullptr, &GameStatus.StageProgress,
            "当たり判定");
    AddTask(CollisionPassProc, kCollisionPriority, head, &ObjectTasks, nullptr, ObjectTaskPool, "当たり判定");
    AddTask(DrawPassProc, kDrawPassPriority, head, &ObjectTasks, nullptr, nullptr, "描画します");

    if (!LoadSheet(window, StageScript, &StageSheet)) {
        CurrentScene = ShutdownScene;
        return;
    }
    LoadStageSounds(&StageScript);
    if (!LoadMap(window, stage.map, &StageMap, &BackgroundImage)) {
        CurrentScene = ShutdownScene;
        return;
    }

    ResetStageProgress(player ? player->obj : nullptr);
    mapIndex = 0;
    SkipMapEventsBelow(GameStatus.StageProgress.scrollPos / 100);
    if (StageStartPosition >= 0 && TrialGame) StartMapAt(StageStartPosition);
    StageStartPosition = -1;
    GameStatus.gauge = kGaugeMax;
    if (stage.endCounters) {
        GameStatus.endTotal = 20000;
        GameStatus.endCount = 10000;
    }
}

}  // namespace

int32_t StageStartPosition = -1;

int32_t GameInit(WindowHandle window) {
    WriteMemoryReport(window);
    if (!LoadScriptFile(window, "data/Jiki.spt", &PlayerScript)) {
        ShowMessageBox(window, "Cannot read data/Jiki.spt.", "スクリプトが読めない", "GameInit");
        CurrentScene = ShutdownScene;
        return 0;
    }
    if (!LoadBMP(window, "Data/BB.hcs", &FrameImage) || !LoadBMP(window, "Data/BB.hcs", &SnapshotImage) ||
        !LoadSheet(window, PlayerScript, &PlayerSheet)) {
        CurrentScene = ShutdownScene;
        return 0;
    }
    LoadPlayerSounds(&PlayerScript);
    static_assert(sizeof GameStatus.gameKeys == sizeof SystemData.keyTable);
    std::memcpy(GameStatus.gameKeys, SystemData.keyTable, sizeof GameStatus.gameKeys);
    FieldRect = RectRec{40, 0, 280, 240};
    GameStatus.lives = static_cast<int8_t>(replayActive ? replayLives : SystemData.lives);
    GameStatus.credits = static_cast<int8_t>(SystemData.credits);
    GameStatus.effectVolume = static_cast<int16_t>(SystemData.effectVolume);
    GameStatus.musicVolume = static_cast<int16_t>(SystemData.musicVolume);
    SetSoundVolume(kSoundPathEffects, SystemData.effectVolume);
    SetSoundVolume(kSoundPathMusic, SystemData.musicVolume);
    FocusLostHook = GameFocusLost;
    CurrentScene = GameScene;
    return 1;
}

void SetupStage1(WindowHandle window) {
    SetupStage(window, kStage1);
}
void SetupStage2(WindowHandle window) {
    SetupStage(window, kStage2);
}
void SetupStage3(WindowHandle window) {
    SetupStage(window, kStage3);
}
void SetupEndStage(WindowHandle window) {
    SetupStage(window, kEndStage);
}

void ReleaseStage() {
    FreeImage(&StageSheet);
    FreeImage(&BackgroundImage);
    StopAllSounds();
}
