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
        settings.events.push_back(OfflineEvent{frame, OfflineEventKind::input, {InputKind::activate, 1, 0}, 0});
    }
    offlineReset(settings);
    count = 0;
    ASSERT_TRUE(windowOpen("Quell Ostrin"));
    ASSERT_TRUE(displayOpen());
    ASSERT_TRUE(musicInit());
    MusicModule* module = musicLoadModule("question.xm");
    ASSERT_NE(module, nullptr);
    const MusicPlayHandle handle = musicPlayModule(module, true);
    static uint8_t pixels[640 * 480];
    HardwareColour palette[256] = {};

    // Loop passes over more than the song: poll, then an event or a frame, whose palette changes
    // now and then. libopenmpt allocates two small blocks each time a song loops (inside the poll
    // that renders the wrap, which ends the show), so polls are counted until shortly before it;
    // the frame itself, from the status read to the present, all the way.
    constexpr int64_t kFramesBeforeWrap = 300;  // the song lasts 5.76 s, 345 frames
    while (offlineFrame < 600) {
        counting = offlineFrame < kFramesBeforeWrap;
        musicPoll();
        InputEvent event{};
        const bool input = inputPoll(&event);
        counting = false;
        if (input)
            continue;
        counting = true;
        PlayStatus status{};
        musicGetPlayStatus(handle, &status);
        pixels[static_cast<size_t>(status.row) * 640] = static_cast<uint8_t>(clockMilliseconds());
        palette[offlineFrame % 256].red = static_cast<uint8_t>(offlineFrame);
        displayPresent(pixels, 640, palette);
        counting = false;
    }

    EXPECT_EQ(count, 0);
    EXPECT_GT(audioBlocks, 600);
    musicStopModule(handle);
    musicFreeModule(module);
    musicClose();
    displayClose();
    windowClose();
    offlineReset();
}

}  // namespace
