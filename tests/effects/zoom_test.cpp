// Feedback zoom: its map against the rotation, every loop build against the plain resampling, the worked examples.
#include "effects_fixture.h"

#include <algorithm>
#include <cmath>

#include "engine3d/engine3d.h"

namespace {

// The zoom through zoomMap as it stands: byte i = scaleTable90 of the byte of `before` its entry
// addresses, 0 for the zero byte; bytes past the picture as they were.
std::vector<uint8_t> plainZoom(const std::vector<uint8_t>& before)
{
    std::vector<uint8_t> after = before;
    for (int i = 0; i < kPictureBytes; ++i)
        after[i] = zoomMap[i] == &zoomZeroByte ? 0 : scaleTable90[before[zoomMap[i] - scratchBuffer]];
    return after;
}

class ZoomTest : public EffectsTest {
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

TEST_F(ZoomTest, ZoomMapTakesEachPixelFromNineTenthsOfItsDistanceTurned)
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

TEST_F(ZoomTest, BuildingTheZoomMapSetsTheDeformationTurnAndNeedsTheBuffers)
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

TEST_F(ZoomTest, ZoomFeedbackDimsTheMappedPicture)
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
TEST_F(ZoomTest, ZoomFeedbackDimsEveryByteValue)
{
    std::vector<uint8_t> before(kWorkBufferBytes, 0x5A);
    for (int i = 0; i < kPictureBytes; ++i)
        before[i] = static_cast<uint8_t>(i * 7 + i / 256);
    expectZoomInEveryBuild(before);
}

// The v2 and wide loops read the map packed into tiles; any map packs, and every build follows it:
// random steps inside 16 bytes (more block patterns than the table holds), random sources with
// zero entries among them, sources that go back, and windows at the picture's last bytes.
TEST_F(ZoomTest, ZoomFeedbackFollowsAnyMap)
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
    planZoomTiles();
    fillRandomPicture(42);
    const std::vector<uint8_t> before = snapshot();
    expectZoomInEveryBuild(before);
    buildZoomMap();  // the built-in map again, for the tests that follow

    // A map entry outside the picture has no byte to deliver.
    EXPECT_EXIT(
        {
            zoomMap[5] = scratchBuffer + kPictureBytes;
            planZoomTiles();
        },
        ::testing::ExitedWithCode(1), "outside the picture");
}

// Every block and every pair of blocks fits its windows, but in random steps inside 16 bytes of
// its own row: far more patterns than either table holds, so that both loops fetch the tiles
// past a full table byte by byte.
TEST_F(ZoomTest, ZoomFeedbackFollowsAMapOfMorePatternsThanTheTablesHold)
{
    std::mt19937 random(43);
    for (int i = 0; i < kPictureBytes; ++i)
        zoomMap[i] = scratchBuffer + i / 16 * 16 + random() % 16;
    planZoomTiles();
    fillRandomPicture(44);
    const std::vector<uint8_t> before = snapshot();
    expectZoomInEveryBuild(before);
    buildZoomMap();  // the built-in map again, for the tests that follow
}

// The ScratchBuffer is spoilt before every run, so that each build has to dim every source before
// it reads it; and the run leaves it holding the whole picture dimmed.
TEST_F(ZoomTest, ZoomFeedbackDimsEachSourceBeforeReadingItAndLeavesTheDimmedCopy)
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
