// The script lint that follows the commands. Every command index inside a routine is a node; a
// node leads to the next command of its routine, and a Jump to its target (a Jump without a count
// only there). A Move that sets a wait ends the frame's run, so a loop through none meets the
// 300-command guard. Branches and inserts are taken as possibly waiting, so what is reported is
// a loop that certainly never waits; the loop is reported at the Jump that closes it.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "content/script_asm.h"
#include "content/script_format.h"
#include "content/script_operands.h"

namespace {

// The object pool of objects/, which a single Launch should never fill alone.
constexpr int32_t kObjectPool = 6000;
constexpr int32_t kGuard = 300;

struct Flow {
    const ScriptImage& img;
    std::vector<int32_t> start = std::vector<int32_t>(kRoutineCount + 1);
    std::vector<int32_t> owner = std::vector<int32_t>(kCommandCount, -1);  // routine of each command

    explicit Flow(const ScriptImage& image) : img(image) {
        for (int k = 0; k <= kRoutineCount; ++k) start[k] = RoutineStart(&img, k);
        for (int k = 0; k < kRoutineCount; ++k)
            if (start[k] >= 0 && start[k] < start[k + 1] && start[k + 1] <= kCommandCount &&
                start[k + 1] - start[k] <= kCmdLinkCapacity)
                for (int32_t i = start[k]; i < start[k + 1]; ++i) owner[i] = k;
    }
    bool Inside(int32_t r) const {
        return r >= 0 && r < kRoutineCount && start[r] >= 0 && start[r] < start[r + 1] &&
               start[r + 1] <= kCommandCount && start[r + 1] - start[r] <= kCmdLinkCapacity;
    }
    const ScriptCommand* At(int32_t i) const { return &img.commands[i]; }
    int32_t Op(int32_t i) const { return CmdOpcode(At(i)); }
    bool Waits(int32_t i) const {
        const int32_t op = Op(i);
        if (op == kOpMove) {
            const int32_t w = CmdI32(At(i), 4);
            return w != 0 && w != kOperandReset;
        }
        return op == kOpBranch || op == kOpRandomBranch || op == kOpGaugeBranch || op == kOpInsert ||
               op == kOpInsertRepeat || FindOpcode(op) == nullptr;
    }
    // The command a Jump at i goes to, or -1 when it goes nowhere the lint can follow.
    int32_t JumpTarget(int32_t i) const {
        if (Op(i) != kOpJump) return -1;
        const int32_t r = CmdI32(At(i), 8), pos = CmdI32(At(i), 4);
        if (!Inside(r) || pos < 0 || pos >= start[r + 1] - start[r]) return -1;
        return start[r] + pos;
    }
    bool Forever(int32_t i) const { return Op(i) == kOpJump && CmdI32(At(i), 12) == 0 && JumpTarget(i) >= 0; }
    // Where command i leads; kCommandCount stands for "off the end of its routine". A counted
    // Jump's rounds are left out with `rounds` false: they end by themselves.
    void Next(int32_t i, std::vector<int32_t>* out, bool rounds = true) const {
        out->clear();
        const int32_t target = JumpTarget(i);
        if (target >= 0 && (rounds || Forever(i))) out->push_back(target);
        if (Forever(i)) return;
        out->push_back(i + 1 < start[owner[i] + 1] ? i + 1 : kCommandCount);
    }
};

}  // namespace

std::set<int32_t> UndyingRoutines(const ScriptImage& img) {
    const Flow flow(img);
    std::set<int32_t> undying;
    std::vector<int32_t> next;
    for (int32_t r = 1; r < kRoutineCount; ++r) {
        if (!flow.Inside(r)) continue;
        std::vector<uint8_t> seen(kCommandCount, 0);
        std::vector<int32_t> todo{flow.start[r]};
        seen[flow.start[r]] = 1;
        bool dies = false;
        while (!todo.empty() && !dies) {
            const int32_t at = todo.back();
            todo.pop_back();
            const ScriptCommand* c = flow.At(at);
            const int32_t op = flow.Op(at);
            if (op == kOpVitals && CmdI32(c, 4) > 0 && CmdI16(c, 12) != 0) dies = true;
            flow.Next(at, &next);
            // Routines a branch or an insert may run: followed from their start.
            auto also = [&](int32_t routine) {
                if (flow.Inside(routine)) next.push_back(flow.start[routine]);
            };
            if (op == kOpBranch || op == kOpGaugeBranch) also(CmdI16(c, 10));
            if (op == kOpRandomBranch)
                for (int k = 0; k < 4; ++k) also(CmdI16(c, 12 + 2 * k));
            if (op == kOpInsert || op == kOpInsertRepeat) also(CmdI32(c, 4));
            for (int32_t to : next)
                if (to < kCommandCount && flow.owner[to] >= 0 && !seen[to]) {
                    seen[to] = 1;
                    todo.push_back(to);
                }
        }
        if (!dies) undying.insert(r);
    }
    return undying;
}

