// Shared set-up of the script tests: a fresh object list and records, trig tables, and a stage
// image assembled from text by the script assembler, with helpers to start objects on routines.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/random.h"
#include "base/trig.h"
#include "content/script_asm.h"
#include "objects/object_record.h"
#include "objects/task_list.h"
#include "platform/platform.h"
#include "script/commands.h"
#include "script/interpreter.h"
#include "script/script_file.h"
#include "state/game_status.h"
#include "state/input_state.h"

class ScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Message boxes only print: the runaway guard must not wait for a click.
        static bool headless = PlatformInit(true);
        (void)headless;
        BuildTrigTables();
        std::memset(static_cast<void*>(ObjectTaskPool), 0, sizeof ObjectTaskPool);
        InitTaskList(ObjectTaskPool, &ObjectTasks);
        ClearObjRecs();
        for (uint32_t i = 0; i < kTaskPoolSize; ++i) ObjectTaskPool[i].obj = &ObjRecs[i];
        std::memset(static_cast<void*>(&GameStatus), 0, sizeof GameStatus);
        std::memset(ScriptFlags, 0, sizeof ScriptFlags);
        std::memset(AttackHeld, 0, sizeof AttackHeld);
        SeedRandom(0);
    }

    // Assembles text into StageScript; fails the test on any error.
    void Load(const std::string& text) {
        ScriptAsmResult r = AssembleScript(text, "test.txt");
        ASSERT_TRUE(r.errors.empty()) << r.errors[0];
        std::memcpy(static_cast<void*>(&StageScript), r.file.data() + 4, sizeof StageScript);
    }

    static void Idle(TaskNode*) {}

    // An enemy-side object on `routine` as the map would place it, at (x, y) in 1/100 pixel.
    TaskNode* Spawn(int32_t routine, int32_t x = 0, int32_t y = 0, uint32_t priority = 0x30000000) {
        TaskNode* node =
            AddTask(Idle, priority, TaskHead(&ObjectTasks), &ObjectTasks, nullptr, nullptr, "test");
        ObjRec* obj = node->obj;
        ResetObjRec(obj);
        obj->script = &StageScript;
        obj->active = 1;
        obj->disposable = 1;
        obj->side = 1;
        obj->drawMode = 1;
        obj->flash = -1;
        obj->x = x;
        obj->y = y;
        obj->routine = routine;
        LoadRoutine(obj, 0);
        return node;
    }
};
