// The parameter block, the spike object's vertex tables and their builder, the engine's start state.
#include "engine3d/engine3d.h"
#include "core/debug.h"

#include <cmath>

Params3D params3D;
Point3D innerRing[kMaxRingVertices] = {};
Point3D outerRing[kMaxRingVertices] = {};
Point3D tipPoint[kMaxSpikes] = {};
Point3D guidePoint[kMaxSpikes] = {};

double nextScatterPhase(double phase)
{
    phase = phase + kScatterPhaseStep;
    // The wrap drops the fraction, so the phases after it are whole numbers plus multiples of 84.4.
    if (phase > 256.0)
        phase = static_cast<double>(static_cast<int32_t>(std::fabs(phase - 256.0)));
    return phase;
}

namespace {

// Turns currentPoint by the spike's orientation: about x, then y, then z.
void orientSpikePoint(double ax, double ay, double az)
{
    setRotation(ax, ay, az);
    rotateX();
    rotateY();
    rotateZ();
}

// A point of ring angle r at (0, radius, distance) in the spike's frame, carried into object space.
Point3D ringVertex(double radius, double distance, int32_t ringAngle, double ax, double ay, double az)
{
    currentPoint = {0.0, radius, distance};
    setRotation(0.0, 0.0, ringAngle);
    rotateZ();
    orientSpikePoint(ax, ay, az);
    return currentPoint;
}

}  // namespace

void buildSpikeObject()
{
    const Params3D& p = params3D;
    QO_ASSERT(p.spikeCount >= 0 && p.spikeCount <= kMaxSpikes);
    QO_ASSERT(p.ringPointCount >= 0 && p.ringPointCount <= kMaxRingPoints);
    double phase = kScatterPhaseStart;
    for (int32_t i = 0; i < p.spikeCount; ++i) {
        const int32_t base = ((256 / p.spikeCount) * 256 * i) * 4;
        const double ax = base + 256 * phase * 44.5;
        const double ay = base + 12104 + 256 * phase * 13.2;
        const double az = base + 16848 + 256 * phase * 22.5;
        phase = nextScatterPhase(phase);
        for (int32_t k = 0; k < p.ringPointCount; ++k) {
            const int32_t ringAngle = (256 / p.ringPointCount) * 256 * k;
            const int32_t index = i * p.ringPointCount + k;
            innerRing[index] = ringVertex(p.innerRingRadius, p.innerRingDistance, ringAngle, ax, ay, az);
            outerRing[index] = ringVertex(p.outerRingRadius, p.outerRingDistance, ringAngle, ax, ay, az);
        }
        currentPoint = {0.0, 0.0, p.tipDistance};
        orientSpikePoint(ax, ay, az);
        tipPoint[i] = currentPoint;
        currentPoint = {0.0, 0.0, p.guideDistance};
        orientSpikePoint(ax, ay, az);
        guidePoint[i] = currentPoint;
    }
}

void resetEngineState()
{
    params3D = Params3D{};
    for (int i = 0; i < kMaxRingVertices; ++i)
        innerRing[i] = outerRing[i] = Point3D{};
    for (int i = 0; i < kMaxSpikes; ++i)
        tipPoint[i] = guidePoint[i] = Point3D{};
    currentPoint = Point3D{};
    rotation = Rotation{0.0, 1.0, 0.0, 1.0, 0.0, 1.0};
    projX = 0;
    projY = 0;
    projDepth = 0.0;
    lineShadeStart = 0;
    lineShadeEnd = 0;
    objectAngle = 0.0;
    innerRingRotation = outerRingRotation = tipRotation = guideRotation = AngleTriple{};
    for (auto& strand : strandSamples)
        for (ProjectedVertex& sample : strand)
            sample = ProjectedVertex{};
    strandIndex = 0;
    strandSampleCounter = 0;
    for (Point3D& point : splinePoints)
        point = Point3D{};
    splineStartTangent = splineEndTangent = Point3D{};
    splineTension = 0.0;
    splineContinuity = 0.0;
    splineBias = 0.0;
}
