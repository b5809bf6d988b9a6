// The replay selection scene (see replay_scene.h). Line i of the page shows and opens the file
// number the listing recorded for it, so a line always plays the file it names.
#include "frontend/replay_scene.h"

#include "base/pixels.h"
#include "content/interface_parts.h"
#include "devices/sound/sound.h"
#include "frontend/fade.h"
#include "frontend/front_draw.h"
#include "frontend/title.h"
#include "gfx/display.h"
#include "gfx/text.h"
#include "state/input_state.h"
#include "state/replay.h"
#include "state/scene.h"

int8_t ReplayCursor = 0;
int32_t ReplayPage = 0;
uint8_t ReplayChoice = 0;
int32_t ReplayListStale = 1;
int32_t ReplayFileCount = 0;

namespace {
constexpr int32_t kCursorRepeat = 15;
constexpr int32_t kReturnRepeat = 15;
constexpr int32_t kPageLines = kReplayListLines;

uint32_t ReplayLastFrame = 0;

// The lines the last listing filled.
int LineCount() {
    int n = 0;
    while (n < kPageLines && ReplayList[n][0] != '\0') ++n;
    return n;
}

// Counts the files from number 0 and lists ReplayPage again, first moving a page that lies past the
// last file back onto the last page (files may have gone since the page was chosen); a cursor past
// the page's items goes to the return item.
void RefreshPage() {
    ReplayFileCount = ListReplays(0);
    if (ReplayPage >= ReplayFileCount) {
        ReplayPage = ReplayFileCount > 0 ? (ReplayFileCount - 1) / kPageLines * kPageLines : 0;
    }
    if (ReplayPage < 0) ReplayPage = 0;
    if (ReplayPage != 0) ListReplays(ReplayPage);
    if (ReplayCursor > LineCount()) ReplayCursor = static_cast<int8_t>(LineCount());
    ReplayListStale = 0;
}

int DrawList() {
    if (ReplayFileCount == 0) {
        DrawPartLit(kPartNoReplays, 160 - PartWidth(kPartNoReplays) / 2, 50, true);
        return 0;
    }
    int n = 0;
    for (; n < kPageLines; ++n) {
        if (ReplayList[n][0] == '\0') break;
        DrawDesc ds = TextDesc(ReplayList[n], ScreenRect.left + 30, 50 + 10 * n);
        ds.scaleX = 1.2;
        ds.scaleY = 1.2;
        if (n == ReplayCursor) {
            ds.mode = DRAW_SCALE;
        } else {
            ds.mode = DRAW_SCALE_BLEND;
            ds.blend = kHalfBlend;
        }
        DrawString(ds, kTitleDigitBase, kLetterBase, 1);
    }
    return n;
}

void ChooseLine(WindowHandle window, int line) {
    // The number the listing recorded for the line; a line the page no longer has (files skipped by
    // the listing) falls back to the page's own numbering.
    const int32_t number = ReplayListNumbers[line] >= 0 ? ReplayListNumbers[line] : ReplayPage + line;
    char path[64];
    FormatReplayPath(number, path, sizeof path);
    if (!ReadReplayFile(window, path, ReplayRecords)) {
        // Changed or gone since it was listed: never played; the page is listed again.
        ReplayListStale = 1;
        return;
    }
    ReplayChoice = kReplayChoicePlay;
    FadeOutLevel = 10;
    ChoiceMade = 1;
    PlayConfirmSound();
    replayActive = 1;
}
}  // namespace

int32_t ReplayScene(WindowHandle window) {
    if (!FrameDue(ReplayLastFrame)) return 0;
    PollInput();
    if (ReplayListStale) RefreshPage();
    DrawPart(kPartOverlay, 0, 0, kOpaque, DRAW_BLEND, 10);
    DrawPart(kPartOptionsPicture, 0, 0, kOpaque, DRAW_BLEND, kHalfBlend);
    DrawPart(kPartReplayHeader, 0, 0, kTransparentIndex, DRAW_COPY, 0);
    const int n = DrawList();
    DrawPartLit(kPartBack, 20, 156, ReplayCursor == n);

    if (ReplayChoice == kReplayChoiceNone) {
        if (KeyTrigger(KeyState, kKeyUp, kCursorRepeat) && ReplayCursor > 0) {
            ReplayCursor--;
            PlayCursorSound();
        }
        if (KeyTrigger(KeyState, kKeyDown, kCursorRepeat) && ReplayCursor < n) {
            ReplayCursor++;
            PlayCursorSound();
        }
        if (KeyTrigger(KeyState, kKeyLeft, kCursorRepeat) && ReplayPage > 0) {
            ReplayPage -= kPageLines;
            ListReplays(ReplayPage);
            PlayCursorSound();
        }
        if (KeyTrigger(KeyState, kKeyRight, kCursorRepeat) && ReplayPage < ReplayFileCount - kPageLines) {
            ReplayPage += kPageLines;
            ReplayCursor = static_cast<int8_t>(ReplayPage % kPageLines);
            ListReplays(ReplayPage);
            PlayCursorSound();
        }
    }
    if (FadeInLevel >= 10) {
        FadeInStep();
        PresentFrame(window);
        return 0;
    }
    if (KeyTrigger(KeyState, kKeyEnter, kReturnRepeat)) {
        // Judged on the items drawn this frame, even when paging in this frame changed the list: the
        // choice is what the player saw highlighted.
        if (ReplayCursor == n) {
            ReplayChoice = kReplayChoiceBack;
            FadeOutLevel = 10;
            ChoiceMade = 1;
            PlayConfirmSound();
        } else if (ReplayCursor >= 0 && ReplayCursor < kPageLines) {
            ChooseLine(window, ReplayCursor);
        }
    }
    if (ReplayChoice != kReplayChoiceNone) {
        FadeOutStep();
        if (FadeOutLevel > 100) {
            if (ReplayChoice == kReplayChoiceBack) {
                CurrentScene = TitleMenuScene;
                replayActive = 0;
            } else {
                CurrentScene = GameStartStep;
                StopSoundSlot(kSlotTitleMusic);
            }
            ChoiceMade = 0;
            ReplayChoice = kReplayChoiceNone;
            FadeInLevel = 100;
            ReplayListStale = 1;
        }
    }
    PresentFrame(window);
    return 0;
}
