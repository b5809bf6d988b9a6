// Bitmap loading and the palette object. The loader reads the file strictly in order with no
// seeking (header, information header, colour table, pixels), so pixel data must follow a full
// 256-entry colour table and rows must need no padding; the content tools write files that way.
// Only 8-bit files load: the drawing knows no other depth.
#include "gfx/image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "content/byte_order.h"
#include "gfx/sprite_runs.h"
#include "platform/files.h"
#include "platform/message_box.h"

GdiPalette* GdiPaletteHandle = nullptr;

namespace {

// The information header's fields are signed; the bytes are the same.
int32_t Get32(const uint8_t* p) {
    return static_cast<int32_t>(GetLe32(p));
}

// Reads until `count` bytes or the end of the file; a file that ends early is not a failure (the
// buffers are zero-filled beforehand, so nothing unread is ever visible). -1 only on a failed read.
int32_t ReadAll(FileHandle file, uint8_t* buffer, uint32_t count) {
    uint32_t done = 0;
    while (done < count) {
        const int32_t n = ReadFileData(file, buffer + done, count - done);
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
    }
    return static_cast<int32_t>(done);
}

// `what` follows the file's name in the English sentence.
int32_t Fail(WindowHandle window, FileHandle file, ImageRec* image, const char* path, const char* what,
             const char* text, const char* caption) {
    char sentence[1100];
    std::snprintf(sentence, sizeof sentence, "%s: %s", path, what);
    ShowMessageBox(window, sentence, text, caption);
    CloseFile(file);
    FreeImage(image);
    return 0;
}

int32_t CannotOpen(WindowHandle window, const char* path) {
    char sentence[1100];
    char text[1100];
    std::snprintf(sentence, sizeof sentence, "Cannot open %s.", path);
    std::snprintf(text, sizeof text, "%s のファイルが開けない。", path);
    ShowMessageBox(window, sentence, text, "LoadBMP");
    return 0;
}

}  // namespace

int32_t ImageWidth(const ImageRec& image) {
    return image.info ? Get32(image.info + 4) : 0;
}
int32_t ImageHeight(const ImageRec& image) {
    return image.info ? Get32(image.info + 8) : 0;
}
int32_t ImageBitCount(const ImageRec& image) {
    return image.info ? GetLe16(image.info + 14) : 0;
}
const uint8_t* ImageColour(const ImageRec& image, int i) {
    if (!image.info || i < 0 || i > 255) return nullptr;
    return image.info + kBmpInfoHeaderSize + 4 * i;
}

