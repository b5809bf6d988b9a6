// Modal message box with an OK button, for failures the user must see. The message is a short English
// sentence (naming the file where there is one), then the system's own Japanese text. Every backend
// writes one line "caption: sentence text" on stderr; the SDL backend also shows a box with the
// sentence on its first line, which any desktop font can draw.
#pragma once
#include <string>
#include <string_view>

#include "platform/window.h"

// Called by the failing operation itself (loaders, device start-up, the single-instance check);
// owner may be null; text and caption may be empty.
void ShowMessageBox(WindowHandle owner, const char* sentence, const char* text, const char* caption);

// `bytes` with every byte that is not part of a well-formed UTF-8 sequence (a stray, truncated,
// overlong or surrogate sequence) replaced by '?', so that what reaches a terminal or a box is text.
std::string ValidUtf8(std::string_view bytes);
