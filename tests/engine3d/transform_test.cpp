// Rotation, projection and depth shading: quarter turns, projection and its rounding, shades.
#include "engine3d_fixture.h"

#include <climits>

namespace {

using TransformTest = Engine3DTest;

enum class Axis { X, Y, Z };

// Turns currentPoint in place by the angle that setRotation last stored for this axis, so
// setRotation has to come first.
void rotateAbout(Axis axis)
{
    if (axis == Axis::X)
        rotateX();
    if (axis == Axis::Y)
        rotateY();
    if (axis == Axis::Z)
        rotateZ();
}

TEST_F(TransformTest, ZeroAnglesLeaveEveryPointUnchanged)
{
    const Point3D points[] = {{1.5, -2.25, 3.0}, {-100.0, 0.0, 7.0}, {0.0, 0.0, 0.0}};
    // One call stores the angles for all three axes, so it can stay outside the loops. Sine 0 and
    // cosine 1 are exact, which is why the results are compared without a tolerance.
    setRotation(0.0, 0.0, 0.0);
    for (const Point3D& p : points) {
        for (Axis axis : {Axis::X, Axis::Y, Axis::Z}) {
            // Reloaded for each axis, so that an error in one rotation does not carry into the
            // next.
            currentPoint = p;
            rotateAbout(axis);
            EXPECT_EQ(currentPoint.x, p.x);
            EXPECT_EQ(currentPoint.y, p.y);
            EXPECT_EQ(currentPoint.z, p.z);
        }
    }
}

TEST_F(TransformTest, QuarterTurnsFollowTheAxisConventions)
{
    struct Case {
        Axis axis;
        Point3D in;
        Point3D out;
    };
    // Positive angles turn counterclockwise seen from the positive end of the axis: +y goes to -x
    // about z, +y to +z about x, and +z to +x about y. The 9.0 in the first case checks that the
    // coordinate along the axis stays put.
    const Case cases[] = {
        {Axis::Z, {0.0, 5.0, 9.0}, {-5.0, 0.0, 9.0}},
        {Axis::X, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
        {Axis::Y, {1.0, 0.0, 0.0}, {0.0, 0.0, -1.0}},
        {Axis::Y, {0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        // Only the rotated axis gets the quarter turn: the other two angles are far off, to catch a mix-up.
        const double quarter = kAngleUnitsPerTurn / 4;
        setRotation(c.axis == Axis::X ? quarter : 5000.0, c.axis == Axis::Y ? quarter : 7000.0,
                    c.axis == Axis::Z ? quarter : 9000.0);
        currentPoint = c.in;
        rotateAbout(c.axis);
        // The cosine of a quarter turn is not exactly zero in floating point, so a tiny remainder
        // is expected.
        EXPECT_NEAR(currentPoint.x, c.out.x, 1e-12);
        EXPECT_NEAR(currentPoint.y, c.out.y, 1e-12);
        EXPECT_NEAR(currentPoint.z, c.out.z, 1e-12);
    }
}

TEST_F(TransformTest, LargeAnglesAreNotWrapped)
{
    // 10 turns and a quarter is a quarter turn; the angle is used as it is.
    setRotation(0.0, 0.0, 10.25 * kAngleUnitsPerTurn);
    currentPoint = {0.0, 2.0, 0.0};
    rotateZ();
    // The tolerance is wider than for a single quarter turn, since the rounding error of the angle
    // in radians grows with its size.
    EXPECT_NEAR(currentPoint.x, -2.0, 1e-9);
    EXPECT_NEAR(currentPoint.y, 0.0, 1e-9);
}

TEST_F(TransformTest, RoundingBreaksTiesToEven)
{
    struct Case {
        double value;
        double rounded;
    };
    // The values around 2147483647 and -2147483648 show that the result stays a double and is not
    // squeezed through int32. The last one is large but still has a fraction, as doubles of that
    // size are 0.25 apart.
    const Case cases[] = {
        {2.5, 2.0},
        {3.5, 4.0},
        {-0.5, 0.0},
        {-1.5, -2.0},
        {-2.5, -2.0},
        {0.49999999999999994, 0.0},  // just below a half: adding 0.5 and flooring would give 1
        {2.5000000000000004, 3.0},
        {-7.25, -7.0},
        {-7.75, -8.0},
        {2147483646.5, 2147483646.0},
        {-2147483648.5, -2147483648.0},
        {1125899906842624.5, 1125899906842624.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundHalfEven(c.value), c.rounded) << c.value;
}

TEST_F(TransformTest, ProjectionLandsOnTheExpectedPixels)
{
    struct Case {
        Point3D point;
        double depthOffset;
        double projectionScale;
        double centreX;
        int32_t column;
        int32_t row;
        double depth;
    };
    // The screen offset is the coordinate times the scale, divided by the eye distance of 100 plus
    // the depth. In the third case that is -20 * 300 / 200 = -30, which puts row 200 at 170.
    const Case cases[] = {
        {{0.0, 0.0, 0.0}, -90.0, 300.0, 320.0, 320, 200, -90.0},  // start values: the centre
        {{10.0, 0.0, 0.0}, 0.0, 300.0, 320.0, 350, 200, 0.0},
        {{0.0, -20.0, 100.0}, 0.0, 300.0, 320.0, 320, 170, 100.0},
        // Ties go to the even neighbour: 320.5 -> 320, 321.5 -> 322, -0.5 -> 0, -1.5 -> -2.
        {{50.0, 0.0, 0.0}, 0.0, 1.0, 320.0, 320, 200, 0.0},
        {{150.0, 0.0, 0.0}, 0.0, 1.0, 320.0, 322, 200, 0.0},
        {{-50.0, 0.0, 0.0}, 0.0, 1.0, 0.0, 0, 200, 0.0},
        {{-150.0, 0.0, 0.0}, 0.0, 1.0, 0.0, -2, 200, 0.0},
        {{0.0, 250.0, 0.0}, 0.0, 1.0, 0.0, 0, 202, 0.0},     // 202.5 -> 202
        {{60.0, 0.0, 0.0}, 0.0, 1.0, 320.0, 321, 200, 0.0},  // 320.6 -> 321
    };
    for (const Case& c : cases) {
        // The eye distance and the vertical centre keep their start values of 100 and 200
        // throughout.
        params3D.projectionScale = c.projectionScale;
        params3D.screenCentreX = c.centreX;
        currentPoint = c.point;
        projectPoint(c.depthOffset);
        EXPECT_EQ(projX, c.column) << c.point.x;
        EXPECT_EQ(projY, c.row) << c.point.y;
        EXPECT_EQ(projDepth, c.depth);
    }
}

TEST_F(TransformTest, DivisorAtOrBelowZeroKeepsTheScreenPosition)
{
    // With the eye distance at 100, the first depth makes the divisor exactly zero and the other
    // two make it negative.
    for (double z : {-100.0, -150.0, -1e300}) {
        // Unlikely screen positions, set again for each depth, so that a write to either one
        // shows.
        projX = 12345;
        projY = -678;
        currentPoint = {10.0, 10.0, z};
        projectPoint(0.0);
        EXPECT_EQ(projX, 12345);
        EXPECT_EQ(projY, -678);
        // The depth is updated even though the position is not. Callers compare it with the near
        // limit to decide whether the point is visible, so a stale depth would give the wrong
        // answer.
        EXPECT_EQ(projDepth, z);
    }
}

TEST_F(TransformTest, FarOffColumnsOfVisiblePointsArePinnedToInt32)
{
    // Just in front of the eye the divisor is tiny and the column far beyond int32.
    currentPoint = {1e6, -1e6, -100.0 + 1e-9};
    projectPoint(0.0);
    // 1e6 * 300 divided by about 1e-9 is near 3e17. Converting a double outside the int32 range is
    // undefined behaviour in C++, so the value has to be limited before the conversion.
    EXPECT_EQ(projX, INT32_MAX);
    EXPECT_EQ(projY, INT32_MIN);
}

TEST_F(TransformTest, ShadeFallsWithDepthAndIsClamped)
{
    struct Case {
        double depth;
        double shade;
        int32_t integerShade;
    };
    // The shade is 6 - 0.2 * depth, held between 0 and 6: depth 12.5 gives 3.5, and depth -90
    // would give 24 without the upper limit. The integer shade truncates, so 0.2 already becomes
    // 0.
    const Case cases[] = {
        {0.0, 6.0, 6}, {12.5, 3.5, 3}, {29.0, 0.2, 0}, {30.0, 0.0, 0}, {500.0, 0.0, 0}, {-90.0, 6.0, 6},
    };
    for (const Case& c : cases) {
        currentPoint = {0.0, 0.0, c.depth};
        // shadeForDepth works from the depth that projectPoint leaves behind, not from
        // currentPoint, so the projection has to run first.
        projectPoint(0.0);
        EXPECT_NEAR(shadeForDepth(), c.shade, 1e-12) << c.depth;
        EXPECT_EQ(static_cast<int32_t>(shadeForDepth()), c.integerShade) << c.depth;
    }
}

TEST_F(TransformTest, KneeTakesOffAFractionAboveIt)
{
    // Only a knee below shadeBase shows: 10 at depth 0 is 6 above the knee of 4, half of that goes.
    params3D.shadeBase = 10.0;
    params3D.shadeKnee = 4.0;
    params3D.shadeKneeSlope = 0.5;
    currentPoint = {0.0, 0.0, 0.0};
    projectPoint(0.0);
    // The 6 above the knee shrinks to 3, which leaves 4 + 3 = 7.
    EXPECT_DOUBLE_EQ(shadeForDepth(), 7.0);
    currentPoint = {0.0, 0.0, 35.0};  // 10 - 7 = 3: below the knee, unchanged
    // Needed again after moving the point; otherwise the shade would still be that of depth 0.
    projectPoint(0.0);
    EXPECT_DOUBLE_EQ(shadeForDepth(), 3.0);
}

}  // namespace
