// Box blur, vertical blur and feedback zoom: against plain oracles in every loop build, and the worked examples.
#include "effects_fixture.h"

#include <algorithm>
#include <cmath>

#include "engine3d/engine3d.h"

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

// The zoom through zoomMap as it stands: byte i = scaleTable90 of the byte of `before` its entry
// addresses, 0 for the zero byte; bytes past the picture as they were.
std::vector<uint8_t> plainZoom(const std::vector<uint8_t>& before)
{
    std::vector<uint8_t> after = before;
    for (int i = 0; i < kPictureBytes; ++i)
        after[i] = zoomMap[i] == &zoomZeroByte ? 0 : scaleTable90[before[zoomMap[i] - scratchBuffer]];
    return after;
}

class BlurTest : public EffectsTest {
protected:
    // Every loop build, started from `before`, gives plainZoom(before).
    static void expectZoomInEveryBuild(const std::vector<uint8_t>& before)
    {
        const std::vector<uint8_t> expected = plainZoom(before);
        forEveryLoopBuild([&] { std::memcpy(workBuffer, before.data(), kWorkBufferBytes); },
                          [&] {
                              applyZoomFeedback();
                              EXPECT_TRUE(snapshot() == expected);
                          });
    }
};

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

// The zoom map's source pixel of picture pixel (x, y), or (-1, -1) for the zero byte.
struct Source {
    int x, y;
};
Source zoomSource(int x, int y)
{
    const uint8_t* entry = zoomMap[y * kPictureWidth + x];
    if (entry == &zoomZeroByte)
        return {-1, -1};
    const long offset = entry - scratchBuffer;
    return {static_cast<int>(offset % kPictureWidth), static_cast<int>(offset / kPictureWidth)};
}

TEST_F(BlurTest, ZoomMapTakesEachPixelFromNineTenthsOfItsDistanceTurned)
{
    struct Case {
        int x, y;
        Source from;
    };
    const Case cases[] = {
        {320, 200, {320, 200}}, {321, 200, {321, 200}}, {0, 0, {9, 64}},
        {639, 399, {630, 335}}, {639, 0, {-1, -1}},     {0, 399, {-1, -1}},
    };
    for (const Case& c : cases) {
        const Source s = zoomSource(c.x, c.y);
        EXPECT_EQ(s.x, c.from.x) << "pixel (" << c.x << ", " << c.y << ")";
        EXPECT_EQ(s.y, c.from.y) << "pixel (" << c.x << ", " << c.y << ")";
    }
    // Every entry, recomputed from the rotation of the 3D engine: the rounding is to the
    // nearest, ties to even, and only rows off the picture deliver the zero byte. Of those,
    // 2,651 fall on the part of the picture the screen shows (rows 1..397, columns 10..629).
    setRotation(0.0, 0.0, kZoomAngle);
    int outside = 0, outsideShown = 0, mismatches = 0;
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            currentPoint = {(x - 320) * 0.9, (y - 200) * 0.9, 0.0};
            rotateZ();
            const int sx = static_cast<int>(std::nearbyint(currentPoint.x)) + 320;
            const int sy = static_cast<int>(std::nearbyint(currentPoint.y)) + 200;
            const bool inside = sy >= 0 && sy < kPictureHeight;
            const Source s = zoomSource(x, y);
            mismatches += inside ? (s.x != sx || s.y != sy) : (s.x != -1);
            outside += !inside;
            outsideShown += !inside && y >= 1 && y <= 397 && x >= 10 && x <= 629;  // inside the side borders
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(outside, 3509);
    EXPECT_EQ(outsideShown, 2651);
}

TEST_F(BlurTest, BuildingTheZoomMapSetsTheDeformationTurnAndNeedsTheBuffers)
{
    buildZoomMap();
    EXPECT_EQ(deformAngleZ, 64000.0);
    EXPECT_EQ(zoomSource(0, 0).x, 9);
    EXPECT_EXIT(
        {
            scratchBuffer = nullptr;
            buildZoomMap();
        },
        ::testing::ExitedWithCode(1), "before the picture buffers");
}

