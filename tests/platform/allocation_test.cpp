// Test that the offline backend's per-frame calls, music rendering included, allocate nothing.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/music.h"
#include "platform/offline/offline.h"
#include "platform/window.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/test_module.h"

using countingalloc::count;
using countingalloc::counting;

namespace {

int64_t quietProcedure(Window* window, const WindowMessage& message) { return windowDefaultProcedure(window, message); }

TEST(OfflineAllocation, FramesAllocateNothing)
{
    const std::string path = ::testing::TempDir() + "quell_platform_allocation.xm";
    ASSERT_TRUE(testmodule::writeFile(path, testmodule::buildXm(testmodule::distinctRowsSong(3, 16))));
    OfflineSettings settings;
    settings.moduleFile = path.c_str();
    settings.audioLeadMs = 50;
    long audioBlocks = 0;
    settings.onAudio = [&](const int16_t*, uint32_t) { ++audioBlocks; };
    for (int64_t frame = 0; frame < 600; frame += 7) {
        settings.events.push_back(OfflineEvent{frame, OfflineEventKind::message, {WindowMessageKind::other, 0, 0}, 0});
    }
    offlineReset(settings);
    count = 0;
    Window* window = windowCreate("Quell Ostrin", quietProcedure);
    windowShow(window);
    DisplayDevice* device = displayCreate();
    ASSERT_TRUE(displaySetExclusive(device, window));
    ASSERT_TRUE(displaySetMode(device, 640, 480, 8));
    DisplaySurface* primary = surfaceCreatePrimary(device, 1);
    DisplaySurface* back = surfaceGetBack(primary);
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(musicInit());
    MusicModule* module = musicLoadModule("question.xm");
    ASSERT_NE(module, nullptr);
    const MusicPlayHandle handle = musicPlayModule(module, true);
    const HardwareColour entries[256] = {};

    // Loop passes over more than the song: poll, then a message or a frame; palettes come and go
    // inside frames. libopenmpt allocates two small blocks each time a song loops (inside the poll
    // that renders the wrap, which ends the show), so polls are counted until shortly before it;
    // the frame itself, from the palette step to the flip, all the way.
    constexpr int64_t kFramesBeforeWrap = 300;  // the song lasts 5.76 s, 345 frames
    while (offlineFrame < 600) {
        counting = offlineFrame < kFramesBeforeWrap;
        musicPoll();
        const bool message = messagePeek();
        counting = false;
        if (message) {
            WindowMessage message{};
            messageGet(&message);
            messageDispatch(message);
            continue;
        }
        counting = true;
        if (offlineFrame % 100 == 0) {
            DisplayPalette* palette = paletteCreate(device, entries);
            surfaceSetPalette(primary, palette);
            paletteRelease(palette);
        }
        uint8_t* pixels = nullptr;
        int32_t pitch = 0;
        if (surfaceLock(back, &pixels, &pitch) != DisplayResult::ok) {
            counting = false;
            continue;
        }
        PlayStatus status{};
        musicGetPlayStatus(handle, &status);
        pixels[static_cast<size_t>(status.row) * pitch] = static_cast<uint8_t>(clockMilliseconds());
        surfaceUnlock(back);
        surfaceFlip(primary);
        counting = false;
    }

    EXPECT_EQ(count, 0);
    EXPECT_GT(audioBlocks, 600);
    musicStopModule(handle);
    musicFreeModule(module);
    musicClose();
    surfaceRelease(primary);
    displayRelease(device);
    offlineReset();
}

}  // namespace
