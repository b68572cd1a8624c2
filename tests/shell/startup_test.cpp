// The effects' start-up: every table and both picture buffers in place, the zoom map pointing into
// the ScratchBuffer it was built after.
#include <cmath>
#include <cstring>

#include "tests/shell/shell_fixture.h"

namespace {

TEST(EffectsStartUp, InitEffectsBuildsEveryTable)
{
    startRun();
    // Spoil what initEffectsAndEngine must rebuild, so that a left-out step shows.
    fadeLevel = 0;
    std::memset(scaleTable60, 0, sizeof scaleTable60);
    std::memset(rowOffsetTable, 0, sizeof rowOffsetTable);
    std::memset(hermiteBasis, 0, sizeof hermiteBasis);
    std::memset(tipPoint, 0, sizeof tipPoint);
    std::memset(deformTables, 0, sizeof deformTables);
    initEffectsAndEngine();

    EXPECT_EQ(fadeLevel, 63);
    EXPECT_EQ(scaleTable60[5], 3);
    EXPECT_EQ(rowOffsetTable[399], 399 * 640);
    EXPECT_NEAR(hermiteBasis[1][100], 1.0, 1e-9);  // h01 at the segment's end
    EXPECT_NEAR(
        std::sqrt(tipPoint[0].x * tipPoint[0].x + tipPoint[0].y * tipPoint[0].y + tipPoint[0].z * tipPoint[0].z),
        params3D.tipDistance, 1e-9);
    EXPECT_EQ(deformTables[kLayerU][0], 121);  // round(sqrt(320^2 + 200^2)) & 255 at pixel (0, 0)
    ASSERT_NE(workBuffer, nullptr);
    ASSERT_NE(scratchBuffer, nullptr);
    EXPECT_NE(workBuffer, scratchBuffer);
    int outside = 0;
    for (int i = 0; i < kPictureBytes; ++i) {
        const uint8_t* source = zoomMap[i];
        if (source == &zoomZeroByte) {
            ++outside;
            continue;
        }
        ASSERT_TRUE(source >= scratchBuffer && source < scratchBuffer + kPictureBytes) << "entry " << i;
    }
    EXPECT_LT(outside, kPictureBytes / 10);

    // A second start in the same process keeps the buffers (and the zoom map's addresses) valid.
    uint8_t* const work = workBuffer;
    uint8_t* const scratch = scratchBuffer;
    initEffectsAndEngine();
    EXPECT_EQ(workBuffer, work);
    EXPECT_EQ(scratchBuffer, scratch);
}

}  // namespace
