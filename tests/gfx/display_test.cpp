// The display device over the headless video layer: what a present shows in each mode (the frame's
// own colour table windowed, the palette handed over in full screen, only the present clip copied),
// the set-up failures with their messages, and the mode switch toggling back and forth.
#include "gfx/display.h"

#include <gtest/gtest.h>

#include "gfx_fixtures.h"

using namespace gfxtest;

namespace {

// Gives each test a new 320 by 240 window and frame, but makes no display: a test first chooses
// WindowInfo.fullScreen and then calls CreateDisplay itself, so the mode has to be set before that
// call. The window record, the frame and the present clip are globals shared with the code under
// test, so TearDown puts back or clears each one.
class DisplayTest : public testing::Test {
  protected:
    void SetUp() override {
        Headless();
        // The copy has to be taken before the fields below change, as TearDown writes it back
        // whole. That is why tests can set fullScreen and leave it.
        savedInfo_ = WindowInfo;
        WindowInfo.displayWidth = 320;
        WindowInfo.displayHeight = 240;
        WindowInfo.displayDepth = 8;
        window_ = CreateAppWindow("display test", 320, 240, false);
        FreeImage(&FrameImage);
        FrameImage = MakeImage(320, 240);
        // Each pixel depends on its place, modulo 256, so a shifted row or column shows up: pixel
        // (300, 100) holds 400 - 256 = 144.
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) At(FrameImage, x, y) = static_cast<uint8_t>(x + y);
        // Entries are four bytes in the order blue, green, red, unused. Entry 200 becomes blue
        // 200, green 100, red 7, the three values the windowed test reads back.
        for (int i = 0; i < 256; ++i) {
            uint8_t* bgr = FrameImage.info + kBmpInfoHeaderSize + 4 * i;
            bgr[0] = static_cast<uint8_t>(i), bgr[1] = static_cast<uint8_t>(i / 2), bgr[2] = 7;
        }
    }
    void TearDown() override {
        // The display goes before the window it was made for. Some tests have already released it
        // or never got one, so this call has to be harmless with no display present.
        ReleaseDisplay();
        DestroyAppWindow(window_);
        FreeImage(&FrameImage);
        WindowInfo = savedInfo_;
        SetPresentClip(RectRec{0, 0, 0, 0});
    }
    WindowInfoRec savedInfo_;
    WindowHandle window_ = nullptr;
};

int32_t ReloadCount = 0;
// Returns the running count rather than a fixed value, so a caller that passes the result on can
// be checked against the number of reloads.
int32_t CountingReload(WindowHandle) {
    return ++ReloadCount;
}

}  // namespace

TEST_F(DisplayTest, WindowedShowsTheWholeFrameWithItsOwnColourTable) {
    WindowInfo.fullScreen = 0;
    ASSERT_EQ(CreateDisplay(window_, 320, 240, 8), 1);
    SetPresentClip(RectRec{10, 10, 20, 20});  // used by full screen only
    EXPECT_EQ(PresentFrame(window_), 1);
    ASSERT_NE(VideoLastPixels(), nullptr);
    // All 76,800 bytes must match although the clip covers only 10 by 10 pixels, which shows that
    // the windowed present takes no notice of it.
    EXPECT_EQ(0, std::memcmp(VideoLastPixels(), FrameImage.pixels, 320 * 240));
    const VideoColor* pal = VideoLastPalette();
    EXPECT_EQ(pal[200].red, 7);
    EXPECT_EQ(pal[200].green, 100);
    EXPECT_EQ(pal[200].blue, 200);
}

TEST_F(DisplayTest, FullScreenCopiesOnlyThePresentClipAndUsesTheHandedPalette) {
    WindowInfo.fullScreen = 1;
    ASSERT_EQ(CreateDisplay(window_, 320, 240, 8), 1);
    PaletteEntry entries[256];
    // Red runs backwards, so entry 10 has red 245, where the frame's own colour table has 7. The
    // flags value 9 is handed in to show that it comes out as 0.
    for (int i = 0; i < 256; ++i) entries[i] = PaletteEntry{static_cast<uint8_t>(255 - i), 1, 2, 9};
    ASSERT_EQ(SetDisplayPalette(window_, entries), 1);
    SetPresentClip(RectRec{0, 0, 320, 240});
    // This first present, with the clip over the whole picture, lays down the x + y pattern that
    // must survive outside the smaller clip of the second one.
    PresentFrame(window_);
    // Only the clip (trimmed like a plain copy, right and bottom exclusive) changes the next frame.
    std::memset(FrameImage.pixels, 0xAB, 320 * 240);
    SetPresentClip(RectRec{-5, 100, 30, 102});
    PresentFrame(window_);
    const uint8_t* shown = VideoLastPixels();
    // The samples sit on both sides of each clip edge: rows 99 and 100, rows 101 and 102, columns
    // 29 and 30. The clip's left of -5 must act as 0.
    for (int y : {99, 100, 101, 102})
        for (int x : {0, 29, 30, 319}) {
            const bool inside = y >= 100 && y < 102 && x < 30;
            EXPECT_EQ(shown[y * 320 + x], inside ? 0xAB : static_cast<uint8_t>(x + y)) << x << "," << y;
        }
    EXPECT_EQ(VideoLastPalette()[10].red, 245);
    EXPECT_EQ(VideoLastPalette()[10].flags, 0);
}

