// No allocation while a frame is rendered: global operator new is replaced by a counting one, and
// many frames of the offline backend are rendered with the count on from the palette step to the flip.
#include "tests/shell/shell_fixture.h"
#include "tests/support/counting_allocator.h"

using countingalloc::count;
using countingalloc::counting;

namespace {

TEST(FrameAllocation, CounterSeesAnAllocation)
{
    counting = true;
    count = 0;
    int* probe = new int(3);
    counting = false;
    EXPECT_EQ(count, 1);
    delete probe;
}

// The song walks the whole timeline (every scene and its draw routine runs) while the palette is
// switched twice; the music is polled between frames, as the loop does, outside the count.
TEST(FrameAllocation, NoneFromThePaletteStepToTheFlip)
{
    const std::string module = writeFixtureModule("alloc.xm");
    OfflineSettings settings;
    settings.moduleFile = module.c_str();
    settings.songScript = [](int64_t frame, PlayStatus* status) {
        status->position = static_cast<uint32_t>(frame / 6);
        status->row = static_cast<uint32_t>(frame % 6 * 10);
    };
    startDisplayAndEffects(settings);
    startMusic();
    ASSERT_NE(playHandle, 0u);
    constexpr int kFrames = 300;
    count = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        musicPoll();
        if (frame == 100)
            requestPalette(kPaletteGreenGreyPending);
        if (frame == 200)
            requestPalette(kPaletteVioletPending);
        counting = true;
        renderFrame();
        counting = false;
    }
    EXPECT_EQ(count, 0);
    EXPECT_EQ(offlineCounters.framesShown, kFrames);
    EXPECT_EQ(timelineIndex, 31);
    EXPECT_EQ(paletteState, 5);
}

}  // namespace
