// Screenshots: the frozen game picture saved from the pause menu as a numbered 8-bit bitmap,
// "衛星写真/衛星写真%03d.bmp" under the first number that no file holds yet.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "gfx/window_info.h"
#include "platform/window.h"

// Creates the folder, takes the first free number and writes the image there; a failed write adds a
// box saying the screenshot was not saved (the system's own was empty) after WriteBMP's own. A number is
// taken only by a complete file: one that another process takes meanwhile is passed over. Message boxes
// belong to the window of WindowInfo.
void SaveScreenshot(ImageRec* image);
// Writes the image's file header, information header, colour table (8-bit images) and rows bottom-up
// to "PATH.part", flushes it and moves it over `path`, so that `path` only ever holds a whole file.
// 1 written; 0 after a "警告" message box naming the step that failed (the working file is removed).
// The image is top-down again on return whatever happens.
int32_t WriteBMP(WindowHandle window, const char* path, ImageRec* image);
