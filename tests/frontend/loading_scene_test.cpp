// The start-up loading scene over a small data folder made here: what one run leaves behind, what a
// second run does again and what it skips, and the shutdown when a picture is missing.
#include "frontend/loading_scene.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "content/bmp_writer.h"
#include "devices/sound/sound.h"
#include "devices/sound_fixtures.h"
#include "frontend/fade.h"
#include "frontend/replay_scene.h"
#include "frontend/title.h"
#include "gfx/blend_tables.h"
#include "gfx/display.h"
#include "gfx/text.h"
#include "gfx/window_info.h"
#include "platform/audio.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "state/input_state.h"
#include "state/replay.h"
#include "state/scene.h"
#include "state/settings.h"

namespace {

namespace fs = std::filesystem;

// Pixel i holds (i + seed) % 251. Because 251 does not divide the 320-pixel width, neighbouring
// rows differ: with seed 0, pixel 1 is 1 and pixel 321 is 70. The palette channels differ too, so
// swapped colours show up: entry 200 is red 200, green 55, blue 100.
Picture8 TestPicture(int32_t width, int32_t height, int seed) {
    Picture8 picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(size_t(width) * height);
    for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = uint8_t((i + seed) % 251);
    for (int i = 0; i < 256; ++i)
        picture.palette[i] = Rgb{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2 + seed)};
    return picture;
}

// SetUp builds a complete data folder, makes it the working directory and presets the globals the
// scene has to change. A test then calls LoadingScene directly and compares those globals and the
// audio log.
class LoadingSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlatformInit(true);
        // Must be read before the directory changes below, since TearDown returns to it.
        oldDir_ = fs::current_path();
        dir_ = TestFolder("zelvane_loading_scene");
        fs::create_directories(dir_ / "Data");
        fs::create_directories(dir_ / "Sound");
        fs::create_directories(dir_ / "Replay");
        // From here on the relative "Data/", "Sound/" and "Replay/" paths resolve inside the test
        // folder.
        fs::current_path(dir_);

        // Kept as a member because the tests compare the loaded pixels and palette with it.
        frame_ = TestPicture(320, 240, 0);
        WriteBytes("Data/BB.hcs", WrapHcs(WriteBmp8(frame_)));
        WriteBytes("Data/Sheet.bmp", WriteBmp8(TestPicture(16, 8, 3)));
        static PartsTableFile table;
        // The static object survives between tests, so it is cleared before its bytes are written
        // out as the file.
        table = PartsTableFile{};
        std::strcpy(table.sheetName, "Sheet.bmp");
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&table);
        WriteBytes("Data/Title.gpt", std::vector<uint8_t>(raw, raw + sizeof table));
        // Ready-made tables, so that the run reads them instead of computing them.
        BlendTableList list;
        MakeBlendTableList(&list);
        for (int i = 0; i < list.count; ++i)
            WriteBytes(list.names[i], std::vector<uint8_t>(kBlendTableSize, 7));
        WriteBytes("Sound/syutujin.mid", MinimalMidi());
        WriteBytes("Sound/MetalC@11.wav", SquareWav(100, 1000));
        WriteBytes("Sound/MetalD@11.wav", SquareWav(200, 1000));
        // Four bytes are less than a full replay, but these two files still count towards the
        // ReplayFileCount of 2 expected below.
        WriteBytes("Replay/Replay00.rep", {1, 2, 3, 4});
        WriteBytes("Replay/Replay01.rep", {1, 2, 3, 4});

        SoundLogFile = (dir_ / "audio.log").string();
        ASSERT_EQ(CreateSound(nullptr), 1);

        ScreenRect = RectRec{0, 0, 320, 240};
        PresentClip = RectRec{};
        PartsTable = PartsTableFile{};
        DefaultSystemData(&SystemData);
        std::memset(SystemData.keyTable, 0, sizeof SystemData.keyTable);
        // The two volumes differ, so the log shows which setting went to which sound path: -600 to
        // path 0, -1200 to path 1.
        SystemData.effectVolume = -600;
        SystemData.musicVolume = -1200;
        WindowInfo.fullScreen = 0;
        // With 0 here the first run loads the menu sounds; the scene sets it to 1, and a later run
        // then skips them.
        MenuSoundsLoaded = 0;
        ChoiceMade = 1;
        replayActive = 0;
        // No listing can give -5, so finding it afterwards proves the replay folder was not
        // counted.
        ReplayFileCount = -5;
        ReplayListStale = 0;
        CurrentScene = nullptr;
    }
    // The globals outlive the fixture, so images, palette, display and log path are given up here.
    // The sound is released while the log path is still set.
    void TearDown() override {
        ReleaseSound();
        FreeImage(&FrameImage);
        FreeImage(&PartsImage);
        DeleteGdiPalette(&GdiPaletteHandle);
        ReleaseDisplay();
        SoundLogFile.clear();
        fs::current_path(oldDir_);
    }
    // Returns the whole log since SetUp, so the entries of several runs in one test add up.
    std::string Log() const { return ReadText((dir_ / "audio.log").string()); }

    fs::path oldDir_;
    fs::path dir_;
    Picture8 frame_;
};