TEST_F(BlurTest, ZoomFeedbackDimsTheMappedPicture)
{
    // A picture of 63: 56 everywhere but the 3,509 pixels whose source lies off the picture.
    forEveryLoopBuild([] { std::memset(workBuffer, 63, kPictureBytes); },
                      [] {
                          applyZoomFeedback();
                          int zeros = 0, others = 0;
                          for (int i = 0; i < kPictureBytes; ++i) {
                              zeros += workBuffer[i] == 0;
                              others += workBuffer[i] != 0 && workBuffer[i] != 56;
                          }
                          EXPECT_EQ(zeros, 3509);
                          EXPECT_EQ(others, 0);
                      });
    // Any picture: byte i = scaleTable90 of the copied byte its entry addresses.
    fillRandomPicture(3);
    const std::vector<uint8_t> before = snapshot();
    const std::vector<uint8_t> expected = plainZoom(before);
    forEveryLoopBuild([&] { std::memcpy(workBuffer, before.data(), kWorkBufferBytes); },
                      [&] {
                          applyZoomFeedback();
                          EXPECT_TRUE(snapshot() == expected);
                          EXPECT_EQ(pixel(320, 200), scaleTable90[before[200 * kPictureWidth + 320]]);
                      });
}

// Every byte value 0..255 through the dimming: byte i = scaleTable90 of the byte its entry addresses.
TEST_F(BlurTest, ZoomFeedbackDimsEveryByteValue)
{
    std::vector<uint8_t> before(kWorkBufferBytes, 0x5A);
    for (int i = 0; i < kPictureBytes; ++i)
        before[i] = static_cast<uint8_t>(i * 7 + i / 256);
    expectZoomInEveryBuild(before);
}

// The v2 and wide loops read the map packed into tiles; any map packs, and every build follows it:
// random steps inside 16 bytes (more block patterns than the table holds), random sources with
// zero entries among them, sources that go back, and windows at the picture's last bytes.
TEST_F(BlurTest, ZoomFeedbackFollowsAnyMap)
{
    std::mt19937 random(41);
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            const int i = y * kPictureWidth + x;
            long source = 0;
            switch (y % 4) {
            case 0:
                source = std::min<long>(i / 16 * 16 + random() % 16, kPictureBytes - 1);
                break;
            case 1:
                source = random() % 8 == 0 ? -1 : random() % kPictureBytes;
                break;
            case 2:
                source = kPictureBytes - 1 - i;
                break;
            default:
                source = x % 3 == 0 ? -1 : kPictureBytes - 16 + x % 16;
                break;
            }
            zoomMap[i] = source < 0 ? &zoomZeroByte : scratchBuffer + source;
        }
    }
    packZoomRuns();
    fillRandomPicture(42);
    const std::vector<uint8_t> before = snapshot();
    expectZoomInEveryBuild(before);
    buildZoomMap();  // the built-in map again, for the tests that follow

    // A map entry outside the picture has no byte to deliver.
    EXPECT_EXIT(
        {
            zoomMap[5] = scratchBuffer + kPictureBytes;
            packZoomRuns();
        },
        ::testing::ExitedWithCode(1), "outside the picture");
}

// Every block and every pair of blocks fits its windows, but in random steps inside 16 bytes of
// its own row: far more patterns than either table holds, so that both loops fetch the tiles
// past a full table byte by byte.
TEST_F(BlurTest, ZoomFeedbackFollowsAMapOfMorePatternsThanTheTablesHold)
{
    std::mt19937 random(43);
    for (int i = 0; i < kPictureBytes; ++i)
        zoomMap[i] = scratchBuffer + i / 16 * 16 + random() % 16;
    packZoomRuns();
    fillRandomPicture(44);
    const std::vector<uint8_t> before = snapshot();
    expectZoomInEveryBuild(before);
    buildZoomMap();  // the built-in map again, for the tests that follow
}

// The ScratchBuffer is spoilt before every run, so that each build has to dim every source before
// it reads it; and the run leaves it holding the whole picture dimmed.
TEST_F(BlurTest, ZoomFeedbackDimsEachSourceBeforeReadingItAndLeavesTheDimmedCopy)
{
    fillRandomPicture(45);
    const std::vector<uint8_t> before = snapshot();
    const std::vector<uint8_t> expected = plainZoom(before);
    std::vector<uint8_t> dimmedCopy(kPictureBytes);
    for (int i = 0; i < kPictureBytes; ++i)
        dimmedCopy[i] = scaleTable90[before[i]];
    forEveryLoopBuild(
        [&] {
            std::memcpy(workBuffer, before.data(), kWorkBufferBytes);
            std::memset(scratchBuffer, 0x3C, kPictureBytes);
        },
        [&] {
            applyZoomFeedback();
            EXPECT_TRUE(snapshot() == expected);
            EXPECT_TRUE(std::vector<uint8_t>(scratchBuffer, scratchBuffer + kPictureBytes) == dimmedCopy);
        });
}

}  // namespace
