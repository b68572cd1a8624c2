// The object renderers: doubled rings, hidden vertices, sample counts, zero shades, erasing, limits.
#include "engine3d_fixture.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace {

// One spike of two strands laid out flat at depth 0, with a projection that maps world x, y
// straight to columns and rows: (x, y, 0) lands on (x, y), shade 6.
class RendererTest : public Engine3DTest {
protected:
    void SetUp() override
    {
        Engine3DTest::SetUp();
        params3D.spikeCount = 1;
        params3D.ringPointCount = 2;
        params3D.depthOffset = 0.0;
        params3D.projectionScale = 100.0;
        params3D.screenCentreX = 0.0;
        params3D.screenCentreY = 0.0;
        params3D.lineColour = 200;
        innerRing[0] = {100, 100, 0};
        innerRing[1] = {200, 100, 0};
        outerRing[0] = {100, 200, 0};
        outerRing[1] = {200, 200, 0};
        tipPoint[0] = {300, 300, 0};
        guidePoint[0] = {400, 400, 0};
    }
};

using RenderFunction = void (*)();

struct Probe {
    int x;
    int y;
    int value;
};

TEST_F(RendererTest, TentacleStrandsAndCrossRings)
{
    // Step 100 samples each segment at its two ends: a strand is inner -> outer -> tip, stored as
    // four samples, the outer point twice. The cross rings at samples 0, 1 and 2 join the two
    // strands; with two strands each is drawn twice (edge 0 -> 1 and the closing edge), and the
    // outer ring's twice more. The tip sample gets none, and end 1 of a line is never drawn.
    struct Case {
        const char* name;
        RenderFunction render;
        double outerZero;  // z of strand 0's outer point; -150 is behind the near limit
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"shaded",
         drawTentaclesShaded,
         0.0,
         {{150, 100, 12}, {150, 200, 24}, {100, 150, 6}, {200, 150, 6}, {250, 250, 6}, {300, 300, 0}, {150, 150, 0}}},
        {"shaded, hidden outer point",
         drawTentaclesShaded,
         -150.0,
         {{150, 100, 12}, {150, 200, 0}, {100, 150, 0}, {200, 150, 6}, {250, 250, 6}, {300, 300, 0}}},
        {"flat",
         drawTentaclesFlat,
         0.0,
         {{150, 100, 200}, {150, 200, 200}, {100, 150, 200}, {99, 150, 200}, {250, 250, 200}, {300, 300, 0}}},
        {"flat, hidden outer point",
         drawTentaclesFlat,
         -150.0,
         {{150, 100, 200}, {150, 200, 0}, {100, 150, 0}, {200, 150, 200}, {300, 300, 0}}},
    };
    for (const Case& c : cases) {
        std::memset(workBuffer, 0, kWorkBufferBytes);
        outerRing[0].z = c.outerZero;
        params3D.splineStep = 100;
        c.render();
        EXPECT_EQ(strandSampleCounter, 4) << c.name;
        for (const Probe& p : c.probes) {
            EXPECT_EQ(pixel(p.x, p.y), p.value) << c.name << " at (" << p.x << ", " << p.y << ")";
        }
    }
}

TEST_F(RendererTest, ShadesTruncatingToZeroHideOnlyShadedLines)
{
    params3D.shadeBase = 0.5;  // every vertex shade truncates to 0
    params3D.splineStep = 5;
    drawTentaclesShaded();
    EXPECT_EQ(litBytes(), 0);
    drawTentaclesFlat();
    EXPECT_GT(litBytes(), 0);
    std::memset(workBuffer, 0, kWorkBufferBytes);
    drawSpikeObject();
    EXPECT_GT(litBytes(), 0);
}

TEST_F(RendererTest, HiddenTipRemovesTheSpokesToIt)
{
    // Inner ring at the origin -> (320, 200), outer ring (220, 200) and (420, 200): everything
    // but the tip spokes lies on row 200, which thick lines never leave.
    params3D.screenCentreX = 320.0;
    params3D.screenCentreY = 200.0;
    innerRing[0] = innerRing[1] = {0, 0, 0};
    outerRing[0] = {-100, 0, 0};
    outerRing[1] = {100, 0, 0};
    struct Case {
        double tipZ;
        bool spokesDrawn;
    };
    // The scenes' near limit of -80 keeps the divisor at 20 there, so a tip exactly on the
    // limit would land on screen if it counted as visible.
    params3D.nearLimit = -80.0;
    const Case cases[] = {{-50.0, true}, {-79.0, true}, {-80.0, false}, {-150.0, false}};
    for (const Case& c : cases) {
        std::memset(workBuffer, 0, kWorkBufferBytes);
        tipPoint[0] = {0, -50, c.tipZ};  // visible at -50: (320, 100)
        drawSpikeObject();
        int aboveRing = 0;
        for (int i = 0; i < 200 * kPictureWidth; ++i)
            aboveRing += workBuffer[i] != 0;
        EXPECT_EQ(aboveRing > 0, c.spokesDrawn) << c.tipZ;
        EXPECT_EQ(pixel(270, 200), 200) << c.tipZ;  // the ring and inner spokes stay
    }
}