TEST_F(LoadingSceneTest, FirstRunLoadsEverythingInOrder) {
    ASSERT_EQ(LoadingScene(nullptr), 1);
    // With replayActive at 0 the scene leads on to the logo; the second-run test sets it to 1 and
    // gets the replay selection.
    EXPECT_EQ(CurrentScene, &LogoScene);
    EXPECT_EQ(ChoiceMade, 0);
    EXPECT_EQ(PresentClip.right, 320);
    EXPECT_EQ(PresentClip.bottom, 240);
    // Default slots: attack A 0, attack B 1, confirm 2, pause 10, screenshot 5.
    EXPECT_EQ(SystemData.keyTable[0], kKeyZ);
    EXPECT_EQ(SystemData.keyTable[1], kKeyX);
    EXPECT_EQ(SystemData.keyTable[2], kKeyEnter);
    EXPECT_EQ(SystemData.keyTable[10], kKeyEscape);
    EXPECT_EQ(SystemData.keyTable[5], kKeyF12);

    ASSERT_NE(FrameImage.pixels, nullptr);
    // Second pixel of the second row, value 70. An image loaded upside down would have 108 here,
    // taken from row 238.
    EXPECT_EQ(FrameImage.pixels[321], frame_.pixels[321]);
    // The sheet is 16 x 8, so a height of 8 shows that the picture named in Title.gpt was loaded.
    EXPECT_EQ(ImageHeight(PartsImage), 8);
    for (int i : {0, 97, 255}) {
        EXPECT_EQ(DisplayPalette[i].red, frame_.palette[i].red) << i;
        EXPECT_EQ(DisplayPalette[i].green, frame_.palette[i].green) << i;
        EXPECT_EQ(DisplayPalette[i].blue, frame_.palette[i].blue) << i;
        EXPECT_EQ(DisplayPalette[i].flags, 0) << i;
    }
    EXPECT_NE(GdiPaletteHandle, nullptr);
    EXPECT_EQ(BlendTables[0][1000], 7);
    // Last entry of a 256 x 256 table (255 * 256 + 255); the 7 comes from the files written in
    // SetUp.
    EXPECT_EQ(BlendTables[14][65535], 7);
    EXPECT_EQ(ReplayFileCount, 2);
    EXPECT_EQ(ReplayListStale, 1);
    EXPECT_EQ(DisplayDevice.hasPalette, 0) << "no hardware palette in a window";

    EXPECT_EQ(MenuSoundsLoaded, 1);
    for (int32_t slot : {97, 98, 99}) EXPECT_TRUE(AudioSlotLoaded(slot)) << slot;
    // The exact text fixes the order as well: both volumes first, then slots 99, 98 and 97.
    EXPECT_EQ(Log(),
              "volume 0 -600 ok\nvolume 1 -1200 ok\n"
              "load 99 midi Sound/syutujin.mid ok\nload 98 wav Sound/MetalD@11.wav ok\n"
              "load 97 wav Sound/MetalC@11.wav ok\n");
}

TEST_F(LoadingSceneTest, SecondRunResetsKeysVolumesAndPicturesButKeepsTheSounds) {
    ASSERT_EQ(LoadingScene(nullptr), 1);
    std::string firstLog = Log();

    // What a game leaves behind: a volume changed in the pause menu, a drawn frame, a watched replay.
    SetSoundVolume(kSoundPathEffects, -3000);
    // The picture has 0 at this pixel, so 0xEE can only disappear if the frame is loaded again.
    FrameImage.pixels[0] = 0xEE;
    SystemData.keyTable[0] = 0;
    ChoiceMade = 1;
    replayActive = 1;
    ASSERT_EQ(LoadingScene(nullptr), 1);

    EXPECT_EQ(CurrentScene, &ReplayScene);
    EXPECT_EQ(ChoiceMade, 0);
    EXPECT_EQ(SystemData.keyTable[0], kKeyZ);
    EXPECT_EQ(FrameImage.pixels[0], frame_.pixels[0]);
    EXPECT_EQ(AudioVolume(kSoundPathEffects), -600);
    EXPECT_EQ(Log(), firstLog + "volume 0 -3000 ok\nvolume 0 -600 ok\nvolume 1 -1200 ok\n")
        << "the menu sounds are not loaded again";
}

