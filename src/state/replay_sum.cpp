#include "state/replay_sum.h"

#include <xxhash.h>
// A build with the header alone (Windows) has no dispatcher library: the inline code serves there.
#if defined(__x86_64__) && !defined(XXH_INLINE_ALL)
#include <xxh_x86dispatch.h>
#endif

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "state/game_status.h"
#include "state/replay.h"

ReplaySumRec GameSum;

namespace {

// A state line takes at most 6 + 11 + 1 + 16 + 1 = 35 bytes, so 48 for each checkpoint leaves
// slack; the header lines together stay under 256.
constexpr size_t kSumTextMax = 256 + static_cast<size_t>(kSumCheckpointMax) * 48;
char gSumText[kSumTextMax];

// Strict reader helpers over a bounded text.
struct Cursor {
    const char* p;
    const char* end;
    // Matches a prefix only, so the caller must check the separator that follows. The length test
    // comes first because the text need not be terminated.
    bool Word(const char* w) {
        const size_t n = std::strlen(w);
        if (static_cast<size_t>(end - p) < n || std::memcmp(p, w, n) != 0) return false;
        p += n;
        return true;
    }
    bool Space() { return p < end && *p == ' ' ? (++p, true) : false; }
    bool Newline() { return p < end && *p == '\n' ? (++p, true) : false; }
    // Twelve digits at most keep v far from overflowing 64 bits; a thirteenth fails the read. The
    // sign is applied before the range test, so "-2147483648" passes for INT32_MIN. A failed read
    // may leave p moved.
    bool Decimal(int64_t lo, int64_t hi, int64_t* out) {
        bool negative = p < end && *p == '-';
        if (negative) ++p;
        int64_t v = 0;
        int digits = 0;
        while (p < end && *p >= '0' && *p <= '9' && digits < 12) {
            v = v * 10 + (*p++ - '0');
            ++digits;
        }
        if (digits == 0 || (p < end && *p >= '0' && *p <= '9')) return false;
        if (negative) v = -v;
        if (v < lo || v > hi) return false;
        *out = v;
        return true;
    }
    // Takes exactly 16 lowercase digits, as FormatReplaySum prints them; uppercase or a shorter
    // number fails.
    bool Hex(uint64_t* out) {
        uint64_t v = 0;
        for (int i = 0; i < 16; ++i) {
            if (p >= end) return false;
            const char c = *p++;
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) return false;
            v = v << 4 | static_cast<uint64_t>(d);
        }
        *out = v;
        return true;
    }
    bool Field(const char* name, int64_t lo, int64_t hi, int64_t* out) {
        return Word(name) && Space() && Decimal(lo, hi, out) && Newline();
    }
};

}  // namespace

uint64_t SumHash(const void* data, size_t size, uint64_t seed) {
#if defined(__x86_64__) && !defined(XXH_INLINE_ALL)
    // The library picks the widest vector unit the processor has; every unit gives the same hash.
    return XXH3_64bits_withSeed_dispatch(data, size, seed);
#else
    return XXH3_64bits_withSeed(data, size, seed);
#endif
}

size_t FormatReplaySum(const ReplaySumRec& sum, char* out, size_t size) {
    if (size == 0) return 0;
    size_t used = 0;
    // snprintf returns the length it wanted, not what it wrote, so a cut line is clamped: with
    // size 10 and 100 bytes wanted, used becomes 9, which ends the loop below and leaves room for
    // the terminator.
    auto put = [&](int n) {
        if (n > 0) used += static_cast<size_t>(n);
        if (used >= size) used = size - 1;
    };
    put(std::snprintf(out, size,
                      "zelvane-sum %d\nframes %u\nlast %d\nscore %d\nhash %016" PRIx64 "\ncheckpoints %d\n",
                      kSumFormat, sum.frames, sum.lastFrame, sum.score, sum.pixelHash, sum.checkpointCount));
    const int32_t count = sum.checkpointCount < 0                   ? 0
                          : sum.checkpointCount > kSumCheckpointMax ? kSumCheckpointMax
                                                                    : sum.checkpointCount;
    for (int32_t i = 0; i < count && used + 1 < size; ++i) {
        put(std::snprintf(out + used, size - used, "state %d %016" PRIx64 "\n", sum.checkpoints[i].frame,
                          sum.checkpoints[i].hash));
    }
    out[used] = '\0';
    return used;
}