int32_t LoadBMP(WindowHandle window, const char* path, ImageRec* image) {
    FreeImage(image);
    FileHandle file = OpenFileShared(path);
    if (!file) return CannotOpen(window, path);
    uint8_t signature[4] = {};
    if (ReadAll(file, signature, 4) < 0)
        return Fail(window, file, image, path, "cannot read the header.", "ファイルヘッダが読み込めない",
                    "警告");
    if (GetLe32(signature) != kHcsSignature) {
        // Not signed: start over at the first byte, whatever the file's name.
        CloseFile(file);
        file = OpenFileShared(path);
        if (!file) return CannotOpen(window, path);
    }
    std::memset(image->fileHeader, 0, sizeof image->fileHeader);
    if (ReadAll(file, image->fileHeader, 14) < 0)
        return Fail(window, file, image, path, "cannot read the file header.", "ファイルヘッダーが読めない。",
                    "LoadBMP");
    if (GetLe16(image->fileHeader) != 0x4D42)
        return Fail(window, file, image, path, "not a BMP image.", "BMP画像じゃないぞ。", "LoadBMP");

    image->info = static_cast<uint8_t*>(std::calloc(1, kImageInfoSize));
    if (!image->info)
        return Fail(window, file, image, path, "not enough memory.", "メモリが確保できなかった。", "LoadBMP");
    if (ReadAll(file, image->info, kBmpInfoHeaderSize) < 0)
        return Fail(window, file, image, path, "cannot read the information header.",
                    "インフォヘッダーが読めない。", "LoadBMP");
    const uint8_t* info = image->info;
    if (Get32(info) != kBmpInfoHeaderSize || GetLe16(info + 12) != 1 || Get32(info + 16) != 0)
        return Fail(window, file, image, path, "a kind of BMP the game cannot read.", "このBMPは読めません。",
                    "LoadBMP");

    const int32_t width = Get32(info + 4);
    const int32_t height = Get32(info + 8);
    const int32_t bitCount = GetLe16(info + 14);
    if (bitCount == 8 && ReadAll(file, image->info + kBmpInfoHeaderSize, kColourTableSize) < 0)
        return Fail(window, file, image, path, "cannot read the colour table.", "カラーテーブルが読めない。",
                    "LoadBMP");

    // Negative sizes (top-down bitmaps) or blocks too large to hold (corrupt headers) are refused
    // before any allocation; below the limit every size computation fits in 32 bits.
    const int32_t bytesPerPixel = bitCount / 8;
    const int64_t rowBytes = int64_t{bytesPerPixel} * width;  // below 2^45: no overflow
    if (width < 0 || height < 0 || rowBytes > kMaxImageBytes ||
        (height > 0 && rowBytes > kMaxImageBytes / height))
        return Fail(window, file, image, path, "a size the game cannot hold.", "メモリが確保できなかった。",
                    "LoadBMP");
    // Every picture is drawn as palette indices, a byte a pixel; other depths would show as noise.
    if (bitCount != 8) {
        char text[1100];
        std::snprintf(text, sizeof text, "%s は8ビットのBMPではない。", path);
        return Fail(window, file, image, path, "not an 8-bit BMP.", text, "LoadBMP");
    }
    const uint32_t size = static_cast<uint32_t>(rowBytes * height);
    image->pixels = static_cast<uint8_t*>(std::calloc(1, size ? size : 1));
    if (!image->pixels)
        return Fail(window, file, image, path, "not enough memory.", "メモリが確保できなかった。", "LoadBMP");
    if (ReadAll(file, image->pixels, size) < 0)
        return Fail(window, file, image, path, "cannot read the pixels.", "データが読めない。", "LoadBMP");

    image->pitch = bytesPerPixel * width;
    image->height = height;
    CloseFile(file);
    FlipRows(image);
    return 1;
}

void FreeImage(ImageRec* image) {
    ForgetSheetRuns(image);
    if (image->pixels) std::free(image->pixels);
    image->pixels = nullptr;
    if (image->info) std::free(image->info);
    image->info = nullptr;
}

