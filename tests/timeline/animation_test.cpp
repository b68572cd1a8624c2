// The updaters and one-shot set-ups: fade steps, whole-step truncations, slide limits, set-up tables.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/effects.h"
#include "engine3d/engine3d.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

namespace {

// The show's start state with the fade level as initEffectsAndEngine leaves it; set-ups count as done, so
// that a test sees one updater at a time unless it asks for a set-up.
class Animation : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetShowState();
        fadeLevel = kIntensityMax;
        objectSetupState = kObjectSetupDone;
    }
};

TEST_F(Animation, FadeLevelLosesWholeStepsOnly)
{
    struct Case {
        int8_t start;
        double step;
        int8_t expected;
    };
    const Case cases[] = {
        {63, 0.0, 63},                   // first frame of the show
        {63, 0.01, 62},                  // any step above 0 ...
        {63, 1.0, 62},  {63, 10.0, 62},  // ... up to 10 drops exactly one
        {63, 10.5, 61}, {63, 25.0, 60},  // 63 - 2.5 truncates to 60
        {0, 1.0, 0},    {1, 25.0, 0},    // never below 0
        {2, 1e6, 0},
    };
    for (const Case& c : cases) {
        fadeLevel = c.start;
        frameStep = c.step;
        animateIntro();
        EXPECT_EQ(fadeLevel, c.expected) << "start " << int(c.start) << ", step " << c.step;
    }
}

TEST_F(Animation, FadeInEndsOnTheSixtyFourthFrameAtAnyFrameRate)
{
    for (double step : {1.0 / 60.0, 0.26666666672, 1.0000000002, 9.99}) {
        fadeLevel = 63;
        frameStep = 0.0;
        animateIntro();
        frameStep = step;
        for (int frame = 1; frame < 63; ++frame) {
            animateIntro();
        }
        EXPECT_EQ(fadeLevel, 1) << "step " << step;
        animateIntro();
        EXPECT_EQ(fadeLevel, 0) << "step " << step;
    }
}

TEST_F(Animation, DepthPhaseAdvancesByWholeStepsLosingTheFractionEachFrame)
{
    struct Case {
        void (*updater)();
        double step;
        int32_t perFrame;
    };
    const Case cases[] = {
        {animateObjects, 0.49, 0},  // 2 x 0.49 = 0.98 is lost every frame
        {animateObjects, 0.5, 1},      {animateObjects, 0.99, 1},     {animateObjects, 1.0, 2},
        {animateObjectsSlow, 0.19, 0},  // 5 x 0.19 = 0.95
        {animateObjectsSlow, 0.2, 1},  {animateObjectsSlow, 0.39, 1}, {animateObjectsSlow, 0.4, 2},
    };
    for (const Case& c : cases) {
        depthPhase = 7;
        frameStep = c.step;
        for (int frame = 0; frame < 4; ++frame) {
            c.updater();
        }
        EXPECT_EQ(depthPhase, 7 + 4 * c.perFrame)
            << (c.updater == animateObjects ? "animateObjects" : "animateObjectsSlow") << ", step " << c.step;
    }
}

TEST_F(Animation, ScrollOffsetsLoseTheFractionEachFrame)
{
    struct Case {
        void (*updater)();
        double step;
        int frames;
        int32_t scrollU, scrollV;
    };
    const Case cases[] = {
        {animateObjects, 0.25, 4, -100, -8},  // -25 and -2 (not -2.5) per frame
        {animateObjectsSlow, 0.25, 4, -100, -8},
        {animateObjects, 0.09, 5, -45, 0},  // V: -0.9 per frame never moves
        {animateObjectsSlow, 1.0, 3, -300, -30},
    };
    for (const Case& c : cases) {
        deformScrollU = 0;
        deformScrollV = 0;
        frameStep = c.step;
        for (int frame = 0; frame < c.frames; ++frame) {
            c.updater();
        }
        EXPECT_EQ(deformScrollU, c.scrollU) << "step " << c.step;
        EXPECT_EQ(deformScrollV, c.scrollV) << "step " << c.step;
    }
}

