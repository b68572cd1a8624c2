// The whole show over the offline backend with the real soundtrack, from the first logo to the wrap.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/offline/offline.h"
#include "tests/timeline/show_support.h"

namespace {

using showtest::FrameRecord;

constexpr int kFramesPerSecond = 15;  // the show's animation is scaled by frameStep at any rate

int64_t frameMs(int64_t frame) { return frame * 1000 / kFramesPerSecond; }

TEST(WholeShow, PlaysEveryEntryInOrderToTheSoundtrackAndEndsAtTheWrap)
{
    const std::string module = std::string(QUELL_RUN_DIR) + "/question.xm";
    std::FILE* file = std::fopen(module.c_str(), "rb");
    ASSERT_NE(file, nullptr) << "the soundtrack " << module << " has not been built";
    std::fclose(file);

    std::vector<FrameRecord> frames;
    frames.reserve(8 * 60 * kFramesPerSecond);
    OfflineSettings settings;
    settings.moduleFile = module.c_str();
    settings.framesPerSecond = kFramesPerSecond;
    settings.stopAfterFrames = 10 * 60 * kFramesPerSecond;  // only if the song never wrapped
    settings.onFlip = [&frames](int64_t frame, const uint8_t* pixels, int32_t pitch, const HardwareColour* palette) {
        frames.push_back({frame, timelineIndex, songPosition, paletteState, params3D.spikeCount,
                          params3D.ringPointCount, deformRate, palette[32],
                          showtest::countLitPixels(pixels, pitch, palette), showtest::countBarPixels(pixels, pitch)});
    };
    offlineReset(settings);

    EXPECT_EQ(demoMain(), 0);
    ASSERT_GE(frames.size(), 2u);

    // The timeline visits 0..31 in order, one step at a time; the last frame is the wrap's entry 0.
    std::vector<int64_t> firstFrame(32, -1);
    for (size_t i = 0; i < frames.size() - 1; ++i) {
        const int32_t entry = frames[i].entry;
        ASSERT_TRUE(entry >= 0 && entry < 32);
        if (i > 0) {
            ASSERT_TRUE(entry == frames[i - 1].entry || entry == frames[i - 1].entry + 1)
                << "frame " << i << " entry " << entry << " after " << frames[i - 1].entry;
        }
        if (firstFrame[entry] < 0)
            firstFrame[entry] = static_cast<int64_t>(i);
    }
    for (int entry = 0; entry < 32; ++entry) {
        EXPECT_GE(firstFrame[entry], 0) << "entry " << entry << " never current";
    }
    const FrameRecord& last = frames.back();
    EXPECT_EQ(last.entry, 0);
    EXPECT_EQ(last.position, 0);
    EXPECT_EQ(frames[frames.size() - 2].entry, 31);
    EXPECT_NE(frames[frames.size() - 2].position, 0);  // the show ends on the frame after the wrap

    // Palettes: green-grey shown from the frame after entry 26 began, violet after entry 29.
    for (int entry : {26, 29}) {
        const int64_t f = firstFrame[entry];
        ASSERT_GE(f, 0);
        ASSERT_LT(f + 1, static_cast<int64_t>(frames.size()));
        EXPECT_EQ(frames[f].paletteState, entry == 26 ? 2 : 4);
        EXPECT_EQ(frames[f + 1].paletteState, entry == 26 ? 3 : 5);
    }

    // The lantern sprite of entry 8 reaches into the bar below the picture; from the next entry on,
    // whose overlay clears that bar, it is black at the start of every entry.
    for (int entry = 9; entry < 32; ++entry) {
        const int64_t f = firstFrame[entry];
        if (f >= 0) {
            EXPECT_EQ(frames[f].barPixels, 0) << "entry " << entry << " starts with the bottom bar not black";
        }
    }

    // Every entry of two seconds or more but the decay ends on a picture that is not black.
    const int64_t endFrame = static_cast<int64_t>(frames.size()) - 1;
    for (int entry = 0; entry < 32; ++entry) {
        const int64_t start = firstFrame[entry];
        const int64_t next = entry < 31 ? firstFrame[entry + 1] : endFrame;
        if (start < 0 || next < 0)
            continue;
        const int64_t lastOfEntry = next - 1;
        const int64_t ms = frameMs(next) - frameMs(start);
        std::printf("entry %2d: frames %5lld..%5lld, %6lld ms, lit pixels at its end %6d\n", entry,
                    static_cast<long long>(start), static_cast<long long>(lastOfEntry), static_cast<long long>(ms),
                    frames[lastOfEntry].litPixels);
        if (entry != 30 && ms >= 2000) {
            EXPECT_GE(frames[lastOfEntry].litPixels, 2000) << "entry " << entry << " ends black";
        }
    }
}

// A second start in the same process, after a whole show has left every global behind, shows
// the same frames as the first.
TEST(WholeShow, TwoStartsInOneProcessShowTheSameFrames)
{
    const std::string module = std::string(QUELL_RUN_DIR) + "/question.xm";
    std::vector<uint64_t> runs[2];
    for (std::vector<uint64_t>& hashes : runs) {
        hashes.reserve(8 * 60 * kFramesPerSecond);
        OfflineSettings settings;
        settings.moduleFile = module.c_str();
        settings.framesPerSecond = kFramesPerSecond;
        settings.stopAfterFrames = 10 * 60 * kFramesPerSecond;  // only if the song never wrapped
        settings.onFlip = [&hashes](int64_t, const uint8_t* pixels, int32_t pitch, const HardwareColour* palette) {
            hashes.push_back(offlineFrameHash(pixels, pitch, palette));
        };
        offlineReset(settings);
        EXPECT_EQ(demoMain(), 0);
        ASSERT_LT(static_cast<int64_t>(hashes.size()), settings.stopAfterFrames) << "the song's wrap ends each run";
    }
    ASSERT_GT(runs[0].size(), 2000u);
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i)
        ASSERT_EQ(runs[0][i], runs[1][i]) << "frame " << i;
}

}  // namespace
