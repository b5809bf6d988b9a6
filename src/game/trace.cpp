// One JSON object per line, integers only, so that any tool can read the trace line by line. The
// ship's object is marked "ship":1, since its routine numbers are the player script's, not the stage's.
#include "game/trace.h"

#include "objects/object_record.h"
#include "objects/task_list.h"
#include "platform/message_box.h"
#include "state/game_status.h"

// Turns the current game state into a text line and appends it to a file once per frame.
// TraceGameFrame opens the file on its first call, gets the line from FormatTraceLine and flushes
// it; CloseTrace ends the run. FormatTraceLine only reads the game globals and the object list, so
// it works without an open file.
std::string TraceFilePath;

namespace {

FILE* TraceFile = nullptr;
// Set when the open fails and not cleared here, so the message appears once and later frames
// return at once.
bool TraceFailed = false;

// Turns a record pointer into its place in ObjRecs: the first record gives 0, a pointer outside
// the array -1.
long RecordIndex(const ObjRec* obj) {
    if (obj < ObjRecs || obj >= ObjRecs + kObjRecCount) return -1;
    return static_cast<long>(obj - ObjRecs);
}

// `fmt` must hold exactly one %ld; text beyond 63 characters would be cut.
void Append(std::string* s, const char* fmt, long v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    *s += buf;
}

}  // namespace

std::string FormatTraceLine() {
    const StageProgressRec& sp = GameStatus.StageProgress;
    std::string s;
    s.reserve(256);
    Append(&s, "{\"frame\":%ld", frameCounter);
    Append(&s, ",\"stage\":%ld", stageNumber);
    Append(&s, ",\"score\":%ld", GameStatus.score);
    Append(&s, ",\"lives\":%ld", GameStatus.lives);
    Append(&s, ",\"credits\":%ld", GameStatus.credits);
    Append(&s, ",\"gauge\":%ld", GameStatus.gauge);
    Append(&s, ",\"scrollPos\":%ld", sp.scrollPos);
    Append(&s, ",\"scrollSpeed\":%ld", sp.scrollSpeed);
    Append(&s, ",\"cameraX\":%ld", sp.cameraX);
    Append(&s, ",\"paused\":%ld", GameStatus.paused);
    Append(&s, ",\"playState\":%ld", GameStatus.playState);
    s += ",\"objects\":[";
    bool first = true;
    if (ObjectTasks.pool != nullptr) {
        // A corrupt link must not turn the trace into an endless walk.
        uint32_t guard = 0;
        // The node whose next is null ends the walk without being written.
        for (TaskNode* n = TaskHead(&ObjectTasks)->next; n && n->next && guard < kTaskPoolSize;
             n = n->next, ++guard) {
            const ObjRec* o = n->obj;
            if (o == nullptr || o->active == 0) continue;
            // The comma goes before every object but the first written, so skipped nodes leave no
            // stray one.
            if (!first) s += ',';
            first = false;
            // "node" is a place in the task pool, while "target" and "parent" are places in
            // ObjRecs; the numbers are not interchangeable.
            Append(&s, "{\"node\":%ld", static_cast<long>(n - ObjectTasks.pool));
            Append(&s, ",\"x\":%ld", o->x);
            Append(&s, ",\"y\":%ld", o->y);
            Append(&s, ",\"life\":%ld", o->life);
            Append(&s, ",\"dir\":%ld", o->direction);
            Append(&s, ",\"speed\":%ld", o->speed);
            Append(&s, ",\"routine\":%ld", o->routine);
            Append(&s, ",\"phase\":%ld", o->phase);
            Append(&s, ",\"side\":%ld", o->side);
            Append(&s, ",\"drawMode\":%ld", o->drawMode);
            Append(&s, ",\"sprite\":%ld", o->look.sprite);
            Append(&s, ",\"target\":%ld", RecordIndex(o->target));
            Append(&s, ",\"parent\":%ld", RecordIndex(o->parent));
            // Only the ship carries the mark, so the other objects' lines read as before.
            if (o == GameStatus.StageProgress.player) s += ",\"ship\":1";
            s += '}';
        }
    }
    s += "]}";
    return s;
}

void TraceGameFrame() {
    if (TraceFilePath.empty() || TraceFailed) return;
    if (TraceFile == nullptr) {
        // Binary mode keeps each line end a single byte on Windows too.
        TraceFile = std::fopen(TraceFilePath.c_str(), "wb");
        if (TraceFile == nullptr) {
            std::fprintf(stderr, "zelvane: cannot write trace file %s\n", ValidUtf8(TraceFilePath).c_str());
            TraceFailed = true;
            return;
        }
    }
    std::string line = FormatTraceLine();
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), TraceFile);
    // Flushed every frame so that the lines so far survive a crash of the game.
    std::fflush(TraceFile);
}

void CloseTrace() {
    if (TraceFile) std::fclose(TraceFile);
    // Cleared so that a second call does nothing; a later TraceGameFrame would open the file
    // afresh and truncate it.
    TraceFile = nullptr;
}