TEST_F(LoadingSceneTest, FullScreenHandsThePaletteToTheDisplay) {
    WindowInfo.fullScreen = 1;
    WindowHandle window = CreateAppWindow("loading scene test", 320, 240, true);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(CreateDisplay(window, 320, 240, 8), 1);
    for (int run = 0; run < 2; ++run) {
        // Cleared before each pass, so the second pass proves that a repeated run hands the
        // palette over again.
        DisplayDevice.hasPalette = 0;
        ASSERT_EQ(LoadingScene(window), 1);
        EXPECT_EQ(DisplayDevice.hasPalette, 1) << run;
        EXPECT_EQ(DisplayDevice.palette[200].red, frame_.palette[200].red) << run;
        EXPECT_EQ(DisplayDevice.palette[200].blue, frame_.palette[200].blue) << run;
    }
    // The display was created on this window, so it is released before the window is destroyed.
    ReleaseDisplay();
    DestroyAppWindow(window);
}

TEST_F(LoadingSceneTest, MissingPictureShutsDownAndSkipsTheRest) {
    const char* const missing[] = {"Data/BB.hcs", "Data/Sheet.bmp", "Data/Title.gpt"};
    for (const char* file : missing) {
        SCOPED_TRACE(file);
        fs::rename(file, std::string(file) + ".away");
        // SetUp runs once per test, not per file, so the state the checks rely on is reset for
        // each missing file. LoadingFailed is not set by the fixture at all.
        PartsTable = PartsTableFile{};
        ReplayFileCount = -5;
        CurrentScene = nullptr;
        LoadingFailed = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadingScene(nullptr), 0);
        // Ends the capture; GoogleTest allows one stderr capture at a time, so the next pass could
        // not start its own otherwise.
        std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(CurrentScene, &ShutdownScene);
        EXPECT_EQ(LoadingFailed, 1) << "the process is to end with exit code 1";
        EXPECT_NE(messages.find("LoadBMP"), std::string::npos) << messages;
        EXPECT_EQ(MenuSoundsLoaded, 0);
        EXPECT_EQ(ReplayFileCount, -5);
        // Put back so that the next pass lacks exactly one file.
        fs::rename(std::string(file) + ".away", file);
    }
    // The log covers all three passes. Only "load " entries are ruled out; volume lines may be
    // there.
    EXPECT_EQ(Log().find("load "), std::string::npos) << "no sound is loaded after a failed picture";
}

TEST_F(LoadingSceneTest, SheetNamesOutsideTheDataFolderAreRefused) {
    // Each of these names an existing picture, but from outside "Data/".
    fs::create_directories("Pics");
    WriteBytes("Pics/Sheet.bmp", WriteBmp8(TestPicture(16, 8, 3)));
    WriteBytes("Top.bmp", WriteBmp8(TestPicture(16, 8, 3)));
    const std::string absolute = (dir_ / "Top.bmp").string();
    const char* const names[] = {"../Top.bmp", "../Pics/Sheet.bmp", absolute.c_str(), "..\\Top.bmp"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        static PartsTableFile table;
        table = PartsTableFile{};
        // Bounded because the length of the absolute name depends on where the test folder lies.
        std::snprintf(table.sheetName, sizeof table.sheetName, "%s", name);
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&table);
        WriteBytes("Data/Title.gpt", std::vector<uint8_t>(raw, raw + sizeof table));
        CurrentScene = nullptr;
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadingScene(nullptr), 0);
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(CurrentScene, &ShutdownScene);
        // The space after "Data/" matters: a message that only quotes a path such as
        // Data/Title.gpt does not match.
        EXPECT_NE(messages.find("Data/ "), std::string::npos) << messages;
    }
    // Names that merely contain dots stay allowed.
    fs::copy_file("Data/Sheet.bmp", "Data/a..b.bmp");
    static PartsTableFile table;
    table = PartsTableFile{};
    std::strcpy(table.sheetName, "a..b.bmp");
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&table);
    WriteBytes("Data/Title.gpt", std::vector<uint8_t>(raw, raw + sizeof table));
    // The two dots here are part of a file name, not a step to the parent folder. Success also
    // shows that the refused runs before it leave nothing that blocks a later load.
    EXPECT_EQ(LoadingScene(nullptr), 1);
}

}  // namespace
