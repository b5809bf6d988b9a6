// The replay selection scene: the saved replays of the folder "Replay" as pages of up to ten lines
// (file name, date and time), a return item below them, and the Return key that either goes back to
// the title menu or loads the chosen file and starts its playback through the game-start step. After
// a playback the start-up loading scene brings the watcher back here.
#pragma once
#include <cstdint>

#include "platform/window.h"

extern int8_t ReplayCursor;   // line of the page, or the line count for the return item
extern int32_t ReplayPage;    // file number of the page's first line: 0, 10, 20, ...
extern uint8_t ReplayChoice;  // 0 none, 1 back to the title menu, 2 play the chosen replay
// 1 while ReplayList may hold another page than ReplayPage (the loading scene lists from file 0
// after every game): the scene counts the files and lists its own page again on its next frame.
extern int32_t ReplayListStale;
// The first replay number that cannot be opened, counted when the list is refreshed.
extern int32_t ReplayFileCount;

enum : uint8_t {
    kReplayChoiceNone = 0,
    kReplayChoiceBack = 1,
    kReplayChoicePlay = 2,
};

// Installed by the title menu, and by the start-up loading scene after a playback.
int32_t ReplayScene(WindowHandle window);