void FlipRows(ImageRec* image) {
    // Swapping rows in place needs no temporary image, so it cannot run out of memory.
    if (!image->pixels || image->pitch <= 0 || image->height <= 1) return;
    const size_t pitch = static_cast<size_t>(image->pitch);
    for (int32_t top = 0, bottom = image->height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = image->pixels + top * pitch;
        uint8_t* b = image->pixels + bottom * pitch;
        // Through a small fixed buffer: no block to allocate, and block copies instead of a byte loop.
        uint8_t chunk[1024];
        for (size_t done = 0; done < pitch; done += sizeof chunk) {
            const size_t n = std::min(sizeof chunk, pitch - done);
            std::memcpy(chunk, a + done, n);
            std::memcpy(a + done, b + done, n);
            std::memcpy(b + done, chunk, n);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Nearest-colour search. The colour cube is cut into 32 x 32 x 32 cells; each cell lists, in index
// order, only the entries that can be nearest to some point inside it (their smallest distance to
// the cell is no larger than the largest distance of some entry). Scanning that list with a strict
// "<" gives exactly the plain search's answer, lowest index among equals included. The lists are
// built coarse to fine: a cell's nearest entries are always among its parent cell's.

namespace {
constexpr int kFineBits = 5;
constexpr int kFineAxis = 1 << kFineBits;  // 32 cells of 8 levels per channel
constexpr int kFineCells = kFineAxis * kFineAxis * kFineAxis;
constexpr int kCoarseBits = 4;
constexpr int kCoarseAxis = 1 << kCoarseBits;  // 16 cells of 16 levels per channel
constexpr int kCoarseCells = kCoarseAxis * kCoarseAxis * kCoarseAxis;
}  // namespace

// Cells are listed on first use: a blend-table build touches only the part of the cube its mixed
// colours fall in. Lists are appended to `candidates`; untouched pages of it cost nothing.
constexpr uint32_t kNotBuilt = 0xFFFFFFFF;
struct GdiPalette {
    uint8_t rgb[256][3];
    mutable uint32_t fineRun[kFineCells];      // start << 9 | length, or kNotBuilt
    mutable uint32_t coarseRun[kCoarseCells];  // the same for the coarse cells
    mutable uint32_t used;                     // bytes of `candidates` in use
    mutable uint8_t candidates[(kFineCells + kCoarseCells) * 256];
    // Squared distances of each entry's channel to the nearest and farthest level of each cell slab,
    // per channel: [channel][slab][entry]; coarse slabs first, then fine ones.
    int32_t nearD[3][kCoarseAxis + kFineAxis][256];
    int32_t farD[3][kCoarseAxis + kFineAxis][256];
    // Answers already found, by colour hash: mixed colours repeat a lot (saturated sums, the 0 % and
    // 100 % mixes). A slot holds colour + 1 (0 = empty) and its answer.
    mutable uint32_t memoColour[1 << 16];
    mutable uint8_t memoIndex[1 << 16];
};

namespace {

void BuildSlabs(GdiPalette* p) {
    for (int slab = 0; slab < kCoarseAxis + kFineAxis; ++slab) {
        const bool coarse = slab < kCoarseAxis;
        const int32_t size = coarse ? 256 / kCoarseAxis : 256 / kFineAxis;
        const int32_t lo = (coarse ? slab : slab - kCoarseAxis) * size, hi = lo + size - 1;
        for (int c = 0; c < 3; ++c)
            for (int e = 0; e < 256; ++e) {
                const int32_t v = p->rgb[e][c];
                const int32_t n = v < lo ? lo - v : (v > hi ? v - hi : 0);
                const int32_t f = std::max(v - lo, hi - v);
                p->nearD[c][slab][e] = n * n;
                p->farD[c][slab][e] = f * f;
            }
    }
}

// Writes to `out` the entries of `from` that can be nearest inside the cell whose slabs per channel
// are `slab`; returns how many.
int CellCandidates(const GdiPalette* p, const uint8_t* from, int count, const int slab[3], uint8_t* out) {
    const int32_t *n0 = p->nearD[0][slab[0]], *n1 = p->nearD[1][slab[1]], *n2 = p->nearD[2][slab[2]];
    const int32_t *f0 = p->farD[0][slab[0]], *f1 = p->farD[1][slab[1]], *f2 = p->farD[2][slab[2]];
    int32_t threshold = INT32_MAX;
    for (int k = 0; k < count; ++k) {
        const int e = from[k];
        threshold = std::min(threshold, f0[e] + f1[e] + f2[e]);
    }
    int n = 0;
    for (int k = 0; k < count; ++k) {
        const int e = from[k];
        if (n0[e] + n1[e] + n2[e] <= threshold) out[n++] = static_cast<uint8_t>(e);
    }
    return n;
}

int FineCell(int32_t r, int32_t g, int32_t b) {
    return (r >> (8 - kFineBits)) | (g >> (8 - kFineBits)) << kFineBits |
           (b >> (8 - kFineBits)) << (2 * kFineBits);
}

int CoarseCell(int32_t r, int32_t g, int32_t b) {
    return (r >> (8 - kCoarseBits)) | (g >> (8 - kCoarseBits)) << kCoarseBits |
           (b >> (8 - kCoarseBits)) << (2 * kCoarseBits);
}

// Runs are at most 256 long and start below 2^23, so one word holds both.
uint32_t BuildRun(const GdiPalette* p, const uint8_t* from, int count, const int slab[3]) {
    const uint32_t start = p->used;
    const uint32_t len = static_cast<uint32_t>(CellCandidates(p, from, count, slab, p->candidates + start));
    p->used += len;
    return start << 9 | len;
}

uint32_t FineRun(const GdiPalette* p, int32_t r, int32_t g, int32_t b) {
    const int f = FineCell(r, g, b);
    if (p->fineRun[f] != kNotBuilt) return p->fineRun[f];
    const int c = CoarseCell(r, g, b);
    if (p->coarseRun[c] == kNotBuilt) {
        uint8_t all[256];
        for (int e = 0; e < 256; ++e) all[e] = static_cast<uint8_t>(e);
        const int slab[3] = {r >> (8 - kCoarseBits), g >> (8 - kCoarseBits), b >> (8 - kCoarseBits)};
        p->coarseRun[c] = BuildRun(p, all, 256, slab);
    }
    // A fine cell's possible nearest entries are always among its coarse cell's.
    const int slab[3] = {kCoarseAxis + (r >> (8 - kFineBits)), kCoarseAxis + (g >> (8 - kFineBits)),
                         kCoarseAxis + (b >> (8 - kFineBits))};
    const uint32_t parent = p->coarseRun[c];
    p->fineRun[f] = BuildRun(p, p->candidates + (parent >> 9), static_cast<int>(parent & 511), slab);
    return p->fineRun[f];
}

}  // namespace

int32_t MakeGdiPalette(const uint8_t* info, GdiPalette** handle) {
    DeleteGdiPalette(handle);
    GdiPalette* p = static_cast<GdiPalette*>(std::calloc(1, sizeof(GdiPalette)));
    if (!p) return 0;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* bgr = info ? info + kBmpInfoHeaderSize + 4 * i : nullptr;
        p->rgb[i][0] = bgr ? bgr[2] : 0;
        p->rgb[i][1] = bgr ? bgr[1] : 0;
        p->rgb[i][2] = bgr ? bgr[0] : 0;
    }
    BuildSlabs(p);
    std::memset(p->fineRun, 0xFF, sizeof p->fineRun);
    std::memset(p->coarseRun, 0xFF, sizeof p->coarseRun);
    *handle = p;
    return 1;
}

void DeleteGdiPalette(GdiPalette** handle) {
    if (*handle) std::free(*handle);
    *handle = nullptr;
}

int32_t NearestPaletteIndex(const GdiPalette* p, uint32_t colour) {
    if (!p) return 0;
    colour &= 0xFFFFFF;
    const uint32_t slot = (colour * 2654435761u) >> 16;
    if (p->memoColour[slot] == colour + 1) return p->memoIndex[slot];
    const int32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    const uint32_t run = FineRun(p, r, g, b);
    const uint8_t* k = p->candidates + (run >> 9);
    const uint8_t* end = k + (run & 511);
    int32_t best = 0, bestDist = INT32_MAX;
    for (; k < end; ++k) {
        const int e = *k;
        const int32_t dr = r - p->rgb[e][0], dg = g - p->rgb[e][1], db = b - p->rgb[e][2];
        const int32_t d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = e;
        }
    }
    p->memoColour[slot] = colour + 1;
    p->memoIndex[slot] = static_cast<uint8_t>(best);
    return best;
}

int32_t NearestPaletteIndexPlain(const GdiPalette* p, uint32_t colour) {
    if (!p) return 0;
    const int32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    int32_t best = 0, bestDist = INT32_MAX;
    for (int e = 0; e < 256; ++e) {
        const int32_t dr = r - p->rgb[e][0], dg = g - p->rgb[e][1], db = b - p->rgb[e][2];
        const int32_t d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = e;
        }
    }
    return best;
}