int32_t ParseReplaySum(const char* text, size_t size, ReplaySumRec* out) {
    Cursor c{text, text + size};
    int64_t frames = 0, last = 0, score = 0, count = 0;
    if (!c.Word("zelvane-sum 2") || !c.Newline()) return 0;
    if (!c.Field("frames", 0, 0xFFFFFFFFLL, &frames) || !c.Field("last", INT32_MIN, INT32_MAX, &last) ||
        !c.Field("score", INT32_MIN, INT32_MAX, &score))
        return 0;
    uint64_t hash = 0;
    if (!c.Word("hash") || !c.Space() || !c.Hex(&hash) || !c.Newline()) return 0;
    if (!c.Field("checkpoints", 0, kSumCheckpointMax, &count)) return 0;
    out->frames = static_cast<uint32_t>(frames);
    out->lastFrame = static_cast<int32_t>(last);
    out->score = static_cast<int32_t>(score);
    out->pixelHash = hash;
    out->checkpointCount = static_cast<int32_t>(count);
    // Checkpoints are taken on played frames as they rise: a negative or out-of-order frame could
    // never be compared, and would let a file pass without being checked.
    int64_t lastFrame = -1;
    for (int64_t i = 0; i < count; ++i) {
        int64_t frame = 0;
        uint64_t h = 0;
        if (!c.Word("state") || !c.Space() || !c.Decimal(0, INT32_MAX, &frame) || !c.Space() || !c.Hex(&h) ||
            !c.Newline() || frame <= lastFrame)
            return 0;
        lastFrame = frame;
        out->checkpoints[i].frame = static_cast<int32_t>(frame);
        out->checkpoints[i].hash = h;
    }
    return c.p == c.end ? 1 : 0;
}

// Reads the first line only, so a sum of another format can be told from a damaged one; -1 means
// no such line.
int32_t ReplaySumFormat(const char* text, size_t size) {
    Cursor c{text, text + size};
    int64_t format = 0;
    if (!c.Word("zelvane-sum") || !c.Space() || !c.Decimal(0, INT32_MAX, &format) || !c.Newline()) return -1;
    return static_cast<int32_t>(format);
}

SumRead ReadReplaySumFile(const char* path, ReplaySumRec* out, int32_t* format) {
    *format = -1;
    FileHandle file = OpenFileRead(path);
    if (!file) return SumRead::kUnreadable;
    size_t used = 0;
    for (;;) {
        // A text that reaches the buffer's last byte is refused rather than parsed cut short.
        if (used + 1 >= sizeof gSumText) {
            CloseFile(file);
            return SumRead::kUnreadable;
        }
        const int32_t n =
            ReadFileData(file, gSumText + used, static_cast<uint32_t>(sizeof gSumText - 1 - used));
        if (n < 0) {
            CloseFile(file);
            return SumRead::kUnreadable;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    CloseFile(file);
    *format = ReplaySumFormat(gSumText, used);
    // A format of -1 goes on to the parser, which rejects it as unreadable.
    if (*format >= 0 && *format != kSumFormat) return SumRead::kOtherFormat;
    return ParseReplaySum(gSumText, used, out) == 1 ? SumRead::kOk : SumRead::kUnreadable;
}

namespace {

// Writes the sum under a working name and moves it over `sumPath` once it is whole on the disk.
bool PublishSum(const char* sumPath, const char* text, size_t size) {
    char part[96];
    std::snprintf(part, sizeof part, "%s.part", sumPath);
    FileHandle file = OpenFileWrite(part);
    if (!file) return false;
    bool ok = WriteFileData(file, text, static_cast<uint32_t>(size)) == static_cast<int32_t>(size);
    // Flush and close stand left of && so that they run even after a failed write; otherwise the
    // handle would stay open.
    ok = PlatformFlush(file) == 1 && ok;
    ok = CloseFile(file) == 1 && ok;
    if (ok && PlatformRename(part, sumPath) == 1) return true;
    PlatformRemove(part);
    return false;
}

}  // namespace

void SaveReplayWithSum() {
    // A trial game may start mid-map or with a ship nothing hurts: no replay could play it back.
    if (TrialGame) return;
    // The sum goes first, under the number the replay is about to take, so that a replay never
    // appears without its whole sum: a kill in between leaves only a sum that the next save of that
    // number replaces. A sum that cannot be written leaves the replay without one.
    PlatformCreateFolder("Replay");
    char path[64];
    FreeReplayPath(path, sizeof path);
    char sumPath[80];
    std::snprintf(sumPath, sizeof sumPath, "%s.sum", path);
    GameSum.score = GameStatus.score;
    const size_t n = FormatReplaySum(GameSum, gSumText, sizeof gSumText);
    if (!PublishSum(sumPath, gSumText, n)) PlatformRemove(sumPath);
    SaveReplay(ReplayRecords);
    // The save took another number after all, or none: the sum belongs to no replay.
    FileHandle saved = OpenFileRead(path);
    if (saved) {
        CloseFile(saved);
        return;
    }
    int64_t seconds = 0;
    if (PlatformFileWriteTime(path, &seconds) != 1) PlatformRemove(sumPath);
}
