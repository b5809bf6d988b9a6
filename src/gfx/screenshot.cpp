// Screenshots: picks the first free number in "衛星写真" and writes the image there as a plain bitmap
// (file header as it was read, information header, colour table, rows bottom-up). The rows are turned
// for the write and always turned back before returning. The file is written under a working name and
// moved into place once complete, so that a kill or a full disk never leaves a torn file that keeps
// its number.
#include "gfx/screenshot.h"

#include <cstdio>

#include "gfx/window_info.h"
#include "platform/files.h"
#include "platform/message_box.h"

namespace {

constexpr const char* kFolder = "衛星写真";
constexpr const char* kNameFormat = "衛星写真/衛星写真%03d.bmp";

// How the finished working file takes its final name.
enum class Publish { kReplace, kNew };
constexpr int32_t kNameTaken = -1;

void CannotOpen(WindowHandle window, const char* path) {
    char sentence[300];
    char text[300];
    std::snprintf(sentence, sizeof sentence, "Cannot open %s.", path);
    std::snprintf(text, sizeof text, "%sが開かない", path);
    ShowMessageBox(window, sentence, text, "警告");
}

// After a failed write step: its message, the rows turned back, the working file gone.
int32_t FailWrite(WindowHandle window, FileHandle file, const char* part, ImageRec* image,
                  const char* sentence, const char* text) {
    ShowMessageBox(window, sentence, text, "警告");
    FlipRows(image);
    CloseFile(file);
    PlatformRemove(part);
    return 0;
}

bool WriteAll(FileHandle file, const void* data, uint32_t count) {
    return WriteFileData(file, data, count) != -1;
}

// 1 written, 0 failed (reported), kNameTaken when a kNew publication found the name taken (nothing
// reported, nothing left behind).
int32_t WriteBmpFile(WindowHandle window, const char* path, ImageRec* image, Publish publish) {
    char part[300];
    const int length = std::snprintf(part, sizeof part, "%s.part", path);
    // A working file left by a killed write is simply replaced.
    const bool named = length > 0 && length < static_cast<int>(sizeof part) && PlatformNotAFile(path) == 0;
    FileHandle file = named ? OpenFileWrite(part) : nullptr;
    if (!file) {
        CannotOpen(window, path);
        return 0;
    }
    // An empty record has nothing to write; refuse it like a header that cannot be written.
    if (!image->info || !image->pixels) {
        ShowMessageBox(window, "Cannot write the picture's file header.", "ファイルヘッダが書き込めない",
                       "警告");
        CloseFile(file);
        PlatformRemove(part);
        return 0;
    }
    FlipRows(image);
    if (!WriteAll(file, image->fileHeader, sizeof image->fileHeader))
        return FailWrite(window, file, part, image, "Cannot write the picture's file header.",
                         "ファイルヘッダが書き込めない");
    if (!WriteAll(file, image->info, kBmpInfoHeaderSize))
        return FailWrite(window, file, part, image, "Cannot write the picture's information header.",
                         "インフォヘッダが書き込めない");
    const int32_t bits = ImageBitCount(*image);
    if (bits == 8 && !WriteAll(file, image->info + kBmpInfoHeaderSize, kColourTableSize))
        return FailWrite(window, file, part, image, "Cannot write the picture's colour table.",
                         "パレット書き込めない");
    // The header's size is trusted only as far as the rows in memory reach.
    int64_t bytes = static_cast<int64_t>(ImageWidth(*image)) * ImageHeight(*image) * (bits / 8);
    const int64_t held = static_cast<int64_t>(image->pitch) * image->height;
    if (bytes < 0 || bytes > held) bytes = held;
    // A disk that fills only when the data is flushed fails the rows as surely as a refused write.
    if (!WriteAll(file, image->pixels, static_cast<uint32_t>(bytes)) || PlatformFlush(file) != 1)
        return FailWrite(window, file, part, image, "Cannot write the picture's pixels.",
                         "ビット書き込めない");
    FlipRows(image);
    if (CloseFile(file) != 1) {
        PlatformRemove(part);
        ShowMessageBox(window, "Cannot write the picture's pixels.", "ビット書き込めない", "警告");
        return 0;
    }
    if (publish == Publish::kReplace ? PlatformRename(part, path) == 1 : PlatformLinkNew(part, path) == 1)
        return 1;
    PlatformRemove(part);
    int64_t seconds = 0;
    if (publish == Publish::kNew && PlatformFileWriteTime(path, &seconds) == 1) return kNameTaken;
    CannotOpen(window, path);
    return 0;
}

}  // namespace

int32_t WriteBMP(WindowHandle window, const char* path, ImageRec* image) {
    return WriteBmpFile(window, path, image, Publish::kReplace) == 1 ? 1 : 0;
}

void SaveScreenshot(ImageRec* image) {
    PlatformCreateFolder(kFolder);
    char name[50];
    int32_t result = kNameTaken;
    for (int32_t n = 0; result == kNameTaken; ++n) {
        std::snprintf(name, sizeof name, kNameFormat, n);
        FileHandle file = OpenFileRead(name);
        if (file) {
            CloseFile(file);
            continue;
        }
        result = WriteBmpFile(WindowInfo.window, name, image, Publish::kNew);
    }
    if (result != 1) ShowMessageBox(WindowInfo.window, "The screenshot was not saved.", "", "");
}
