// Scene animation: the motion state of the show, the seven updaters and the one-shot set-ups.
#include <cmath>

#include "effects/effects.h"
#include "engine3d/engine3d.h"
#include "timeline/timeline.h"

int32_t depthPhase = 0;
double deformRate = 60.0;
uint8_t objectSetupState = kObjectSetupOpeningPending;
uint8_t captionThreeOnce = 0;
uint8_t planeSetupOnce = 0;

// Field order as in SpikeSetup: spikeCount, ringPointCount, lineColour, screenCentreY,
// screenCentreX, innerRingRadius, outerRingRadius, innerRingDistance, outerRingDistance,
// tipDistance, guideDistance, shadeBase, shadeFalloff, shadeKnee, shadeKneeSlope,
// depthOffset, nearLimit, splineStep, spokesOnly.
const SpikeSetup kOpeningSetup = {8, 2, 255, 180, 540, 0, 7, 0, 30, 60, 100, 6, 0.2, 50, 1.0, 50, -80, 5, 0};
const SpikeSetup kTunnelSetup = {8, 3, 255, 180, 200, 20, 5, 20, 30, 60, 100, 6, 0.2, 50, 1.0, 50, -80, 5, 0};
const SpikeSetup kPlaneSetup = {6, 8, 255, 180, 320, 50, 5, 50, 90, 160, 300, 6, 0.2, 50, 1.0, 50, -80, 20, 0};

// trunc(p + change) as a 32-bit integer. A sum beyond the 32-bit range (only after an absurdly
// long frame) wraps modulo 2^32 instead of being an undefined conversion, the scroll offsets
// being read modulo 65,536 anyway; a sum without a value leaves p as it was.
static int32_t truncatedStep(int32_t p, double change)
{
    const double sum = std::trunc(static_cast<double>(p) + change);
    if (sum >= -2147483648.0 && sum < 2147483648.0) {
        return static_cast<int32_t>(sum);
    }
    if (!std::isfinite(sum)) {
        return p;
    }
    double wrapped = std::fmod(sum, 4294967296.0);  // exact for every double
    if (wrapped < 0.0) {
        wrapped += 4294967296.0;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(wrapped));
}

// The opening's tentacle turns, per frameStep unit; both opening updaters also drift the object
// away from the viewer by 0.3 per unit.
struct IntroTurns {
    double innerY, innerX;  // innerRingRotation.y, .x
    double outerX, outerY;  // outerRingRotation.x, .y
    double tipX, tipY;      // tipRotation.x, .y
    double guideZ, guideY;  // guideRotation.z, .y
};

// animateIntro, entries 0, 1, 2 and 4: slow turns.
constexpr IntroTurns kIntroTurns = {-160.0, -120.0, -130.0, -150.0, -134.0, -135.0, -160.0, -170.0};
// animateIntroFast, entry 3: faster turns.
constexpr IntroTurns kIntroFastTurns = {-200.0, -100.0, -200.0, -100.0, -200.0, -255.0, -280.0, -255.0};

static void turnIntroTentacles(const IntroTurns& turns)
{
    innerRingRotation.y += turns.innerY * frameStep;
    innerRingRotation.x += turns.innerX * frameStep;
    outerRingRotation.x += turns.outerX * frameStep;
    outerRingRotation.y += turns.outerY * frameStep;
    tipRotation.x += turns.tipX * frameStep;
    tipRotation.y += turns.tipY * frameStep;
    guideRotation.z += turns.guideZ * frameStep;
    guideRotation.y += turns.guideY * frameStep;
    params3D.depthOffset += 0.3 * frameStep;
}

void animateIntro()
{
    // max(0, trunc(fadeLevel - 0.1 * frameStep)); the top clamp only keeps the 0..63 range
    // should the clock ever run backwards.
    const double faded = std::trunc(fadeLevel - 0.1 * frameStep);
    fadeLevel = static_cast<int8_t>(faded <= 0.0 ? 0.0 : (faded >= kIntensityMax ? kIntensityMax : faded));
    turnIntroTentacles(kIntroTurns);
}