TEST_F(Animation, TheLongestFrameWrapsTheScrollInsteadOfOverflowing)
{
    // 2^31 - 1 ms, the longest frame a signed tick difference gives: -100 per unit passes the
    // 32-bit range, and the offset (read modulo 65,536) wraps modulo 2^32.
    frameStep = 2147483647 * kFrameStepScale;
    deformScrollU = -5;
    animateObjectsSlow();
    const int64_t sum = static_cast<int64_t>(-5.0 + -100.0 * frameStep);
    EXPECT_EQ(deformScrollU, static_cast<int32_t>(static_cast<uint32_t>(sum)));
    EXPECT_EQ(deformScrollV, static_cast<int32_t>(-10.0 * frameStep));  // still in range
}

TEST_F(Animation, DepthFollowsThePhaseBeforeItsStep)
{
    // The constant is 3.14, so a quarter period leaves the depth a hair below 100.
    depthPhase = 5;
    frameStep = 1.0;
    animateObjects();
    EXPECT_EQ(params3D.depthOffset, std::sin(5 * 3.14 / 10.0) * 50.0 + 50.0);
    EXPECT_LT(params3D.depthOffset, 100.0);
    EXPECT_EQ(depthPhase, 7);

    depthPhase = 25;
    animateObjectsSlow();
    EXPECT_EQ(params3D.depthOffset, std::sin(25 * 3.14 / 50.0) * 50.0 + 50.0);
    EXPECT_EQ(depthPhase, 30);
}

TEST_F(Animation, SlideStopsAtColumnTwoHundredAndTheSlowSlideHasNoLimit)
{
    params3D.screenCentreX = 540.0;
    frameStep = 1.0;
    for (double expected = 500.0; expected >= 220.0; expected -= 40.0) {
        animateObjectsSlide();
        EXPECT_EQ(params3D.screenCentreX, expected);
    }
    animateObjectsSlide();
    EXPECT_EQ(params3D.screenCentreX, 200.0);
    animateObjectsSlide();
    EXPECT_EQ(params3D.screenCentreX, 200.0);

    params3D.screenCentreX = 200.0;
    for (int frame = 0; frame < 50; ++frame) {
        animateObjectsSlowSlide();
    }
    EXPECT_EQ(params3D.screenCentreX, -50.0);
}

TEST_F(Animation, UpdatersTurnAtTheirRates)
{
    // Per unit of frameStep: deformation angles, object angle, two tentacle angles, depth drift.
    struct Case {
        const char* name;
        void (*updater)();
        double deformX, deformY, object, innerY, guideZ, depthDrift;
    };
    const Case cases[] = {
        {"animateIntro", animateIntro, 0, 0, 0, -160, -160, 0.3},
        {"animateIntroFast", animateIntroFast, 0, 0, 0, -200, -280, 0.3},
        {"animateObjects", animateObjects, 60, 60, 360, -200, 0, 0},
        {"animateObjectsSlow", animateObjectsSlow, 40, 60, 220, -200, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        frameStep = 0.5;
        c.updater();
        EXPECT_EQ(deformAngleX, 0.5 * c.deformX) << c.name;
        EXPECT_EQ(deformAngleY, 0.5 * c.deformY) << c.name;
        EXPECT_EQ(objectAngle, 0.5 * c.object) << c.name;
        EXPECT_EQ(innerRingRotation.y, 0.5 * c.innerY) << c.name;
        EXPECT_EQ(guideRotation.z, 0.5 * c.guideZ) << c.name;
        if (c.depthDrift != 0) {
            EXPECT_EQ(params3D.depthOffset, -90.0 + 0.5 * c.depthDrift) << c.name;
        }
    }
}

// Checks the shape fields of one set-up and that the object was rebuilt with them.
void expectSetUp(const char* name, int32_t spikes, int32_t ringPoints, double centreX, double innerRadius,
                 double innerDistance, double outerDistance, double tip, double guide, int32_t step)
{
    SCOPED_TRACE(name);
    EXPECT_EQ(params3D.spikeCount, spikes);
    EXPECT_EQ(params3D.ringPointCount, ringPoints);
    EXPECT_EQ(params3D.screenCentreX, centreX);
    EXPECT_EQ(params3D.screenCentreY, 180.0);
    EXPECT_EQ(params3D.innerRingRadius, innerRadius);
    EXPECT_EQ(params3D.innerRingDistance, innerDistance);
    EXPECT_EQ(params3D.outerRingDistance, outerDistance);
    EXPECT_EQ(params3D.tipDistance, tip);
    EXPECT_EQ(params3D.guideDistance, guide);
    EXPECT_EQ(params3D.splineStep, step);
    EXPECT_EQ(params3D.lineColour, 255);
    EXPECT_EQ(params3D.shadeKnee, 50.0);
    EXPECT_EQ(params3D.shadeKneeSlope, 1.0);
    EXPECT_EQ(params3D.nearLimit, -80.0);
    EXPECT_EQ(params3D.spokesOnly, 0);
    EXPECT_EQ(splineTension, 0.0);
    EXPECT_EQ(splineBias, 0.0);
    EXPECT_EQ(splineContinuity, 0.0);
    // Rotations keep lengths: the last spike's tip and guide lie at the new distances.
    const Point3D& t = tipPoint[spikes - 1];
    const Point3D& g = guidePoint[spikes - 1];
    EXPECT_NEAR(std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z), tip, 1e-9);
    EXPECT_NEAR(std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z), guide, 1e-9);
}

