// Bitmap loading and the palette object. The loader reads the file strictly in order with no
// seeking (header, information header, colour table, pixels), so pixel data must follow a full
// 256-entry colour table and rows must need no padding; the content tools write files that way.
#include "gfx/image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/message_box.h"
#include "shell/settings.h"

GdiPalette* GdiPaletteHandle = nullptr;

namespace {

int32_t Get32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
int32_t Get16(const uint8_t* p) {
    return p[0] | p[1] << 8;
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

int32_t Fail(WindowHandle window, FileHandle file, ImageRec* image, const char* text, const char* caption) {
    ShowMessageBox(window, text, caption);
    CloseFile(file);
    FreeImage(image);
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
    return image.info ? Get16(image.info + 14) : 0;
}
const uint8_t* ImageColour(const ImageRec& image, int i) {
    if (!image.info || i < 0 || i > 255) return nullptr;
    return image.info + kBmpInfoHeaderSize + 4 * i;
}

int32_t LoadBMP(WindowHandle window, const char* path, ImageRec* image) {
    FreeImage(image);
    FileHandle file = OpenFileRead(path);
    if (!file) {
        char text[1100];
        std::snprintf(text, sizeof text, "%s のファイルが開けない。", path);
        ShowMessageBox(window, text, "LoadBMP");
        return 0;
    }
    uint8_t signature[4] = {};
    if (ReadAll(file, signature, 4) < 0)
        return Fail(window, file, image, "ファイルヘッダが読み込めない", "警告");
    if (static_cast<uint32_t>(Get32(signature)) != kHcsSignature) {
        // Not signed: start over at the first byte, whatever the file's name.
        CloseFile(file);
        file = OpenFileRead(path);
        if (!file) {
            char text[1100];
            std::snprintf(text, sizeof text, "%s のファイルが開けない。", path);
            ShowMessageBox(window, text, "LoadBMP");
            return 0;
        }
    }
    std::memset(image->fileHeader, 0, sizeof image->fileHeader);
    if (ReadAll(file, image->fileHeader, 14) < 0)
        return Fail(window, file, image, "ファイルヘッダーが読めない。", "LoadBMP");
    if (Get16(image->fileHeader) != 0x4D42)
        return Fail(window, file, image, "BMP画像じゃないぞ。", "LoadBMP");

    image->info = static_cast<uint8_t*>(std::calloc(1, kImageInfoSize));
    if (!image->info) return Fail(window, file, image, "メモリが確保できなかった。", "LoadBMP");
    if (ReadAll(file, image->info, kBmpInfoHeaderSize) < 0)
        return Fail(window, file, image, "インフォヘッダーが読めない。", "LoadBMP");
    const uint8_t* info = image->info;
    if (Get32(info) != kBmpInfoHeaderSize || Get16(info + 12) != 1 || Get32(info + 16) != 0)
        return Fail(window, file, image, "このBMPは読めません。", "LoadBMP");

    const int32_t width = Get32(info + 4);
    const int32_t height = Get32(info + 8);
    const int32_t bitCount = Get16(info + 14);
    if (bitCount == 8 && ReadAll(file, image->info + kBmpInfoHeaderSize, kColourTableSize) < 0)
        return Fail(window, file, image, "カラーテーブルが読めない。", "LoadBMP");

    // Negative or huge sizes (top-down bitmaps, corrupt headers) cannot be held; refusing them here,
    // before any allocation, keeps every later size computation inside 32 bits.
    const int32_t bytesPerPixel = bitCount / 8;
    if (width < 0 || height < 0 || width > kMaxImageSide || height > kMaxImageSide || bytesPerPixel > 4)
        return Fail(window, file, image, "メモリが確保できなかった。", "LoadBMP");
    const uint32_t size = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * bytesPerPixel;
    image->pixels = static_cast<uint8_t*>(std::calloc(1, size ? size : 1));
    if (!image->pixels) return Fail(window, file, image, "メモリが確保できなかった。", "LoadBMP");
    if (ReadAll(file, image->pixels, size) < 0)
        return Fail(window, file, image, "データが読めない。", "LoadBMP");

    image->pitch = bytesPerPixel * width;
    image->height = height;
    CloseFile(file);
    FlipRows(image);
    return 1;
}

void FreeImage(ImageRec* image) {
    if (image->pixels) std::free(image->pixels);
    image->pixels = nullptr;
    if (image->info) std::free(image->info);
    image->info = nullptr;
}

void FlipRows(ImageRec* image) {
    // Swapping rows in place needs no temporary block, so it cannot run out of memory.
    if (!image->pixels || image->pitch <= 0 || image->height <= 1) return;
    const size_t pitch = static_cast<size_t>(image->pitch);
    for (int32_t top = 0, bottom = image->height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = image->pixels + top * pitch;
        uint8_t* b = image->pixels + bottom * pitch;
        std::swap_ranges(a, a + pitch, b);
    }
}

// ---------------------------------------------------------------------------------------------
// Nearest-colour search. The colour cube is cut into 16 x 16 x 16 cells; each cell lists, in index
// order, only the entries that can be nearest to some point inside it (their smallest distance to
// the cell is no larger than the smallest largest-distance of any entry). Scanning that list with a
// strict "<" gives exactly the plain search's answer, lowest index among equals included.

namespace {
constexpr int kCellBits = 4;
constexpr int kCellsPerAxis = 1 << kCellBits;
constexpr int kCellSize = 256 / kCellsPerAxis;
constexpr int kCellCount = kCellsPerAxis * kCellsPerAxis * kCellsPerAxis;
}  // namespace

struct GdiPalette {
    uint8_t rgb[256][3];
    uint32_t cellStart[kCellCount + 1];
    uint8_t candidates[kCellCount * 256];
};

namespace {

int32_t AxisMin(int32_t c, int32_t lo, int32_t hi) {
    const int32_t d = c < lo ? lo - c : (c > hi ? c - hi : 0);
    return d * d;
}
int32_t AxisMax(int32_t c, int32_t lo, int32_t hi) {
    const int32_t d = std::max(std::abs(c - lo), std::abs(c - hi));
    return d * d;
}

void BuildCells(GdiPalette* p) {
    uint32_t next = 0;
    int32_t minDist[256];
    for (int cell = 0; cell < kCellCount; ++cell) {
        const int32_t lo[3] = {(cell & (kCellsPerAxis - 1)) * kCellSize,
                               ((cell >> kCellBits) & (kCellsPerAxis - 1)) * kCellSize,
                               (cell >> (2 * kCellBits)) * kCellSize};
        int32_t threshold = INT32_MAX;
        for (int e = 0; e < 256; ++e) {
            int32_t mn = 0, mx = 0;
            for (int c = 0; c < 3; ++c) {
                mn += AxisMin(p->rgb[e][c], lo[c], lo[c] + kCellSize - 1);
                mx += AxisMax(p->rgb[e][c], lo[c], lo[c] + kCellSize - 1);
            }
            minDist[e] = mn;
            threshold = std::min(threshold, mx);
        }
        p->cellStart[cell] = next;
        for (int e = 0; e < 256; ++e)
            if (minDist[e] <= threshold) p->candidates[next++] = static_cast<uint8_t>(e);
    }
    p->cellStart[kCellCount] = next;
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
    BuildCells(p);
    *handle = p;
    return 1;
}

void DeleteGdiPalette(GdiPalette** handle) {
    if (*handle) std::free(*handle);
    *handle = nullptr;
}

int32_t NearestPaletteIndex(const GdiPalette* p, uint32_t colour) {
    if (!p) return 0;
    const int32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    const int cell = (r >> (8 - kCellBits)) | (g >> (8 - kCellBits)) << kCellBits |
                     (b >> (8 - kCellBits)) << (2 * kCellBits);
    int32_t best = 0, bestDist = INT32_MAX;
    for (uint32_t k = p->cellStart[cell]; k < p->cellStart[cell + 1]; ++k) {
        const int e = p->candidates[k];
        const int32_t dr = r - p->rgb[e][0], dg = g - p->rgb[e][1], db = b - p->rgb[e][2];
        const int32_t d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = e;
        }
    }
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