void animateIntroFast() { turnIntroTentacles(kIntroFastTurns); }

void animateTentacleSpin()
{
    innerRingRotation.y += -200.0 * frameStep;
    innerRingRotation.x += -200.0 * frameStep;
    outerRingRotation.x += -200.0 * frameStep;
    outerRingRotation.y += -200.0 * frameStep;
    tipRotation.x += -200.0 * frameStep;
    tipRotation.y += -255.0 * frameStep;
    guideRotation.x += -200.0 * frameStep;
    guideRotation.y += -255.0 * frameStep;
}

// The scroll step shared by both object updaters: V by -10 and U by -100 per unit, whole steps.
static void scrollDeformation()
{
    deformScrollV = truncatedStep(deformScrollV, -10.0 * frameStep);
    deformScrollU = truncatedStep(deformScrollU, -100.0 * frameStep);
}

void animateObjects()
{
    scrollDeformation();
    if (objectSetupState == kObjectSetupOpeningPending) {
        runSpikeSetup(kOpeningSetup);
        objectSetupState = kObjectSetupDone;
    }
    if (objectSetupState == kObjectSetupTunnelPending) {
        runSpikeSetup(kTunnelSetup);
        objectSetupState = kObjectSetupDone;
    }
    deformAngleX += deformRate * frameStep;
    deformAngleY += deformRate * frameStep;
    deformAngleZ += deformRate * frameStep;
    objectAngle += 360.0 * frameStep;
    // The constant is 3.14, not pi: the motion's period is part of the show's look.
    params3D.depthOffset = std::sin(depthPhase * 3.14 / 10.0) * 50.0 + 50.0;
    depthPhase = truncatedStep(depthPhase, 2.0 * frameStep);
    animateTentacleSpin();
}

void animateObjectsSlide()
{
    params3D.screenCentreX += -40.0 * frameStep;
    if (params3D.screenCentreX < 200.0) {
        params3D.screenCentreX = 200.0;
    }
    animateObjects();
}

void animateObjectsSlow()
{
    scrollDeformation();
    deformAngleX += 40.0 * frameStep;
    deformAngleY += 60.0 * frameStep;
    deformAngleZ += 40.0 * frameStep;
    animateTentacleSpin();
    objectAngle += 220.0 * frameStep;
    params3D.depthOffset = std::sin(depthPhase * 3.14 / 50.0) * 50.0 + 50.0;
    depthPhase = truncatedStep(depthPhase, 5.0 * frameStep);
}

void animateObjectsSlowSlide()
{
    params3D.screenCentreX += -5.0 * frameStep;
    animateObjectsSlow();
}

void runSpikeSetup(const SpikeSetup& setup)
{
    params3D.spikeCount = setup.spikeCount;
    params3D.ringPointCount = setup.ringPointCount;
    params3D.lineColour = setup.lineColour;
    params3D.screenCentreY = setup.screenCentreY;
    params3D.screenCentreX = setup.screenCentreX;
    params3D.innerRingRadius = setup.innerRingRadius;
    params3D.outerRingRadius = setup.outerRingRadius;
    params3D.innerRingDistance = setup.innerRingDistance;
    params3D.outerRingDistance = setup.outerRingDistance;
    params3D.tipDistance = setup.tipDistance;
    params3D.guideDistance = setup.guideDistance;
    params3D.shadeBase = setup.shadeBase;
    params3D.shadeFalloff = setup.shadeFalloff;
    params3D.shadeKnee = setup.shadeKnee;
    params3D.shadeKneeSlope = setup.shadeKneeSlope;
    params3D.depthOffset = setup.depthOffset;
    params3D.nearLimit = setup.nearLimit;
    params3D.splineStep = setup.splineStep;
    params3D.spokesOnly = setup.spokesOnly;
    buildSpikeObject();
    splineContinuity = 0.0;
    splineBias = 0.0;
    splineTension = 0.0;
    deformAngleX = 15616.0;
    deformAngleY = 10240.0;
    deformAngleZ = 2560.0;
}