TEST_F(Animation, SetUpsWriteTheirTablesAndRunOnce)
{
    splineTension = splineBias = splineContinuity = 0.5;
    frameStep = 1.0;

    // Opening: inside the first animateObjects, before the angles turn.
    objectSetupState = 0;
    animateObjects();
    EXPECT_EQ(objectSetupState, 1);
    expectSetUp("opening", 8, 2, 540, 0, 0, 30, 60, 100, 5);
    EXPECT_EQ(deformAngleX, 15616.0 + 60.0);
    EXPECT_EQ(deformAngleY, 10240.0 + 60.0);
    EXPECT_EQ(deformAngleZ, 2560.0 + 60.0);
    EXPECT_EQ(params3D.depthOffset, 50.0);  // sin(0) x 50 + 50 at phase 0

    // Tunnel: asked for by entry 7's set-up on its first frame, run by that frame's updater.
    splineTension = 0.5;
    askTunnelSetupOnce();
    animateObjects();
    EXPECT_EQ(captionThreeOnce, 1);
    EXPECT_EQ(objectSetupState, 1);
    expectSetUp("tunnel", 8, 3, 200, 20, 20, 30, 60, 100, 5);
    EXPECT_EQ(deformAngleX, 15616.0 + 60.0);
    params3D.screenCentreX = 123.0;
    askTunnelSetupOnce();
    animateObjects();
    EXPECT_EQ(params3D.screenCentreX, 123.0);
    EXPECT_EQ(deformAngleX, 15616.0 + 120.0);

    // Plane: run by entry 16's set-up before the slow updater.
    animateObjectsSlowSlide();  // leaves screenCentreX moved by -5
    runPlaneSetupOnce();
    animateObjectsSlow();
    EXPECT_EQ(planeSetupOnce, 1);
    expectSetUp("plane", 6, 8, 320, 50, 50, 90, 160, 300, 20);
    EXPECT_EQ(deformAngleX, 15616.0 + 40.0);
    EXPECT_EQ(deformAngleY, 10240.0 + 60.0);
    params3D.screenCentreX = 123.0;
    runPlaneSetupOnce();
    animateObjectsSlow();
    EXPECT_EQ(params3D.screenCentreX, 123.0);
    EXPECT_EQ(deformAngleX, 15616.0 + 80.0);
    EXPECT_EQ(params3D.spikeCount, 6);
}

}  // namespace
