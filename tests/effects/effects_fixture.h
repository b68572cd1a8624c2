// Shared fixture of the effects tests: buffers and tables once, a clean picture per test, picture helpers.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "effects/effects.h"

// The start-up of the effects once (scale tables, buffers, zoom map, polar tables), then per
// test: the effects' start state (both buffers zeroed in all 500 rows), the fade level and the
// loop build as the start-up leaves them.
class EffectsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (workBuffer != nullptr)
            return;
        buildScaleTables();
        allocateWorkBuffers();
        buildZoomMap();
        buildPolarTables();
    }

    void SetUp() override
    {
        resetEffectsState();
        fadeLevel = kIntensityMax;
        selectLoopBuild(fastestLoopBuild());
    }

    static uint8_t& pixel(int x, int y) { return workBuffer[y * kPictureWidth + x]; }

    // The whole WorkBuffer allocation, all 500 rows, for comparisons that also see the spare rows.
    static std::vector<uint8_t> snapshot() { return std::vector<uint8_t>(workBuffer, workBuffer + kWorkBufferBytes); }

    // A picture of values 0..63 with a line colour of 255 here and there, as a frame leaves it,
    // and a marker in the spare rows that no effect may touch.
    static void fillRandomPicture(uint32_t seed)
    {
        std::mt19937 random(seed);
        for (int i = 0; i < kPictureBytes; ++i)
            workBuffer[i] = static_cast<uint8_t>(random() % 64);
        for (int i = 0; i < 400; ++i)
            workBuffer[random() % kPictureBytes] = 255;
        std::memset(workBuffer + kPictureBytes, 0xA5, kWorkBufferBytes - kPictureBytes);
    }

    // Runs check once with each loop build the processor runs (plain, v2, wide), each from
    // the same starting state that prepare sets up. A build the processor lacks is left out
    // and named on the test's output.
    template <typename Prepare, typename Check>
    static void forEveryLoopBuild(Prepare prepare, Check check)
    {
        for (LoopBuild build : {LoopBuild::plain, LoopBuild::v2, LoopBuild::wide}) {
            if (!loopBuildRuns(build)) {
                RecordProperty(std::string("untested loop build ") + loopBuildName(build), "not run by this processor");
                continue;
            }
            SCOPED_TRACE(std::string(loopBuildName(build)) + " loop build");
            selectLoopBuild(build);
            prepare();
            check();
        }
        selectLoopBuild(fastestLoopBuild());
    }
};

// An ImageRecord: width and height little-endian, a grey palette, then the pixels row by row.
inline std::vector<uint8_t> makeImage(int width, int height, const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> record(kImagePixelOffset + pixels.size());
    record[0] = static_cast<uint8_t>(width & 255);
    record[1] = static_cast<uint8_t>(width >> 8);
    record[2] = static_cast<uint8_t>(height & 255);
    record[3] = static_cast<uint8_t>(height >> 8);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            record[kImagePaletteOffset + 4 * i + c] = static_cast<uint8_t>(i);
    if (!pixels.empty())
        std::memcpy(record.data() + kImagePixelOffset, pixels.data(), pixels.size());
    return record;
}

// An image of one value everywhere.
inline std::vector<uint8_t> makeFlatImage(int width, int height, uint8_t value)
{
    return makeImage(width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, value));
}
