// Runs of the demo over the offline backend with a scripted song: jumps, one-shot set-ups, palettes, end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/assets.h"
#include "platform/offline/offline.h"
#include "tests/support/test_module.h"
#include "tests/timeline/show_support.h"

namespace {

using showtest::FrameRecord;

// Song key from which each frame on reads, until the next line's frame.
struct ScriptStep {
    int64_t fromFrame;
    uint32_t position, row;
};

// The song jumps from its start to entry 26 (passing entries 1..25 one per frame), holds there,
// jumps to entry 29, then to entry 31, and finally wraps to position 0.
constexpr ScriptStep kJumps[] = {
    {0, 0x00, 0}, {1, 0x12, 0}, {30, 0x16, 0}, {40, 0x21, 0}, {46, 0x00, 0},
};

HardwareColour shown(const PaletteFile& ramp, int i)
{
    return {static_cast<uint8_t>(ramp.entries[i].red * 4), static_cast<uint8_t>(ramp.entries[i].green * 4),
            static_cast<uint8_t>(ramp.entries[i].blue * 4), 0};
}

bool sameColour(const HardwareColour& a, const HardwareColour& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST(ScriptedRun, JumpsPassEveryEntryOnceRunTheSetUpsAndSwitchEachPaletteOnce)
{
    const std::string module = testing::TempDir() + "timeline_runs_fixture.xm";
    ASSERT_TRUE(testmodule::writeFile(module, testmodule::buildXm(testmodule::distinctRowsSong(2))));

    std::vector<FrameRecord> frames;
    frames.reserve(256);
    OfflineSettings settings;
    settings.moduleFile = module.c_str();
    settings.framesPerSecond = 30;
    settings.stopAfterFrames = 200;  // only if the end rule failed
    settings.songScript = [](int64_t frame, PlayStatus* status) {
        for (const ScriptStep& step : kJumps) {
            if (frame >= step.fromFrame) {
                status->position = step.position;
                status->row = step.row;
            }
        }
    };
    settings.onFlip = [&frames](int64_t frame, const uint8_t*, int32_t, const HardwareColour* palette) {
        frames.push_back({frame, timelineIndex, songPosition, paletteState, params3D.spikeCount,
                          params3D.ringPointCount, deformRate, palette[32], 0, 0});
    };
    offlineReset(settings);

    EXPECT_EQ(demoMain(), 0);
    ASSERT_EQ(frames.size(), 47u);

    // Entries 1..26 take one frame each; the holds keep 26, 29 and 31; the wrap shows entry 0 once.
    std::vector<int32_t> expectedEntries;
    for (int entry = 0; entry <= 26; ++entry)
        expectedEntries.push_back(entry);
    expectedEntries.insert(expectedEntries.end(), {26, 26, 26, 27, 28});
    expectedEntries.insert(expectedEntries.end(), 8, 29);
    expectedEntries.insert(expectedEntries.end(), {30, 31, 31, 31, 31, 31, 0});
    std::vector<int32_t> entries;
    for (const FrameRecord& f : frames)
        entries.push_back(f.entry);
    EXPECT_EQ(entries, expectedEntries);

    // Each set-up ran in the one frame its entry was current.
    EXPECT_EQ(frames[6].ringPointCount, 2);  // the opening object
    EXPECT_EQ(frames[7].ringPointCount, 3);  // the tunnel set-up in entry 7's only frame
    EXPECT_EQ(frames[15].spikeCount, 8);
    EXPECT_EQ(frames[16].spikeCount, 6);  // the plane set-up in entry 16's only frame
    EXPECT_EQ(frames[16].ringPointCount, 8);

    // A request made during a frame is carried out at the start of the next one, once; the fast
    // deformation of entry 26 stays to the end, the wrap's frame included.
    for (const FrameRecord& f : frames) {
        SCOPED_TRACE(f.frame);
        EXPECT_EQ(f.deformRate, f.frame < 26 ? 60.0 : 300.0);
        const uint8_t expectedState = f.frame < 26 ? 1 : f.frame == 26 ? 2 : f.frame < 32 ? 3 : f.frame == 32 ? 4 : 5;
        EXPECT_EQ(f.paletteState, expectedState);
        const PaletteFile& ramp = f.frame <= 26 ? palRampB : f.frame <= 32 ? palRampA : palRampC;
        EXPECT_TRUE(sameColour(f.entry32, shown(ramp, 32)));
    }
}

}  // namespace
