// Start-up files cut down to the smallest that still load: a one-pixel frame picture, a sheet name
// with no terminator, sound counts far past the tables. Under the sanitizers nothing may read or
// write outside a buffer, through the set-up, the game frames and every screen.
#include <cstdio>
#include <vector>

#include "content/bmp_writer.h"
#include "gfx/screenshot.h"
#include "play/game_fixture.h"
#include "play/game_screens.h"
#include "script/script_file.h"

namespace {

using GameInitHostile = GameFixture;

// Reads the script, keeps its first 4 bytes as they are, and lets `change` edit the rest in place
// as a ScriptImage. A file of any other size fails the test and comes back unedited, so the copy
// never runs past `image`.
std::vector<uint8_t> ScriptWith(const char* path, void (*change)(ScriptImage*)) {
    static ScriptImage image;
    std::vector<uint8_t> file = game_content::ReadBytes(path);
    EXPECT_EQ(file.size(), 4 + sizeof image);
    if (file.size() != 4 + sizeof image) return file;
    std::memcpy(&image, file.data() + 4, sizeof image);
    change(&image);
    std::vector<uint8_t> out(4 + sizeof image);
    std::memcpy(out.data(), file.data(), 4);
    std::memcpy(out.data() + 4, &image, sizeof image);
    return out;
}

TEST_F(GameInitHostile, TinyPicturesAndRunawayCountsStayInside) {
    Picture8 tiny;
    tiny.width = 1;
    tiny.height = 1;
    tiny.pixels.assign(1, 3);
    ASSERT_TRUE(game_content::WriteBytes("Data/BB.hcs", WrapHcs(WriteBmp8(tiny))));
    // Filling every sound name to its full size leaves no terminating zero, so a plain string read
    // would run on into the next entry.
    ASSERT_TRUE(game_content::WriteBytes("data/Jiki.spt", ScriptWith("data/Jiki.spt", [](ScriptImage* s) {
                                             s->soundCount = 0x7FFFFFFF;
                                             for (auto& n : s->sounds)
                                                 std::memset(n.name, 'a', sizeof n.name);
                                         })));
    // A count below zero tests the other end of the range, this time in the stage set-up.
    ASSERT_TRUE(game_content::WriteBytes(
        "data/Stage1Emy.spt", ScriptWith("data/Stage1Emy.spt", [](ScriptImage* s) { s->soundCount = -5; })));
    StartGame();
    for (int i = 0; i < 50; ++i) Frame();
    // Each round runs every screen with Enter down, then repeats the pause menu hidden with the
    // screenshot key down.
    for (int screen = 0; screen < 6; ++screen) {
        KeyState[kKeyEnter] = 0x80;
        PauseMenu();
        ContinueScreen();
        SaveReplayCursor = 1;
        SaveReplayQuestion();
        StageClearScreen();
        ReplayPauseMenu();
        GameStatus.menuHidden = 1;
        KeyState[GameStatus.gameKeys[SystemData.slotScreenshot]] = 0x80;
        PauseMenu();
        SaveScreenshot(&SnapshotImage);
        // Forgets the held keys, so Enter counts as a fresh press again in the next round.
        std::memset(KeyHeld, 0, sizeof KeyHeld);
    }
    // Starts from the file already changed above, so the runaway sound count is still in it. Here
    // GameInit must refuse the script and go to shutdown.
    ASSERT_TRUE(game_content::WriteBytes("data/Jiki.spt", ScriptWith("data/Jiki.spt", [](ScriptImage* s) {
                                             std::memset(s->sheetName, 'b', sizeof s->sheetName);
                                         })));
    EXPECT_EQ(GameInit(nullptr), 0);
    EXPECT_EQ(CurrentScene, ShutdownScene);
}

}  // namespace
