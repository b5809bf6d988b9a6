// Screenshots: picks the first free number in "衛星写真" and writes the image there as a plain bitmap
// (file header as it was read, information header, colour table, rows bottom-up). The rows are turned
// for the write and always turned back before returning.
#include "gfx/screenshot.h"

#include <cstdio>

#include "base/file_helpers.h"
#include "base/files.h"
#include "base/window_info.h"
#include "platform/message_box.h"

namespace {

constexpr const char* kFolder = "衛星写真";
constexpr const char* kNameFormat = "衛星写真/衛星写真%03d.bmp";

// After a failed write step: its message, the rows turned back, the file closed.
int32_t FailWrite(WindowHandle window, FileHandle file, ImageRec* image, const char* text) {
    ShowMessageBox(window, text, "警告");
    FlipRows(image);
    CloseFile(file);
    return 0;
}

bool WriteAll(FileHandle file, const void* data, uint32_t count) {
    return WriteFileData(file, data, count) != -1;
}

}  // namespace

int32_t WriteBMP(WindowHandle window, const char* path, ImageRec* image) {
    FileHandle file = OpenFileWrite(path);
    if (!file) {
        char text[300];
        std::snprintf(text, sizeof text, "%sが開かない", path);
        ShowMessageBox(window, text, "警告");
        return 0;
    }
    // An empty record has nothing to write; refuse it like a header that cannot be written.
    if (!image->info || !image->pixels) {
        ShowMessageBox(window, "ファイルヘッダが書き込めない", "警告");
        CloseFile(file);
        return 0;
    }
    FlipRows(image);
    if (!WriteAll(file, image->fileHeader, sizeof image->fileHeader))
        return FailWrite(window, file, image, "ファイルヘッダが書き込めない");
    if (!WriteAll(file, image->info, kBmpInfoHeaderSize))
        return FailWrite(window, file, image, "インフォヘッダが書き込めない");
    const int32_t bits = ImageBitCount(*image);
    if (bits == 8 && !WriteAll(file, image->info + kBmpInfoHeaderSize, kColourTableSize))
        return FailWrite(window, file, image, "パレット書き込めない");
    // The header's size is trusted only as far as the rows in memory reach.
    int64_t bytes = static_cast<int64_t>(ImageWidth(*image)) * ImageHeight(*image) * (bits / 8);
    const int64_t held = static_cast<int64_t>(image->pitch) * image->height;
    if (bytes < 0 || bytes > held) bytes = held;
    if (!WriteAll(file, image->pixels, static_cast<uint32_t>(bytes)))
        return FailWrite(window, file, image, "ビット書き込めない");
    FlipRows(image);
    CloseFile(file);
    return 1;
}

void SaveScreenshot(ImageRec* image) {
    PlatformCreateFolder(kFolder);
    char name[50];
    for (int32_t n = 0;; ++n) {
        std::snprintf(name, sizeof name, kNameFormat, n);
        FileHandle file = OpenFileRead(name);
        if (!file) break;
        CloseFile(file);
    }
    if (!WriteBMP(WindowInfo.window, name, image)) ShowMessageBox(WindowInfo.window, "", "");
}
