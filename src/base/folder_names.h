// The check that keeps names taken from content files inside the folder they are joined to. A pure
// string test: nothing is opened.
#pragma once
#include <cstddef>

// Whether the first `length` characters of a name taken from a content file stay inside the folder
// they are joined to: not absolute, no ".." component ('/' and '\' both separate) and no ':' (a
// drive or a file's stream on Windows).
bool StaysInFolder(const char* name, size_t length);