TEST_F(DisplayTest, EveryRowIsStagedWhateverTheFramePitchAndClip) {
    // A frame of exactly the picture's width goes out as one block; a wider one row by row.
    const struct {
        // The width of the frame, not of the display, which stays 320. At 324 each frame row has
        // four bytes more than are shown, so copying it as one block would slant the picture.
        int32_t width;
        int32_t fullScreen;
        RectRec clip;
    } cases[] = {
        {320, 0, {0, 0, 0, 0}},     {324, 0, {0, 0, 0, 0}},     {320, 1, {0, 0, 320, 240}},
        {324, 1, {0, 0, 320, 240}}, {320, 1, {0, 7, 320, 233}}, {320, 1, {1, 0, 320, 240}},
    };
    for (const auto& c : cases) {
        // The old frame is freed before its record is overwritten, or its memory would be lost.
        // The colour table filled in SetUp goes with it, so this test compares pixels only.
        FreeImage(&FrameImage);
        FrameImage = MakeImage(c.width, 240);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < c.width; ++x) At(FrameImage, x, y) = static_cast<uint8_t>(x * 3 + y);
        WindowInfo.fullScreen = c.fullScreen;
        ASSERT_EQ(CreateDisplay(window_, 320, 240, 8), 1);
        if (c.fullScreen) {
            ASSERT_EQ(SetDisplayPalette(window_, DisplayPalette), 1);
        }
        SetPresentClip(RectRec{0, 0, 320, 240});
        PresentFrame(window_);
        // A second pattern tells newly copied pixels from old ones. The two agree where x equals 2
        // * y modulo 128, for example 7 at (2, 1), so it is the mass of other pixels that proves
        // the copy.
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < c.width; ++x) At(FrameImage, x, y) = static_cast<uint8_t>(x + y * 5);
        SetPresentClip(c.clip);
        PresentFrame(window_);
        const uint8_t* shown = VideoLastPixels();
        ASSERT_NE(shown, nullptr);
        // Counting gives one message for a bad case instead of up to 76,800.
        int wrong = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                // In a window every pixel counts as inside, so the empty clips in the table do not
                // matter. In full screen the clip {0, 7, 320, 233} must leave rows 0 to 6 and 233
                // to 239 with the first pattern.
                const bool inside = !c.fullScreen || (x >= c.clip.left && x < c.clip.right &&
                                                      y >= c.clip.top && y < c.clip.bottom);
                wrong += shown[y * 320 + x] != static_cast<uint8_t>(inside ? x + y * 5 : x * 3 + y);
            }
        EXPECT_EQ(wrong, 0) << "width " << c.width << ", full screen " << c.fullScreen << ", clip top "
                            << c.clip.top;
        ReleaseDisplay();
    }
}

TEST_F(DisplayTest, APictureNothingShowsOrKeepsIsNotStaged) {
    WindowInfo.fullScreen = 0;
    ASSERT_EQ(CreateDisplay(window_, 320, 240, 8), 1);
    VideoSetKeepPicture(false);
    // The counter runs on across presents, so only its difference is compared. It must rise even
    // when no picture is kept.
    const uint32_t before = VideoTiming().presents;
    EXPECT_EQ(PresentFrame(window_), 1);
    EXPECT_EQ(VideoTiming().presents, before + 1);
    EXPECT_EQ(VideoLastPixels(), nullptr);
    VideoSetKeepPicture(true);
    PresentFrame(window_);
    ASSERT_NE(VideoLastPixels(), nullptr);
    EXPECT_EQ(0, std::memcmp(VideoLastPixels(), FrameImage.pixels, 320 * 240));
}