TEST_F(RendererTest, SpokesOnlyLeavesOutTheRings)
{
    // Rings far apart from the spokes: inner (100..200, 100), outer (100..200, 300).
    innerRing[0] = {100, 100, 0};
    innerRing[1] = {200, 100, 0};
    outerRing[0] = {100, 300, 0};
    outerRing[1] = {200, 300, 0};
    tipPoint[0] = {150, 390, 0};
    for (uint8_t spokesOnly : {0, 1}) {
        std::memset(workBuffer, 0, kWorkBufferBytes);
        params3D.spokesOnly = spokesOnly;
        drawSpikeObject();
        const int ringColour = spokesOnly ? 0 : 200;
        EXPECT_EQ(pixel(150, 100), ringColour);
        EXPECT_EQ(pixel(150, 300), ringColour);
        EXPECT_EQ(pixel(100, 200), 200);  // spoke inner 0 -> outer 0
        EXPECT_EQ(pixel(125, 345), 200);  // spoke outer 0 -> tip
    }
}

using TentacleTest = Engine3DTest;

TEST_F(TentacleTest, SamplesPerStrandFollowTheStep)
{
    buildSpikeObject();
    innerRingRotation = {-1200, -1600, 0};
    guideRotation = {300, -1700, -1600};
    struct Case {
        int32_t step;
        int32_t samples;
    };
    const Case cases[] = {{1, 202}, {5, 42}, {20, 12}, {7, 30}};
    for (const Case& c : cases) {
        params3D.splineStep = c.step;
        drawTentaclesShaded();
        ASSERT_EQ(strandSampleCounter, c.samples) << "step " << c.step;
        EXPECT_EQ(params3D.splineSampleCount, 101);
        // Both segments meet on the outer ring point, which the strand holds twice.
        const int32_t half = c.samples / 2;
        for (int k = 0; k < params3D.ringPointCount; ++k) {
            EXPECT_EQ(strandSamples[k][half - 1].x, strandSamples[k][half].x) << "step " << c.step;
            EXPECT_EQ(strandSamples[k][half - 1].y, strandSamples[k][half].y) << "step " << c.step;
        }
    }
}

