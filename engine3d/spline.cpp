// Kochanek-Bartels spline segments in Hermite form: settings, tangents, the tabulated basis.
#include "engine3d/engine3d.h"
#include "core/debug.h"

// Evaluates one cubic curve segment that runs from splinePoints[1] to splinePoints[2]; the outer
// two points only shape the tangents. buildSplineBasis has to run first, since the weight table is
// all zeros until then. For each segment, set the points, call computeSplineTangents, then
// evalSplinePoint, which leaves its result in the shared currentPoint.
Point3D splinePoints[4] = {};
Point3D splineStartTangent = {0.0, 0.0, 0.0};
Point3D splineEndTangent = {0.0, 0.0, 0.0};
double splineTension = 0.0;
double splineContinuity = 0.0;
double splineBias = 0.0;
// Rows 0 and 1 weight the segment's end points, rows 2 and 3 its start and end tangents; the
// column is the sample number.
double hermiteBasis[4][kSplineSamples] = {};

void buildSplineBasis()
{
    // t is accumulated rather than computed as k / 100, so sample 100 lies a hair past 1.
    double t = 0.0;
    for (int k = 0; k < kSplineSamples; ++k) {
        const double t2 = t * t;
        const double t3 = t2 * t;
        for (int j = 0; j < 4; ++j) {
            hermiteBasis[j][k] =
                kHermiteMatrix[0][j] * t3 + kHermiteMatrix[1][j] * t2 + kHermiteMatrix[2][j] * t + kHermiteMatrix[3][j];
        }
        t = t + 0.01;
    }
}

namespace {

struct AxisTangents {
    double start;  // tangent at p1
    double end;    // tangent at p2
};

// Each tangent blends the chords on both sides of its point. With all three settings at 0, p0 = 0,
// p1 = 2, p2 = 6 give start = 0.5 * (2 + 4) = 3.
AxisTangents axisTangents(double p0, double p1, double p2, double p3)
{
    const double tension = splineTension;
    const double bias = splineBias;
    const double continuity = splineContinuity;
    // A tension of 1 makes this 0, so both tangents vanish.
    const double scale = (1.0 - tension) / 2.0;
    return {
        scale * ((1.0 + bias) * (1.0 - continuity) * (p1 - p0) + (1.0 - bias) * (1.0 + continuity) * (p2 - p1)),
        scale * ((1.0 + bias) * (1.0 + continuity) * (p2 - p1) + (1.0 - bias) * (1.0 - continuity) * (p3 - p2)),
    };
}

}  // namespace

void computeSplineTangents()
{
    const Point3D* p = splinePoints;
    const AxisTangents x = axisTangents(p[0].x, p[1].x, p[2].x, p[3].x);
    const AxisTangents y = axisTangents(p[0].y, p[1].y, p[2].y, p[3].y);
    const AxisTangents z = axisTangents(p[0].z, p[1].z, p[2].z, p[3].z);
    splineStartTangent = {x.start, y.start, z.start};
    splineEndTangent = {x.end, y.end, z.end};
}

// Uses the stored tangents, so changed points or settings need computeSplineTangents again first.
void evalSplinePoint(int32_t k)
{
    QO_ASSERT(k >= 0 && k < kSplineSamples);
    const double h00 = hermiteBasis[0][k];
    const double h01 = hermiteBasis[1][k];
    const double h10 = hermiteBasis[2][k];
    const double h11 = hermiteBasis[3][k];
    const Point3D& p1 = splinePoints[1];
    const Point3D& p2 = splinePoints[2];
    currentPoint.x = h00 * p1.x + h01 * p2.x + h10 * splineStartTangent.x + h11 * splineEndTangent.x;
    currentPoint.y = h00 * p1.y + h01 * p2.y + h10 * splineStartTangent.y + h11 * splineEndTangent.y;
    currentPoint.z = h00 * p1.z + h01 * p2.z + h10 * splineStartTangent.z + h11 * splineEndTangent.z;
}