TEST_F(DisplayTest, PresentingTheSameFrameStagesNothingUnlessTheLastStagingCannotStand) {
    // After a present, the frame buffer is changed behind the display's back: a present of the same
    // frame that stands on the last staging still shows the old picture, one that cannot stages anew.
    enum Between { kNothing, kOtherPresent, kClipMoved, kDisplayMade, kNotKept };
    // Each case names what happens between the present and the repeat. The clip appears in both
    // modes because moving it spoils the last staging in full screen only.
    const struct {
        Between between;
        int32_t fullScreen;
        bool staysOld;
    } cases[] = {
        {kNothing, 0, true},   {kNothing, 1, true},      {kOtherPresent, 0, false}, {kClipMoved, 1, false},
        {kClipMoved, 0, true}, {kDisplayMade, 0, false}, {kNotKept, 0, false},
    };
    for (const auto& c : cases) {
        std::memset(FrameImage.pixels, 1, 320 * 240);
        WindowInfo.fullScreen = c.fullScreen;
        ASSERT_EQ(CreateDisplay(window_, 320, 240, 8), 1);
        if (c.fullScreen) {
            ASSERT_EQ(SetDisplayPalette(window_, DisplayPalette), 1);
        }
        SetPresentClip(RectRec{0, 0, 320, 240});
        PresentFrame(window_);
        std::memset(FrameImage.pixels, 2, 320 * 240);
        // Static storage starts as zeros, so if this other picture were still showing, the pixel
        // read at the end would be 0, which is neither the old 1 nor the new 2.
        static uint8_t other[320 * 240];
        VideoColor colours[256] = {};
        if (c.between == kOtherPresent) VideoPresent(other, 320, colours);
        if (c.between == kClipMoved) SetPresentClip(RectRec{0, 0, 320, 239});
        if (c.between == kDisplayMade) {
            // Made again without a release in between: the new display must not rely on a picture
            // staged for the previous one.
            ASSERT_EQ(CreateDisplay(window_, 320, 240, 8), 1);
        }
        if (c.between == kNotKept) {
            // A present with keeping switched off leaves no picture behind, so the repeat has
            // nothing to stand on even though keeping is on again by then.
            VideoSetKeepPicture(false);
            PresentFrame(window_);
            VideoSetKeepPicture(true);
        }
        const uint32_t before = VideoTiming().presents;
        EXPECT_EQ(PresentSameFrame(window_), 1);
        EXPECT_EQ(VideoTiming().presents, before + 1);
        ASSERT_NE(VideoLastPixels(), nullptr);
        // Pixel (100, 100) lies inside both the full clip and the one shortened to 239 rows, so a
        // new staging reaches it in every case.
        EXPECT_EQ(VideoLastPixels()[100 * 320 + 100], c.staysOld ? 1 : 2)
            << "between " << c.between << ", full screen " << c.fullScreen;
        ReleaseDisplay();
    }
}

TEST_F(DisplayTest, FailuresShowTheirMessagesInOrder) {
    // A full-screen mode other than 320 x 240 x 8 is not available: that box, then the failure.
    WindowInfo.fullScreen = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(CreateDisplay(window_, 640, 480, 8), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              ": Full screen needs the 320x240 256-colour mode.\n"
              "DirectDraw: The display could not be set up. DirectDrawオブジェクトのセットアップの失敗\n");
    // A palette with no device behind it.
    testing::internal::CaptureStderr();
    // Relies on the CreateDisplay above having failed: SetUp makes no display either, so there is
    // no device to take the palette.
    EXPECT_EQ(SetDisplayPalette(window_, DisplayPalette), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Palette: The palette could not be made. Palette作成失敗\n"
              "DirectDraw: The display could not be set up. DirectDrawオブジェクトのセットアップの失敗\n");
}

TEST_F(DisplayTest, SwitchingTwiceReturnsToTheFirstMode) {
    WindowInfo.fullScreen = 0;
    ASSERT_EQ(CreateDisplay(window_, 320, 240, 8), 1);
    ReloadCount = 0;
    // The counter was just reset, so the first reload returns 1, and the switch must hand that on.
    EXPECT_EQ(SwitchDisplayMode(window_, CountingReload), 1);  // the reload function's result
    EXPECT_EQ(WindowInfo.fullScreen, 1);
    EXPECT_EQ(DisplayDevice.created, 1);
    // WindowInfo holds the chosen mode and DisplayDevice the mode in force. Both are checked, as a
    // switch that changed only one would leave them at odds.
    EXPECT_EQ(DisplayDevice.fullScreen, 1);
    SwitchDisplayMode(window_, CountingReload);
    EXPECT_EQ(WindowInfo.fullScreen, 0);
    EXPECT_EQ(DisplayDevice.fullScreen, 0);
    EXPECT_EQ(ReloadCount, 2);
}
