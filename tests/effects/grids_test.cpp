// Grid builders: the tunnel and plane points worked out by hand, scrolls, clamping, the full grid, rounding of grid values.
#include "effects_fixture.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "engine3d/engine3d.h"

namespace {

using GridTest = EffectsTest;

struct GridPoint {
    int n, j;
    int32_t u, v, shade;
};

void expectPoints(const GridPoint* points, int count)
{
    for (int i = 0; i < count; ++i) {
        const GridPoint& p = points[i];
        const int index = p.j * kGridColumns + p.n;
        EXPECT_EQ(deformGrid[kLayerU][index], p.u) << "U of (" << p.n << ", " << p.j << ")";
        EXPECT_EQ(deformGrid[kLayerV][index], p.v) << "V of (" << p.n << ", " << p.j << ")";
        EXPECT_EQ(deformGrid[kLayerShade][index], p.shade) << "shade of (" << p.n << ", " << p.j << ")";
    }
}

TEST_F(GridTest, TunnelPointsAtRest)
{
    buildTunnelGrid();
    EXPECT_EQ(gridCursor, kGridPoints);
    // (20, 12): ray (0, -0.026, 1); (0, 0): ray (-1, -0.65, 1), a = -pi/4; (40, 25) mirrors it.
    const GridPoint points[] = {{20, 12, 0, -426, 0}, {0, 0, -8192, -7530, 0}, {40, 25, 8192, 7530, 0}};
    expectPoints(points, 3);
    // Every ray at rest meets the cylinder at a radius of at least 1: no shade anywhere.
    for (int i = 0; i < kGridPoints; ++i)
        ASSERT_EQ(deformGrid[kLayerShade][i], 0) << i;
}

TEST_F(GridTest, TunnelLookingAlongItsAxis)
{
    // A quarter turn about x sends the middle rays almost along the axis: (20, 12) becomes
    // (0, -1, -0.026), behind the viewer (a = pi), shade 3840 - round(99.84).
    deformAngleX = 16384.0;
    buildTunnelGrid();
    const GridPoint points[] = {{20, 12, 32768, -630154, 3740}, {20, 13, 0, -630154, 3740}};
    expectPoints(points, 2);
    // The rotation state is the deformation angles', as the builder leaves it.
    EXPECT_EQ(rotation.sinX, std::sin(std::numbers::pi * 16384.0 / 32768.0));
    EXPECT_EQ(rotation.cosZ, 1.0);
}

TEST_F(GridTest, PlanePoints)
{
    struct Case {
        const char* name;
        double angleX, angleY;
        GridPoint point;
    };
    const Case cases[] = {
        // At rest Z = 256, z' = 11.52, zi = 12 >= 0: both quotients negated; every shade clamps to 0.
        {"corner at rest", 0.0, 0.0, {0, 0, 3556, 2222, 0}},
        {"far corner at rest", 0.0, 0.0, {40, 25, -3556, -2222, 0}},
        // Half a turn about x: z' = -11.52, zi = -12: not negated.
        {"turned about x", 32768.0, 0.0, {0, 0, 3556, -2222, 0}},
        {"turned about y", 0.0, 32768.0, {0, 0, -3556, 2222, 0}},
        // A quarter turn about x: the middle rows lie near the horizon. z' = -0.18 rounds to
        // zero, which counts as not negative; shade 16128 - 1800.
        {"horizon, z' just below 0", 16384.0, 0.0, {20, 12, 0, -364089, 14328}},
        {"horizon, z' just above 0", 16384.0, 0.0, {20, 13, 0, 364089, 14328}},
        {"horizon, left edge", 16384.0, 0.0, {0, 12, -227556, -364089, 14328}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deformAngleX = c.angleX;
        deformAngleY = c.angleY;
        buildPlaneGrid();
        EXPECT_EQ(gridCursor, kGridPoints);
        expectPoints(&c.point, 1);
    }
}

TEST_F(GridTest, ScrollsShiftEveryPoint)
{
    deformAngleY = 1000.0;
    deformAngleZ = 3000.0;
    for (void (*build)() : {buildTunnelGrid, buildPlaneGrid}) {
        deformScrollU = deformScrollV = 0;
        build();
        std::vector<int32_t> still(&deformGrid[0][0], &deformGrid[0][0] + kDeformLayers * kGridPoints);
        deformScrollU = 256;  // one texel column
        deformScrollV = -77;
        build();
        for (int i = 0; i < kGridPoints; ++i) {
            ASSERT_EQ(deformGrid[kLayerU][i], still[i] + 256) << i;
            ASSERT_EQ(deformGrid[kLayerV][i], still[kGridPoints + i] - 77) << i;
            ASSERT_EQ(deformGrid[kLayerShade][i], still[2 * kGridPoints + i]) << i;
        }
    }
}

// The builders point by point, through the engine's turns and pushGridPoint.
void plainTunnelGrid()
{
    loadDeformRotation();
    gridCursor = 0;
    for (int j = 0; j < kGridRows; ++j) {
        const double y = -200.0 + 16 * j;
        for (int n = 0; n < kGridColumns; ++n) {
            const double x = -320.0 + 16 * n;
            currentPoint = {x / 320.0, 0.65 * y / 200.0, 1.0};
            rotateY();
            rotateX();
            rotateZ();
            const double a = std::atan2(currentPoint.x, currentPoint.z);
            const int32_t v = roundGridValue(16384.0 * (currentPoint.y / currentPoint.z) * std::cos(a));
            const int32_t u = roundGridValue(32768.0 * a / std::numbers::pi);
            const double r = std::sqrt(currentPoint.x * currentPoint.x + currentPoint.z * currentPoint.z);
            const int32_t shade = kTunnelShadeMax - roundGridValue(3840.0 * r);
            pushGridPoint(u, v, shade < 0 ? 0 : shade);
        }
    }
}

void plainPlaneGrid()
{
    loadDeformRotation();
    gridCursor = 0;
    for (int j = 0; j < kGridRows; ++j) {
        const double y = -100.0 + 8.0 * j;
        for (int n = 0; n < kGridColumns; ++n) {
            currentPoint = {-160.0 + 8.0 * n, y, 256.0};
            rotateY();
            rotateX();
            rotateZ();
            const double zPlane = 0.045 * currentPoint.z;
            const bool facing = roundGridValue(zPlane) >= 0;
            const double u = 256.0 * currentPoint.x / zPlane;
            const double v = 256.0 * currentPoint.y / zPlane;
            const int32_t shade = kPlaneShadeMax - roundGridValue(10000.0 * std::fabs(zPlane));
            pushGridPointClamped(roundGridValue(facing ? -u : u), roundGridValue(facing ? -v : v), shade);
        }
    }
}

// Every build against the point-by-point form, at turns that put rays on the horizon, behind
// the viewer and along the tunnel's axis, with scrolls: every grid value, the cursor and the
// last point's ray left in currentPoint.
TEST_F(GridTest, BuildersFollowThePointByPointForm)
{
    const double turns[][3] = {{0, 0, 0},         {16384, 0, 0},     {0, 16384, 0},
                               {32768, 0, 0},     {1200, 800, 3000}, {15616, 10240, 2560},
                               {16384, 16384, 0}, {40000, 51000, 7}, {8191.5, 123, 65535}};
    struct Builder {
        const char* name;
        void (*build)();
        void (*plain)();
    };
    const Builder builders[] = {{"tunnel", buildTunnelGrid, plainTunnelGrid},
                                {"planes", buildPlaneGrid, plainPlaneGrid}};
    for (const Builder& builder : builders) {
        for (const auto& turn : turns) {
            SCOPED_TRACE(std::string(builder.name) + " at " + std::to_string(turn[0]) + ", " + std::to_string(turn[1]) +
                         ", " + std::to_string(turn[2]));
            deformAngleX = turn[0];
            deformAngleY = turn[1];
            deformAngleZ = turn[2];
            deformScrollU = 70000;
            deformScrollV = -300;
            builder.plain();
            const std::vector<int32_t> expected(&deformGrid[0][0], &deformGrid[0][0] + kDeformLayers * kGridPoints);
            const Point3D lastRay = currentPoint;
            forEveryLoopBuild(
                [] {
                    std::memset(deformGrid, 0x5A, sizeof deformGrid);
                    gridCursor = 7;
                },
                [&] {
                    builder.build();
                    EXPECT_EQ(gridCursor, kGridPoints);
                    EXPECT_TRUE(std::vector<int32_t>(&deformGrid[0][0],
                                                     &deformGrid[0][0] + kDeformLayers * kGridPoints) == expected);
                    EXPECT_EQ(currentPoint.x, lastRay.x);
                    EXPECT_EQ(currentPoint.y, lastRay.y);
                    EXPECT_EQ(currentPoint.z, lastRay.z);
                });
        }
    }
}

TEST_F(GridTest, PushedPointsTakeTheScrollAndTheClampedShade)
{
    struct Case {
        bool clamped;
        int32_t u, v, shade;
        int32_t expectedU, expectedV, expectedShade;
    };
    const Case cases[] = {
        {true, 1, 2, -5, 11, -18, 0},
        {true, 1, 2, 20000, 11, -18, 16128},
        {true, 1, 2, 16128, 11, -18, 16128},
        {true, 1, 2, 0, 11, -18, 0},
        {false, 1, 2, -5, 11, -18, -5},
        {false, 1, 2, 20000, 11, -18, 20000},
        // The sums wrap at 32 bits instead of overflowing; their low 16 bits are the true ones.
        {false, INT32_MAX, INT32_MIN, 7, INT32_MIN + 9, INT32_MAX - 19, 7},
    };
    deformScrollU = 10;
    deformScrollV = -20;
    for (const Case& c : cases) {
        gridCursor = 0;
        (c.clamped ? pushGridPointClamped : pushGridPoint)(c.u, c.v, c.shade);
        EXPECT_EQ(gridCursor, 1);
        EXPECT_EQ(deformGrid[kLayerU][0], c.expectedU);
        EXPECT_EQ(deformGrid[kLayerV][0], c.expectedV);
        EXPECT_EQ(deformGrid[kLayerShade][0], c.expectedShade);
    }
}

TEST_F(GridTest, PushingIntoAFullGridEndsWithAMessage)
{
    EXPECT_EXIT(
        {
            gridCursor = kGridPoints;
            pushGridPoint(0, 0, 0);
        },
        ::testing::ExitedWithCode(1), "grid is already full");
}

TEST_F(GridTest, GridValuesRoundTiesToEvenModuloTwoToThe32)
{
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int32_t expected;
    };
    const Case cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-425.984, -426},
        {2147483647.0, INT32_MAX},
        {2147483648.0, INT32_MIN},  // 2^31 wraps
        {1e10, 1410065408},         // 1e10 - 2 * 2^32
        {-1e10, -1410065408},
        {4294967297.5, 2},     // 2^32 + 1.5
        {1099511627779.0, 3},  // 2^40 + 3
        {1e300, 0},            // a whole multiple of 2^32
        {infinity, 0},         // a ray with Z = 0: no finite height
        {-infinity, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},  // 0 / 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundGridValue(c.value), c.expected) << c.value;
}

}  // namespace
