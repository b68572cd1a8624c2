// The spike object builder: scatter phases, orientation, ring angles, empty and repeated builds.
#include "engine3d_fixture.h"

#include <cmath>
#include <numbers>

namespace {

using ObjectTest = Engine3DTest;

// The phase each of 16 spikes is built with; a phase that passes 256 loses its fraction.
constexpr double kSixteenSpikePhases[16] = {3.4,   87.8,  172.2, 0.0,   84.4,  168.8, 253.2, 81.0,
                                            165.4, 249.8, 78.0,  162.4, 246.8, 75.0,  159.4, 243.8};

// With a unit vector as b this gives how far a reaches along it, which is how the tests below read
// distances along a spike's axis.
double dot(const Point3D& a, const Point3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Right-handed, so +x cross +y gives +z. The ring test relies on the sign of the result to tell
// which way a vertex turns about the axis.
Point3D cross(const Point3D& a, const Point3D& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

TEST_F(ObjectTest, SixteenSpikePhaseSequence)
{
    double phase = kScatterPhaseStart;
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(phase, kSixteenSpikePhases[i], 1e-9) << "spike " << i;
        // Each phase comes from the one before it, so rounding builds up along the chain. A step
        // adds 84.4, as in 3.4 -> 87.8 -> 172.2, and the next sum, 256.6, wraps to 0.
        phase = nextScatterPhase(phase);
    }
}

TEST_F(ObjectTest, PhaseWrapsOnlyStrictlyAbove256AndDropsTheFraction)
{
    const double exactlyTo256 = 256.0 - kScatterPhaseStep;
    // The subtraction above could round. Unless the sum gives back exactly 256.0, the first case
    // would not sit on the boundary it is meant to test.
    ASSERT_EQ(exactlyTo256 + kScatterPhaseStep, 256.0);
    struct Case {
        double phase;
        double next;
    };
    const Case cases[] = {
        {exactlyTo256, 256.0},  // exactly 256 stays
        {172.2, 0.0},           // 256.6 -> 0
        {253.2, 81.0},          // 337.6 -> 81
        {171.0, 255.4},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(nextScatterPhase(c.phase), c.next, 1e-9) << c.phase;
    // Exact on purpose: a small leftover fraction would pass the tolerance used above.
    EXPECT_EQ(nextScatterPhase(172.2), 0.0);
    EXPECT_EQ(nextScatterPhase(253.2), 81.0);
}

TEST_F(ObjectTest, SpikesPointAlongTheirScatteredAxes)
{
    // Each spike's axis is +z turned about x, y, z by angles from its base angle (a quarter
    // turn apart for 16 spikes) and its phase.
    buildSpikeObject();
    for (int i = 0; i < 16; ++i) {
        const double phase = kSixteenSpikePhases[i];
        // A full turn is 65536 units, so spikes 0, 4, 8 and 12 share the same base direction and
        // only their phases set them apart.
        const double base = 16384.0 * i;
        // For spike 0, 256 * 3.4 = 870.4, which gives x = 870.4 * 44.5 = 38732.8, y = 12104 +
        // 11489.28 = 23593.28 and z = 16848 + 19584 = 36432.
        setRotation(base + 256 * phase * 44.5, base + 12104 + 256 * phase * 13.2, base + 16848 + 256 * phase * 22.5);
        currentPoint = {0.0, 0.0, 1.0};
        // The three calls turn currentPoint in place, each starting from the result of the one
        // before. Rotations about different axes do not commute, so another order would give
        // another axis.
        rotateX();
        rotateY();
        rotateZ();
        // Rotation keeps the length at 1, so scaling by 120 or 180 gives the expected point
        // directly.
        const Point3D axis = currentPoint;
        const struct {
            const Point3D& point;
            double distance;
        } onAxis[] = {{tipPoint[i], 120.0}, {guidePoint[i], 180.0}};
        for (const auto& p : onAxis) {
            EXPECT_NEAR(p.point.x, axis.x * p.distance, 1e-6) << "spike " << i;
            EXPECT_NEAR(p.point.y, axis.y * p.distance, 1e-6) << "spike " << i;
            EXPECT_NEAR(p.point.z, axis.z * p.distance, 1e-6) << "spike " << i;
        }
        // The outer ring's centre lies on the axis at 60.
        Point3D centre = {0.0, 0.0, 0.0};
        for (int k = 0; k < 8; ++k) {
            centre.x += outerRing[i * 8 + k].x / 8;
            centre.y += outerRing[i * 8 + k].y / 8;
            centre.z += outerRing[i * 8 + k].z / 8;
        }
        // The offsets of the vertices from the ring's centre are perpendicular to the axis and add
        // nothing here; what remains is the ring's distance along it.
        EXPECT_NEAR(dot(centre, axis), 60.0, 1e-9);
    }
}

TEST_F(ObjectTest, RingAnglesTurnFromPlusYTowardsMinusX)
{
    // The angle from vertex 0 to vertex k about the spike axis, measured by the turned vertices.
    struct Case {
        int32_t ringPointCount;
        double angles[8];  // units of 1/65536 turn
    };
    // With three vertices the step is 85 * 256 = 21760 units, which leaves 65536 - 43520 = 22016
    // for the closing gap. Entries past ringPointCount are zero and are not read.
    const Case cases[] = {
        {3, {0, 21760, 43520}},  // 256 / 3 truncates: the last gap is larger
        {2, {0, 32768}},
        {8, {0, 8192, 16384, 24576, 32768, 40960, 49152, 57344}},
    };
    for (const Case& c : cases) {
        // The second spike has a different axis and its own section of the vertex table, so it
        // checks the indexing as well as the angles.
        params3D.spikeCount = 2;
        params3D.ringPointCount = c.ringPointCount;
        // The start values put the whole inner ring on the origin, where no angle could be
        // measured, so it needs a radius and a distance here.
        params3D.innerRingRadius = 4.0;
        params3D.innerRingDistance = 10.0;
        buildSpikeObject();
        for (int i = 0; i < 2; ++i) {
            // The tip lies 120 along the axis, so dividing by 120 yields the unit axis without
            // repeating the rotation.
            const Point3D axis = {tipPoint[i].x / 120, tipPoint[i].y / 120, tipPoint[i].z / 120};
            // Rings are packed by the current ringPointCount, not by the maximum of 8: with 3
            // vertices, spike 1 starts at index 3.
            const Point3D* ring = &innerRing[i * c.ringPointCount];
            const Point3D centre = {axis.x * 10, axis.y * 10, axis.z * 10};
            const Point3D v0 = {ring[0].x - centre.x, ring[0].y - centre.y, ring[0].z - centre.z};
            for (int k = 0; k < c.ringPointCount; ++k) {
                const Point3D vk = {ring[k].x - centre.x, ring[k].y - centre.y, ring[k].z - centre.z};
                EXPECT_NEAR(dot(vk, axis), 0.0, 1e-9);
                EXPECT_NEAR(std::sqrt(dot(vk, vk)), 4.0, 1e-9);
                // Both vectors are perpendicular to the axis, so the cross term is 16 sin and the
                // dot term 16 cos of the angle between them. The common factor cancels and atan2
                // keeps the sign.
                const double measured = std::atan2(dot(cross(v0, vk), axis), dot(v0, vk));
                const double expected = c.angles[k] * std::numbers::pi / 32768.0;
                // atan2 stops at half a turn: 49152 units, three quarters of a turn, is measured
                // as minus a quarter. Taking the remainder removes the whole turn between the two.
                EXPECT_NEAR(std::remainder(measured - expected, 2 * std::numbers::pi), 0.0, 1e-9)
                    << c.ringPointCount << " vertices, vertex " << k;
            }
        }
    }
}

TEST_F(ObjectTest, StartValuesCollapseTheInnerRingToTheOrigin)
{
    buildSpikeObject();
    for (int v = 0; v < 128; ++v) {
        // A zero that comes out of the rotation as -0.0 still compares equal.
        EXPECT_EQ(innerRing[v].x, 0.0);
        EXPECT_EQ(innerRing[v].y, 0.0);
        EXPECT_EQ(innerRing[v].z, 0.0);
        // An outer vertex is 60 along the axis and 2 away from it, so its distance from the origin
        // is the hypotenuse, about 60.03.
        EXPECT_NEAR(std::sqrt(dot(outerRing[v], outerRing[v])), std::sqrt(60.0 * 60.0 + 2.0 * 2.0), 1e-9);
    }
}

TEST_F(ObjectTest, EmptyBuildsLeaveWhatTheyDoNotBuild)
{
    const Point3D sentinel = {-7.0, 7.0, -7.0};
    struct Case {
        int32_t spikeCount;
        int32_t ringPointCount;
        bool buildsTips;
    };
    // Without spikes nothing is written; without ring vertices the tips and guide points still
    // are. The second case has to stay last, because the check after the loop starts from the tips
    // it built.
    const Case cases[] = {{0, 8, false}, {16, 0, true}};
    for (const Case& c : cases) {
        for (Point3D& p : innerRing)
            p = sentinel;
        for (Point3D& p : outerRing)
            p = sentinel;
        for (Point3D& p : tipPoint)
            p = sentinel;
        for (Point3D& p : guidePoint)
            p = sentinel;
        params3D.spikeCount = c.spikeCount;
        params3D.ringPointCount = c.ringPointCount;
        buildSpikeObject();
        for (int v = 0; v < 128; ++v) {
            EXPECT_EQ(innerRing[v].y, sentinel.y);
            EXPECT_EQ(outerRing[v].y, sentinel.y);
        }
        for (int i = 0; i < 16; ++i) {
            // Compares two truth values: the sentinel must survive exactly when the case builds no
            // tips.
            EXPECT_EQ(tipPoint[i].y == sentinel.y, !c.buildsTips);
            EXPECT_EQ(guidePoint[i].y == sentinel.y, !c.buildsTips);
        }
    }
    // Tips do not depend on the ring count.
    const Point3D tip15 = tipPoint[15];
    params3D.ringPointCount = 8;
    buildSpikeObject();
    EXPECT_EQ(tipPoint[15].x, tip15.x);
    EXPECT_EQ(tipPoint[15].z, tip15.z);
}

TEST_F(ObjectTest, RebuildingWithTheSameParametersGivesIdenticalTables)
{
    // Six spikes of 8 vertices fill 48 of the 128 ring entries. The whole tables are compared, so
    // a write to the rest that differs between the builds would show too.
    params3D.spikeCount = 6;
    params3D.ringPointCount = 8;
    params3D.innerRingRadius = 50.0;
    params3D.innerRingDistance = 50.0;
    buildSpikeObject();
    // Holds the inner ring from 0, the outer ring from 128, the tips from 256 and the guide points
    // from 272.
    Point3D first[2 * 128 + 2 * 16];
    std::memcpy(first, innerRing, sizeof innerRing);
    std::memcpy(first + 128, outerRing, sizeof outerRing);
    std::memcpy(first + 256, tipPoint, sizeof tipPoint);
    std::memcpy(first + 272, guidePoint, sizeof guidePoint);
    buildSpikeObject();
    // Compares bytes, which is stricter than ==: even 0.0 turning into -0.0 fails. Anything
    // carried over from the first build, such as a phase that did not restart, would show here.
    EXPECT_EQ(std::memcmp(first, innerRing, sizeof innerRing), 0);
    EXPECT_EQ(std::memcmp(first + 128, outerRing, sizeof outerRing), 0);
    EXPECT_EQ(std::memcmp(first + 256, tipPoint, sizeof tipPoint), 0);
    EXPECT_EQ(std::memcmp(first + 272, guidePoint, sizeof guidePoint), 0);
}

}  // namespace