TEST_F(TentacleTest, EachAngleTripleTurnsItsOwnControlPoints)
{
    // Strands of 12 samples: 0..5 on the inner -> outer segment, 6..11 on outer -> tip. The
    // guide point only bends the second segment's end, the tip both segments, and so on.
    params3D.innerRingRadius = 20.0;
    params3D.innerRingDistance = 20.0;
    params3D.splineStep = 20;
    params3D.depthOffset = 50.0;  // the whole object in front of the near limit
    buildSpikeObject();
    drawTentaclesFlat();
    ProjectedVertex baseline[kMaxRingPoints][12];
    for (int k = 0; k < 8; ++k)
        std::memcpy(baseline[k], strandSamples[k], sizeof baseline[k]);
    struct Case {
        const char* name;
        AngleTriple* triple;
        std::vector<int> unchanged;  // sample positions that must not move
    };
    const Case cases[] = {
        {"inner", &innerRingRotation, {5, 6}},
        {"outer", &outerRingRotation, {0}},
        {"tip", &tipRotation, {0, 5, 6}},
        {"guide", &guideRotation, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        *c.triple = {3000.0, -5000.0, 2000.0};
        drawTentaclesFlat();
        *c.triple = {0.0, 0.0, 0.0};
        int moved = 0;
        for (int k = 0; k < 8; ++k) {
            for (int s = 0; s < 12; ++s) {
                // A hidden sample keeps whatever screen position was projected before it.
                const ProjectedVertex& now = strandSamples[k][s];
                const ProjectedVertex& before = baseline[k][s];
                const bool same = now.shade == before.shade &&
                                  (now.shade == kHiddenShade || (now.x == before.x && now.y == before.y));
                const bool mustStay = std::find(c.unchanged.begin(), c.unchanged.end(), s) != c.unchanged.end();
                if (mustStay) {
                    EXPECT_TRUE(same) << c.name << " strand " << k << " sample " << s;
                }
                moved += !same;
            }
        }
        EXPECT_GT(moved, 8) << c.name;
    }
}

TEST_F(TentacleTest, StartValuesLightThePictureWithinRange)
{
    // The heaviest pass, 16 spikes of 8 strands at step 1: the additive result stays 0..63 and
    // only the picture is touched.
    buildSpikeObject();
    drawTentaclesShaded();
    int lit = 0;
    for (int i = 0; i < kWorkBufferBytes; ++i) {
        ASSERT_LE(workBuffer[i], 63);
        if (i >= kPictureBytes) {
            ASSERT_EQ(workBuffer[i], 0);
        }
        lit += workBuffer[i] != 0;
    }
    EXPECT_GT(lit, 1000);
}

TEST_F(TentacleTest, ColourZeroErasesWhatTheSamePassDrew)
{
    struct Case {
        const char* name;
        RenderFunction render;
    };
    const Case cases[] = {{"wireframe", drawSpikeObject}, {"flat tentacles", drawTentaclesFlat}};
    params3D.splineStep = 5;
    objectAngle = 4000.0;
    outerRingRotation = {-1300, -1500, 0};
    for (const Case& c : cases) {
        buildSpikeObject();
        std::memset(workBuffer, 10, kPictureBytes);
        params3D.lineColour = 255;
        c.render();
        int lit = 0;
        for (int i = 0; i < kPictureBytes; ++i)
            lit += workBuffer[i] == 255;
        EXPECT_GT(lit, 100) << c.name;
        params3D.lineColour = 0;
        c.render();
        int black = 0;
        for (int i = 0; i < kPictureBytes; ++i) {
            ASSERT_TRUE(workBuffer[i] == 10 || workBuffer[i] == 0) << c.name << " byte " << i;
            black += workBuffer[i] == 0;
        }
        EXPECT_GE(black, lit) << c.name;
    }
}

TEST_F(TentacleTest, InnerRingAtTheOriginStartsEveryStrandThere)
{
    // P0 = P1 = origin: the first sample of every strand is the projected origin.
    buildSpikeObject();
    params3D.splineStep = 20;
    drawTentaclesFlat();
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(strandSamples[k][0].x, 320);
        EXPECT_EQ(strandSamples[k][0].y, 200);
        EXPECT_EQ(strandSamples[k][0].shade, 6);
    }
}

