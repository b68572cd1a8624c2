// Box blur and vertical blur: against plain oracles in every loop build, and the worked examples.
#include "effects_fixture.h"

namespace {

constexpr int kBlurredBytes = kPictureBytes - 2 * kPictureWidth;  // rows 398 and 399 stay

// The box blur as the running sum along the whole line, samples before the picture counting 0.
std::vector<uint8_t> plainBoxBlur(const std::vector<uint8_t>& before, int level)
{
    const int radius = blurLevels[level].radius;
    const int shift = blurLevels[level].shift;
    std::vector<uint8_t> after = before;
    uint32_t sum = 0;
    for (int k = 0; k < radius - 1; ++k)
        sum += before[k];
    for (int p = 0; p < kBlurredBytes; ++p) {
        sum += before[p + radius - 1];
        const uint32_t mean = sum >> shift;
        after[p] = static_cast<uint8_t>(mean > 63 ? 63 : mean);
        if (p - radius >= 0)
            sum -= before[p - radius];
    }
    return after;
}

using BlurTest = EffectsTest;

TEST_F(BlurTest, BoxBlurIsTheRunningMeanAtEveryLevel)
{
    fillRandomPicture(11);
    const std::vector<uint8_t> before = snapshot();
    for (int level = 0; level < kBlurLevelCount; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::vector<uint8_t> expected = plainBoxBlur(before, level);
        // The ScratchBuffer is spoilt first, so that every run has to make its own copy.
        forEveryLoopBuild(
            [&] {
                std::memcpy(workBuffer, before.data(), kWorkBufferBytes);
                std::memset(scratchBuffer, 0x5A, kWorkBufferBytes);
            },
            [&] {
                boxBlur(level);
                EXPECT_TRUE(snapshot() == expected);
                EXPECT_EQ(std::memcmp(scratchBuffer, before.data(), kPictureBytes), 0)
                    << "the ScratchBuffer holds the copy";
            });
    }
}

TEST_F(BlurTest, BoxBlurWorkedExamples)
{
    // A flat picture keeps its value, held at 63, wherever the window lies inside the picture;
    // a flat 255 gives the largest window sums, 65,280 at level 7.
    const struct {
        uint8_t value, blurred;
    } flats[] = {{40, 40}, {255, 63}};
    for (const auto& flat : flats) {
        for (int level = 0; level < kBlurLevelCount; ++level) {
            std::memset(workBuffer, flat.value, kPictureBytes);
            boxBlur(level);
            const int radius = blurLevels[level].radius;
            for (int p = radius; p < kBlurredBytes; ++p)
                if (workBuffer[p] != flat.blurred)
                    FAIL() << "flat " << int(flat.value) << ", level " << level << ", byte " << p << ": "
                           << int(workBuffer[p]);
        }
    }
    // Level 0 is the floor mean of p - 1 and p: one pixel of 63 gives 31 twice.
    std::memset(workBuffer, 0, kPictureBytes);
    pixel(100, 50) = 63;
    boxBlur(0);
    EXPECT_EQ(pixel(99, 50), 0);
    EXPECT_EQ(pixel(100, 50), 31);
    EXPECT_EQ(pixel(101, 50), 31);
    EXPECT_EQ(pixel(102, 50), 0);
    // Rows laid end to end: a row ending in 63s before one starting with 0s blurs across.
    std::memset(workBuffer, 0, kPictureBytes);
    std::memset(&pixel(0, 9), 63, kPictureWidth);
    boxBlur(3);
    EXPECT_EQ(pixel(631, 9), 63);
    EXPECT_EQ(pixel(639, 9), 35);  // window: row 9 columns 631..639, row 10 columns 0..6: 9 of 16 lit
    EXPECT_EQ(pixel(0, 10), 31);   // 8 of 16 lit
    EXPECT_EQ(pixel(7, 10), 3);    // 1 of 16 lit
    EXPECT_EQ(pixel(8, 10), 0);
    // Rows 398 and 399 keep what they held.
    for (int i = 0; i < 2 * kPictureWidth; ++i)
        workBuffer[kBlurredBytes + i] = static_cast<uint8_t>(i % 64);
    boxBlur(6);
    for (int i = 0; i < 2 * kPictureWidth; ++i)
        ASSERT_EQ(workBuffer[kBlurredBytes + i], i % 64) << "byte " << kBlurredBytes + i;
}

TEST_F(BlurTest, BoxBlurLevelOutsideTheTableEndsWithAMessage)
{
    EXPECT_EXIT(boxBlur(8), ::testing::ExitedWithCode(1), "blur level 8 is outside 0..7");
    EXPECT_EXIT(boxBlur(-1), ::testing::ExitedWithCode(1), "blur level -1 is outside 0..7");
}

TEST_F(BlurTest, VerticalBlurIsTheSixteenRowMeanWithRowsOffThePictureCountingZero)
{
    fillRandomPicture(5);
    const std::vector<uint8_t> before = snapshot();
    std::vector<uint8_t> expected = before;
    for (int y = 5; y <= 394; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            int sum = 0;
            for (int row = y - 8; row <= y + 7; ++row)
                if (row >= 0 && row < kPictureHeight)
                    sum += before[row * kPictureWidth + x];
            expected[y * kPictureWidth + x] = static_cast<uint8_t>(sum >> 4);
        }
    }
    verticalBlur16();
    EXPECT_TRUE(snapshot() == expected);
    EXPECT_EQ(std::memcmp(scratchBuffer, before.data(), kPictureBytes), 0) << "the ScratchBuffer holds the copy";

    // A flat 32: full windows keep it; row 5 sees 13 rows, row 394 sees 14.
    std::memset(workBuffer, 32, kPictureBytes);
    verticalBlur16();
    EXPECT_EQ(pixel(3, 5), 26);
    EXPECT_EQ(pixel(3, 8), 32);
    EXPECT_EQ(pixel(3, 392), 32);
    EXPECT_EQ(pixel(3, 394), 28);
    EXPECT_EQ(pixel(3, 4), 32);
    EXPECT_EQ(pixel(3, 395), 32);
}

}  // namespace
