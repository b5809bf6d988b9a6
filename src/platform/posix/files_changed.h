// For a backend whose file system must be told when the user's files change (the browser's, kept in
// IndexedDB): called after each write file is closed and after each rename, link or removal. Null,
// as everywhere else, when nothing needs telling.
#pragma once

extern void (*FilesChangedHook)();
