// For a backend whose file system must be told when the user's files change (the browser's, kept in
// IndexedDB): called after each write file is closed unflushed (a file written in place) and after
// each rename, link or removal, before the change counts as done. True once the change has reached
// the backend's storage; false when it could not, which fails the file call as a failed fsync would.
// Null, as everywhere else, when nothing needs telling.
#pragma once

extern bool (*FilesChangedHook)();
