// What the program does differently in a web browser, for the browser build's entry alone
// (ZELVANE_WEB): the page has prepared the user folder (IndexedDB) before the program starts, and the
// main loop runs from the page's animation frames instead of a loop that waits.
#pragma once
#include <cstdint>

// Makes the user folder (kept in IndexedDB) the working folder: it reaches the preloaded data
// through one link per data folder, and is given the data's own files (a replay shipped with the
// data) where it has none of that name. False, after a line on stderr, when it cannot be used.
bool BrowserPrepareFolders();

// Tells the page that the start-up reached `what` ("loading done", "logo", "title"): web/index.html
// keeps the moment and prints how long each part of the start took.
void BrowserMark(const char* what);

// One turn of the main loop: true when the program is to end, with *exitCode. A turn may wait for
// the page (a save reaching IndexedDB); the loop pauses meanwhile and the turn goes on where it was.
using BrowserStep = bool (*)(int32_t* exitCode);
// At the end, still inside the last turn: the teardown, returning the code the program exits with.
using BrowserFinish = int32_t (*)(int32_t exitCode);
// Calls step once per animation frame until it says to end, then finish; the program then exits
// with finish's code (the page's onExit sees it). Called once, from main(), which it never returns
// to: the first turn comes from the page after main() is gone.
[[noreturn]] void BrowserRunMainLoop(BrowserStep step, BrowserFinish finish);