std::vector<std::string> LintScriptFlow(const ScriptImage& img, const std::string& fileName,
                                        const std::vector<int>* commandLine,
                                        const std::vector<int>* routineLine) {
    std::vector<std::string> out;
    const Flow flow(img);
    auto line = [&](int32_t idx) {
        return commandLine && idx >= 0 && idx < static_cast<int32_t>(commandLine->size())
                   ? (*commandLine)[idx]
                   : 0;
    };
    auto where = [&](int32_t idx) {
        if (line(idx) > 0) return fileName + ":" + std::to_string(line(idx)) + ": warning: ";
        return fileName + ": command " + std::to_string(idx) + ": warning: ";
    };
    auto routineWhere = [&](int32_t r) {
        if (routineLine && r >= 0 && r < static_cast<int32_t>(routineLine->size()) && (*routineLine)[r] > 0)
            return fileName + ":" + std::to_string((*routineLine)[r]) + ": warning: ";
        return where(flow.start[r]);
    };
    auto shown = [&](int32_t idx) {
        return line(idx) > 0 ? "line " + std::to_string(line(idx)) : "command " + std::to_string(idx);
    };

    // Loops that never wait: a depth-first walk over the commands that do not wait.
    std::vector<uint8_t> state(kCommandCount, 0);  // 0 new, 1 on the path, 2 done
    std::vector<int32_t> next;
    for (int32_t root = 0; root < kCommandCount; ++root) {
        if (flow.owner[root] < 0 || state[root] != 0 || flow.Waits(root)) continue;
        std::vector<std::pair<int32_t, size_t>> path{{root, 0}};
        state[root] = 1;
        while (!path.empty()) {
            const int32_t at = path.back().first;
            flow.Next(at, &next, false);
            if (path.back().second >= next.size()) {
                state[at] = 2;
                path.pop_back();
                continue;
            }
            const int32_t to = next[path.back().second++];
            if (to >= kCommandCount || flow.owner[to] < 0 || flow.Waits(to)) continue;
            if (state[to] == 1) {
                out.push_back(where(at) + "this loop (back to " + shown(to) +
                              ") can run without a Move that waits: it meets the 300-command guard");
            } else if (state[to] == 0) {
                state[to] = 1;
                path.push_back({to, 0});
            }
        }
    }
    // A counted loop back inside its routine that never waits runs all its rounds in one frame.
    for (int32_t i = 0; i < kCommandCount; ++i) {
        if (flow.owner[i] < 0 || flow.Op(i) != kOpJump || flow.Forever(i)) continue;
        const int32_t to = flow.JumpTarget(i), count = CmdI32(flow.At(i), 12);
        if (to < 0 || to > i || flow.owner[to] != flow.owner[i] || count <= 0) continue;
        bool waits = false;
        for (int32_t k = to; k <= i; ++k) waits = waits || flow.Waits(k);
        if (!waits && int64_t{count + 1} * (i - to + 1) > kGuard)
            out.push_back(where(i) + "this loop runs " + std::to_string(count + 1) + " rounds of " +
                          std::to_string(i - to + 1) +
                          " commands without a Move that waits: it meets the 300-command guard");
    }

    // A death or hit routine that sets up a further phase (fresh life and a death routine) must not
    // run off its end: the object would end there, and the phase with it. One that sets up none
    // (an explosion, a spark) is meant to end so.
    std::vector<int32_t> deathOf(kRoutineCount, 0), hitOf(kRoutineCount, 0);
    for (int32_t i = 0; i < kCommandCount; ++i) {
        if (flow.owner[i] < 0) continue;
        if (flow.Op(i) == kOpVitals) {
            const int32_t r = CmdI16(flow.At(i), 12);
            if (r > 0 && r < kRoutineCount) deathOf[r] = 1;
        }
        if (flow.Op(i) == kOpHitReactions)
            for (int k = 0; k < 3; ++k) {
                const int32_t r = CmdI16(flow.At(i), 10 + 2 * k);
                if (r > 0 && r < kRoutineCount && CmdI16(flow.At(i), 4 + 2 * k) != 0) hitOf[r] = 1;
            }
    }
    for (int32_t r = 1; r < kRoutineCount; ++r) {
        if (!(deathOf[r] || hitOf[r]) || !flow.Inside(r)) continue;
        std::vector<uint8_t> seen(kCommandCount, 0);
        std::vector<int32_t> todo{flow.start[r]};
        bool runsOff = false, nextPhase = false;
        seen[flow.start[r]] = 1;
        while (!todo.empty()) {
            const int32_t at = todo.back();
            todo.pop_back();
            if (flow.Op(at) == kOpVitals && CmdI32(flow.At(at), 4) > 0 && CmdI16(flow.At(at), 12) != 0)
                nextPhase = true;
            // A branch may leave for good, so only a path of plain commands counts as running off.
            if (flow.Op(at) == kOpBranch || flow.Op(at) == kOpRandomBranch || flow.Op(at) == kOpGaugeBranch)
                continue;
            flow.Next(at, &next);
            for (int32_t to : next) {
                if (to >= kCommandCount) {
                    runsOff = true;
                } else if (flow.owner[to] >= 0 && !seen[to]) {
                    seen[to] = 1;
                    todo.push_back(to);
                }
            }
        }
        if (runsOff && nextPhase)
            out.push_back(routineWhere(r) + (deathOf[r] ? "death" : "hit") + " routine " + std::to_string(r) +
                          " sets up a next phase but can run off its end: the object ends there instead");
    }

    // An enemy's child starts on the player's side: attack boxes it shows before a `Settings side=1`
    // strike the enemies instead of the ship.
    std::vector<uint8_t> enemy(kRoutineCount, 0), checked(kRoutineCount, 0);
    for (int32_t i = 0; i < kCommandCount; ++i)
        if (flow.owner[i] >= 0 && flow.Op(i) == kOpSettings && CmdU8(flow.At(i), 12) != 0)
            enemy[flow.owner[i]] = 1;
    for (int32_t i = 0; i < kCommandCount; ++i) {
        if (flow.owner[i] < 0 || flow.Op(i) != kOpLaunch || !enemy[flow.owner[i]]) continue;
        const int32_t child = CmdI16(flow.At(i), 34);
        if (!flow.Inside(child) || checked[child]) continue;
        checked[child] = 1;
        for (int32_t k = flow.start[child]; k < flow.start[child + 1]; ++k) {
            if (flow.Op(k) == kOpSettings) {
                if (CmdU8(flow.At(k), 12) != 0) break;
                continue;
            }
            if (flow.Op(k) != kOpLook) continue;
            bool attacks = false;
            for (int b = 0; b < 5; ++b) attacks = attacks || CmdI8(flow.At(k), 12 + b) == 3;
            if (attacks) {
                out.push_back(where(k) + "routine " + std::to_string(child) + ", launched by an enemy (" +
                              shown(i) + "), shows attack boxes while on the player's side: put " +
                              "`Settings side=1` before this Look");
                break;
            }
        }
    }

    // Values the game reads otherwise than they read.
    for (int32_t i = 0; i < kCommandCount; ++i) {
        if (flow.owner[i] < 0) continue;
        const ScriptCommand* c = flow.At(i);
        if (flow.Op(i) == kOpMove) {
            const int32_t wait = CmdI32(c, 4), dir = CmdI32(c, 24);
            if (wait < 0)
                out.push_back(where(i) + "Move wait=" + std::to_string(wait) +
                              " is negative: the object's commands do not run again");
            if (dir != 0 && dir < kBand7 && (dir < 0 || dir > 360))
                out.push_back(where(i) + "Move dir=" + std::to_string(dir) +
                              " is outside 1..360; it reads as " + std::to_string(((dir % 360) + 360) % 360));
        }
        if (flow.Op(i) == kOpLaunch) {
            const int32_t count = CmdI32(c, 12), dir = CmdI32(c, 20);
            if (count >= kObjectPool)
                out.push_back(where(i) + "Launch count=" + std::to_string(count) +
                              " alone fills the object pool of " + std::to_string(kObjectPool));
            if (dir != 0 && dir < kBand4 && (dir < 0 || dir > 360))
                out.push_back(where(i) + "Launch dir=" + std::to_string(dir) +
                              " is outside 0..360; it reads as " + std::to_string(((dir % 360) + 360) % 360));
        }
    }
    return out;
}
