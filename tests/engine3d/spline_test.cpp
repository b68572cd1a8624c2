// Spline segments: the tabulated basis, Kochanek-Bartels tangents and evaluated points.
#include "engine3d_fixture.h"

namespace {

using SplineTest = Engine3DTest;

// The segment runs from p1 at sample 0 to p2 at sample 100. p0 and p3 are not on it and act only
// through the tangents.
void setControlPoints(const Point3D& p0, const Point3D& p1, const Point3D& p2, const Point3D& p3)
{
    splinePoints[0] = p0;
    splinePoints[1] = p1;
    splinePoints[2] = p2;
    splinePoints[3] = p3;
}

TEST_F(SplineTest, BasisAtSamplesZeroFiftyAndHundred)
{
    // The first index picks the weight: 0 and 1 for the start and end points, 2 and 3 for the
    // start and end tangents. At sample 0 only the start point counts, exactly.
    EXPECT_EQ(hermiteBasis[0][0], 1.0);
    EXPECT_EQ(hermiteBasis[1][0], 0.0);
    EXPECT_EQ(hermiteBasis[2][0], 0.0);
    EXPECT_EQ(hermiteBasis[3][0], 0.0);
    const double atFifty[4] = {0.5, 0.5, 0.125, -0.125};
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(hermiteBasis[j][50], atFifty[j], 1e-15) << "column " << j;
    // t reaches sample 100 by adding 0.01 a hundred times, a hair past 1, where h11 = t^2 (t - 1) > 0.
    EXPECT_GT(hermiteBasis[3][100], 0.0);
    // The overshoot is a few units in the last place, so the weight stays tiny although it is not
    // zero.
    EXPECT_LT(hermiteBasis[3][100], 1e-14);
    EXPECT_NEAR(hermiteBasis[1][100], 1.0, 1e-14);
}

TEST_F(SplineTest, BasisFollowsTheHermitePolynomials)
{
    for (int k = 0; k <= 100; ++k) {
        // Computed afresh for each sample, while the table adds up its steps; the tolerance covers
        // the drift between the two.
        const double t = k / 100.0;
        EXPECT_NEAR(hermiteBasis[0][k], 2 * t * t * t - 3 * t * t + 1, 1e-13) << k;
        EXPECT_NEAR(hermiteBasis[1][k], -2 * t * t * t + 3 * t * t, 1e-13) << k;
        EXPECT_NEAR(hermiteBasis[2][k], t * t * t - 2 * t * t + t, 1e-13) << k;
        EXPECT_NEAR(hermiteBasis[3][k], t * t * t - t * t, 1e-13) << k;
    }
}

TEST_F(SplineTest, TangentsFollowTensionContinuityAndBias)
{
    // Control points 0, 1, 3, 6 on the x axis: the three differences are 1, 2 and 3.
    struct Case {
        double tension, continuity, bias;
        double start, end;
    };
    // Tension scales both tangents by 1 - tension, so 1 removes them and -1 doubles them. Bias 1
    // takes the difference before each point (1 and 2), bias -1 the one after it (2 and 3).
    // Continuity 1 gives both ends the segment's own difference of 2, and -1 gives them the
    // neighbouring ones, 1 and 3.
    const Case cases[] = {
        {0, 0, 0, 1.5, 2.5},  // Catmull-Rom: (p2 - p0) / 2, (p3 - p1) / 2
        {1, 0, 0, 0.0, 0.0},  {-1, 0, 0, 3.0, 5.0}, {0, 0, 1, 1.0, 2.0},
        {0, 0, -1, 2.0, 3.0}, {0, 1, 0, 2.0, 2.0},  {0, -1, 0, 1.0, 3.0},
    };
    // Every point is a multiple of (1, -1, 2), so the y tangent must be minus the x tangent and
    // the z tangent twice it. That checks all axes with one expected number.
    setControlPoints({0, 0, 0}, {1, -1, 2}, {3, -3, 6}, {6, -6, 12});
    for (const Case& c : cases) {
        splineTension = c.tension;
        splineContinuity = c.continuity;
        splineBias = c.bias;
        computeSplineTangents();
        EXPECT_DOUBLE_EQ(splineStartTangent.x, c.start) << c.tension << " " << c.continuity << " " << c.bias;
        EXPECT_DOUBLE_EQ(splineEndTangent.x, c.end) << c.tension << " " << c.continuity << " " << c.bias;
        EXPECT_DOUBLE_EQ(splineStartTangent.y, -c.start);
        EXPECT_DOUBLE_EQ(splineEndTangent.z, 2 * c.end);
    }
}

TEST_F(SplineTest, CatmullRomSegmentThroughItsMiddlePoints)
{
    setControlPoints({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0});
    computeSplineTangents();
    EXPECT_EQ(splineStartTangent.x, 1.0);
    EXPECT_EQ(splineEndTangent.x, 1.0);
    evalSplinePoint(50);
    // 0.5 * 1 + 0.5 * 2 gives 1.5; the equal tangents cancel through their weights of 0.125 and
    // -0.125.
    EXPECT_NEAR(currentPoint.x, 1.5, 1e-14);

    // Uneven points make each component distinct: start x is (-4 - 5) / 2 = -4.5, start y (8 + 3)
    // / 2 = 5.5 and end z (9 - 3) / 2 = 3.
    setControlPoints({5, -3, 2}, {1, 2, 3}, {-4, 8, 1}, {0, 0, 9});
    computeSplineTangents();
    EXPECT_DOUBLE_EQ(splineStartTangent.x, -4.5);
    EXPECT_DOUBLE_EQ(splineStartTangent.y, 5.5);
    EXPECT_DOUBLE_EQ(splineEndTangent.z, 3.0);
    evalSplinePoint(0);
    // Exact, because the weights at sample 0 are exactly 1, 0, 0 and 0. Sample 100 below needs a
    // tolerance, as its weights are slightly off.
    EXPECT_EQ(currentPoint.x, 1.0);
    EXPECT_EQ(currentPoint.y, 2.0);
    EXPECT_EQ(currentPoint.z, 3.0);
    evalSplinePoint(100);
    EXPECT_NEAR(currentPoint.x, -4.0, 1e-13);
    EXPECT_NEAR(currentPoint.y, 8.0, 1e-13);
    EXPECT_NEAR(currentPoint.z, 1.0, 1e-13);
}

TEST_F(SplineTest, TensionOneEasesAlongTheStraightLine)
{
    // Both tangents vanish, so the outer control points lose their influence and the point is p1 +
    // u * (p2 - p1). In x that is 1 + 4u, from 1 to 5.
    splineTension = 1.0;
    setControlPoints({40, -7, 3}, {1, 2, 3}, {5, 10, -1}, {-20, 6, 0});
    computeSplineTangents();
    for (int k = 0; k <= 100; k += 10) {
        evalSplinePoint(k);
        const double u = hermiteBasis[1][k];  // eases from 0 to 1
        EXPECT_NEAR(currentPoint.x, 1 + 4 * u, 1e-12) << k;
        EXPECT_NEAR(currentPoint.y, 2 + 8 * u, 1e-12) << k;
        EXPECT_NEAR(currentPoint.z, 3 - 4 * u, 1e-12) << k;
    }
    EXPECT_NEAR(hermiteBasis[1][20], 0.104, 1e-12);  // slow start: 3t^2 - 2t^3 at 0.2
}

}  // namespace
