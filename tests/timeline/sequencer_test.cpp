// The sequencer: timeline advance one entry per frame, the end rule, the frame clock, the current row.
#include <gtest/gtest.h>

#include <cstring>

#include "engine3d/engine3d.h"
#include "platform/offline/offline.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

namespace {

// No module plays, so the status read leaves playStatus as the test sets it.
class Sequencer : public ::testing::Test {
protected:
    void SetUp() override
    {
        offlineReset({});
        resetShowState();
        initEffectsAndEngine();
    }

    static void tick(uint32_t position, uint32_t row)
    {
        playStatus.position = position;
        playStatus.row = row;
        sequencerTick();
    }
};

TEST_F(Sequencer, EntryStartsAtItsKey)
{
    tick(1, 1);  // 0x0101: still the opening entry
    EXPECT_EQ(songKey, 0x0101);
    EXPECT_EQ(timelineIndex, 0);
    tick(1, 2);  // 0x0102: entry 1 from this frame on
    EXPECT_EQ(timelineIndex, 1);
    tick(1, 30);
    EXPECT_EQ(timelineIndex, 1);
    tick(1, 31);
    EXPECT_EQ(timelineIndex, 2);
}

// A song far ahead of the timeline (after an inactive stretch, say) is caught up one entry per frame.
TEST_F(Sequencer, JumpPassesOneEntryPerFrame)
{
    for (int frame = 1; frame <= 16; ++frame) {
        tick(8, 0);
        EXPECT_EQ(timelineIndex, frame) << "frame " << frame;
    }
    tick(8, 0);
    tick(8, 63);
    EXPECT_EQ(timelineIndex, 16);
    for (int frame = 0; frame < 40; ++frame)
        tick(0xFF, 0xFF);
    EXPECT_EQ(timelineIndex, 31);  // the last entry stays current
    EXPECT_EQ(quitRequested, 0);
}

TEST_F(Sequencer, KeyTakesTheLow16BitsOfPositionAndRow)
{
    tick(0x10006, 0x10000);
    EXPECT_EQ(songPosition, 6);
    EXPECT_EQ(songRow, 0);
    EXPECT_EQ(songKey, 0x0600);
    tick(0x0101, 0x02);  // (0x0101 << 8 | 2) cut to 16 bits
    EXPECT_EQ(songKey, 0x0102);
}

TEST_F(Sequencer, EndRuleOnlyAfterTheOpeningEntries)
{
    struct Case {
        int32_t index;  // timelineIndex before the frame
        uint32_t position;
        uint32_t row;
        uint8_t quit;   // quitRequested after it
        int32_t after;  // timelineIndex after it
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},  {1, 0, 5, 0, 1},   {2, 0, 0, 1, 0},  {2, 0, 40, 1, 0},
        {31, 0, 0, 1, 0}, {31, 1, 2, 0, 31}, {5, 2, 10, 0, 5}, {9, 0, 63, 1, 0},
    };
    for (const Case& c : cases) {
        quitRequested = 0;
        timelineIndex = c.index;
        tick(c.position, c.row);
        EXPECT_EQ(quitRequested, c.quit) << "index " << c.index << ", position " << c.position;
        EXPECT_EQ(timelineIndex, c.after) << "index " << c.index << ", position " << c.position;
    }
}

TEST_F(Sequencer, FrameStepFromTheMillisecondClock)
{
    uint64_t bits;
    std::memcpy(&bits, &kFrameStepScale, sizeof bits);
    EXPECT_EQ(bits, 0x3F911111111FBA11u);

    offlineClockNow = 123456;  // the first frame gives 0 whatever the clock says
    tick(0, 0);
    EXPECT_EQ(frameStep, 0.0);
    EXPECT_EQ(clockStarted, 1);
    EXPECT_EQ(lastTick, 123456u);

    struct Case {
        uint32_t now;
        double expected;
    };
    const Case cases[] = {
        {123516, 1.0000000002},   // 60 ms
        {123532, 0.26666666672},  // 16 ms
        {123532, 0.0},            // no time
        {123549, 0.28333333339},  // 17 ms
        {123489, -1.0000000002},  // a clock stepping back reads as a negative signed difference
    };
    for (const Case& c : cases) {
        offlineClockNow = c.now;
        tick(0, 0);
        EXPECT_NEAR(frameStep, c.expected, 1e-13) << "now " << c.now;
        EXPECT_EQ(lastTick, c.now);
    }
}

TEST_F(Sequencer, FrameStepAcrossTheClockWrap)
{
    offlineClockNow = 0xFFFFFFF0u;
    tick(0, 0);
    offlineClockNow = 0x0000002Cu;  // 60 ms later, past 2^32
    tick(0, 0);
    EXPECT_NEAR(frameStep, 1.0000000002, 1e-13);
}

// Without music the status stays at its start values: the opening entry stays current.
TEST_F(Sequencer, SilentShowStaysOnTheOpeningEntry)
{
    for (int frame = 0; frame < 50; ++frame) {
        offlineClockNow += 16;
        sequencerTick();
    }
    EXPECT_EQ(playHandle, 0u);
    EXPECT_EQ(songKey, 0);
    EXPECT_EQ(timelineIndex, 0);
    EXPECT_EQ(quitRequested, 0);
}

void keptRoutine() {}

// Entry by entry at each start key, 60 ms apart: every frame leaves the current row's draw routine
// in its slot and its overlay routine, or the one in force where the row has none, and moves the
// animation exactly when the row has an updater.
TEST_F(Sequencer, EachFrameRunsTheCurrentRow)
{
    overlayRoutine = keptRoutine;
    Routine overlayInForce = keptRoutine;
    for (int i = 0; i < kTimelineLength; ++i) {
        SCOPED_TRACE(kTimeline[i].name);
        const double turnBefore = innerRingRotation.y;
        offlineClockNow += 60;
        tick(kTimelineKeys[i] >> 8, kTimelineKeys[i] & 0xFF);
        ASSERT_EQ(timelineIndex, i);
        EXPECT_EQ(drawRoutine, kTimeline[i].drawRoutine);
        if (kTimeline[i].overlayRoutine != nullptr)
            overlayInForce = kTimeline[i].overlayRoutine;
        EXPECT_EQ(overlayRoutine, overlayInForce);
        if (i > 0) {  // the first frame's step is 0
            EXPECT_EQ(innerRingRotation.y != turnBefore, kTimeline[i].updater != nullptr);
        }
    }
}

}  // namespace