// The strand tracers sample a whole segment at once; the point-by-point path of evalSplinePoint,
// projectPoint and the visibility rule is their oracle, for the stored samples, the lines drawn
// and the engine state left behind.
TEST_F(TentacleTest, TracersMatchSamplingPointByPoint)
{
    struct Case {
        const char* name;
        Point3D points[4];
        int32_t step;
        int32_t sampleCount;
        double depthOffset;
        double nearLimit;
        double eyeDistance;
        double shadeBase;
    };
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"start values",
         {{0, 0, 0}, {0, 0, 0}, {1.5, -1.2, 59.9}, {9.0, -6.0, 118.0}},
         1,
         101,
         -90.0,
         -100.0,
         100.0,
         6.0},
        {"through the near limit",
         {{0, 0, 40}, {20, 10, 20}, {-30, 25, -80}, {-60, 40, -200}},
         1,
         101,
         -90.0,
         -100.0,
         100.0,
         6.0},
        {"behind the near limit throughout",
         {{0, 0, -20}, {5, 5, -30}, {-5, 10, -40}, {0, 0, -60}},
         1,
         101,
         -90.0,
         -100.0,
         100.0,
         6.0},
        {"visible behind the eye",
         {{0, 0, 40}, {20, 10, 20}, {-30, 25, -80}, {-60, 40, -200}},
         3,
         101,
         -90.0,
         -170.0,
         100.0,
         6.0},
        {"pinned far off",
         {{0, 0, 0}, {50, -50, -9.5}, {5e8, -5e8, -9.99}, {0, 0, 0}},
         1,
         101,
         0.0,
         -100.0,
         10.0,
         20.0},
        {"step 7 of 60, bright knee",
         {{10, 0, 0}, {40, 30, -60}, {-40, 60, -20}, {0, 0, 30}},
         7,
         60,
         0.0,
         -80.0,
         100.0,
         63.0},
        {"step 100", {{10, 0, 0}, {40, 30, -60}, {-40, 60, -20}, {0, 0, 30}}, 100, 101, 0.0, -80.0, 100.0, 30.0},
        {"a point that is not a number",
         {{0, 0, 0}, {10, 10, 10}, {kNaN, 0, 0}, {0, 0, 0}},
         1,
         101,
         0.0,
         -80.0,
         100.0,
         20.0},
    };
    struct Tracer {
        const char* name;
        void (*trace)();
    };
    const Tracer tracers[] = {{"shaded", traceStrandShaded}, {"flat", traceStrandFlat}};
    std::vector<uint8_t> traced(kWorkBufferBytes);
    for (const Tracer& t : tracers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(t.name) + ", " + c.name);
            std::memset(workBuffer, 0, kWorkBufferBytes);
            params3D.splineStep = c.step;
            params3D.splineSampleCount = c.sampleCount;
            params3D.depthOffset = c.depthOffset;
            params3D.nearLimit = c.nearLimit;
            params3D.eyeDistance = c.eyeDistance;
            params3D.shadeBase = c.shadeBase;
            params3D.shadeFalloff = 0.3;
            params3D.shadeKnee = 15.0;
            params3D.shadeKneeSlope = 0.5;
            splineTension = 0.25;
            splineBias = -0.5;
            for (int j = 0; j < 4; ++j)
                splinePoints[j] = c.points[j];
            // A strand already holding samples, after a projection elsewhere that a hidden
            // first sample keeps.
            strandIndex = 2;
            strandSampleCounter = 5;
            projX = 123;
            projY = -45;
            lineShadeStart = lineShadeEnd = 5;
            t.trace();
            const int32_t tracedShadeStart = lineShadeStart;
            const int32_t tracedShadeEnd = lineShadeEnd;
            std::memcpy(traced.data(), workBuffer, kWorkBufferBytes);
            const Point3D tracedPoint = currentPoint;
            const int32_t tracedX = projX;
            const int32_t tracedY = projY;
            const double tracedDepth = projDepth;
            const int32_t tracedCount = strandSampleCounter;

            std::memset(workBuffer, 0, kWorkBufferBytes);
            projX = 123;
            projY = -45;
            lineShadeStart = lineShadeEnd = 5;
            computeSplineTangents();
            std::vector<ProjectedVertex> expected;
            for (int32_t k = 0; k < c.sampleCount; k += c.step) {
                evalSplinePoint(k);
                projectPoint(c.depthOffset);
                const bool visible = projDepth > c.nearLimit;
                expected.push_back({projX, projY, visible ? static_cast<int32_t>(shadeForDepth()) : kHiddenShade});
            }
            for (size_t i = 1; i < expected.size(); ++i) {
                lineShadeStart = expected[i - 1].shade;
                lineShadeEnd = expected[i].shade;
                if (t.trace == traceStrandShaded) {
                    drawShadedLine(expected[i - 1].x, expected[i - 1].y, expected[i].x, expected[i].y);
                } else {
                    drawThickLine(expected[i - 1].x, expected[i - 1].y, expected[i].x, expected[i].y,
                                  params3D.lineColour);
                }
            }
            ASSERT_EQ(tracedCount, 5 + static_cast<int32_t>(expected.size()));
            for (size_t i = 0; i < expected.size(); ++i) {
                const ProjectedVertex& got = strandSamples[2][5 + i];
                EXPECT_TRUE(got.x == expected[i].x && got.y == expected[i].y && got.shade == expected[i].shade)
                    << "sample " << i << ": (" << got.x << ", " << got.y << ", " << got.shade << ") against ("
                    << expected[i].x << ", " << expected[i].y << ", " << expected[i].shade << ")";
            }
            EXPECT_EQ(std::memcmp(traced.data(), workBuffer, kWorkBufferBytes), 0) << "the lines differ";
            EXPECT_EQ(tracedShadeStart, lineShadeStart);
            EXPECT_EQ(tracedShadeEnd, lineShadeEnd);
            EXPECT_EQ(tracedX, projX);
            EXPECT_EQ(tracedY, projY);
            // Bit for bit, NaN included.
            EXPECT_EQ(std::memcmp(&tracedDepth, &projDepth, sizeof projDepth), 0);
            EXPECT_EQ(std::memcmp(&tracedPoint, &currentPoint, sizeof currentPoint), 0);
        }
    }
}

using LimitDeathTest = Engine3DTest;

TEST_F(LimitDeathTest, RendererLimitsAreChecked)
{
#if !defined(QUELL_ASSERTS)
    GTEST_SKIP() << "the project assert is compiled out";
#endif
    struct Case {
        const char* name;
        int32_t spikeCount, ringPointCount, splineStep;
        RenderFunction render;
    };
    const Case cases[] = {
        {"step 0", 16, 8, 0, drawTentaclesShaded},
        {"17 spikes", 17, 8, 1, drawSpikeObject},
        {"9 ring vertices", 16, 9, 1, drawTentaclesFlat},
        {"no ring vertices", 16, 0, 1, drawSpikeObject},
    };
    for (const Case& c : cases) {
        params3D.spikeCount = c.spikeCount;
        params3D.ringPointCount = c.ringPointCount;
        params3D.splineStep = c.splineStep;
        EXPECT_DEATH(c.render(), "assertion failed") << c.name;
    }
}

}  // namespace
