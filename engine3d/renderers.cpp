// The object renderers: straight wireframe, shaded and flat tentacles, the strand tracers.
#include "engine3d/engine3d.h"
#include "core/debug.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

double objectAngle = 0.0;
AngleTriple innerRingRotation = {0.0, 0.0, 0.0};
AngleTriple outerRingRotation = {0.0, 0.0, 0.0};
AngleTriple tipRotation = {0.0, 0.0, 0.0};
AngleTriple guideRotation = {0.0, 0.0, 0.0};
ProjectedVertex strandSamples[kMaxRingPoints][kMaxStrandSamples] = {};
int32_t strandIndex = 0;
int32_t strandSampleCounter = 0;

namespace {

// Per-spike working storage of the renderers, rewritten for every spike.
ProjectedVertex wireInner[kMaxRingPoints];  // projected inner ring of the wireframe
ProjectedVertex wireOuter[kMaxRingPoints];  // projected outer ring of the wireframe
Point3D turnedInner[kMaxRingPoints];        // rotated inner ring of the tentacles
Point3D turnedOuter[kMaxRingPoints];        // rotated outer ring of the tentacles

void checkRendererLimits()
{
    QO_ASSERT(params3D.spikeCount >= 0 && params3D.spikeCount <= kMaxSpikes);
    QO_ASSERT(params3D.ringPointCount >= 1 && params3D.ringPointCount <= kMaxRingPoints);
    // Vertex shades run from 0 to shadeBase, and the line drawers take shades 0..63.
    QO_ASSERT(params3D.shadeBase >= 0.0 && params3D.shadeBase <= kIntensityMax);
}

// Projects currentPoint and applies the visibility rule: kHiddenShade at or behind the
// near limit (and for a depth that is not a number), else the depth-cue shade truncated.
ProjectedVertex projectVertex()
{
    projectPoint(params3D.depthOffset);
    if (!(projDepth > params3D.nearLimit))
        return {projX, projY, kHiddenShade};
    return {projX, projY, static_cast<int32_t>(shadeForDepth())};
}

// Rotates currentPoint by the rotation state in the engine's fixed order.
void rotateXYZ()
{
    rotateX();
    rotateY();
    rotateZ();
}

ProjectedVertex projectObjectVertex(const Point3D& vertex)
{
    currentPoint = vertex;
    rotateXYZ();
    return projectVertex();
}

// An edge of the wireframe; a hidden end is tested before the call, since drawThickLine would
// reject it first.
void drawWireEdge(const ProjectedVertex& a, const ProjectedVertex& b)
{
    lineShadeStart = a.shade;
    lineShadeEnd = b.shade;
    if (a.shade == kHiddenShade || b.shade == kHiddenShade)
        return;
    drawThickLine(a.x, a.y, b.x, b.y, params3D.lineColour);
}

void drawWirePath(const ProjectedVertex* path, int32_t count) { drawThickPath(path, count, params3D.lineColour); }

// Edges k -> k + 1 of a wireframe ring, then the closing edge from vertex 0 to vertex n - 1.
void drawWireRing(const ProjectedVertex* ring, int32_t n)
{
    drawWirePath(ring, n);
    drawWireEdge(ring[0], ring[n - 1]);
}

// One segment's visited samples in visiting order, as far as loops without calls or branches
// take them; the compiler turns them into packed double arithmetic. Every sample goes through the
// same IEEE operations in the same order as evalSplinePoint and projectPoint (the rounding's
// first addition included), so the values are those of the point-by-point path. The divisions
// are made a block of kSampleBlock samples at a time, and only for blocks with a divisor above 0:
// the other samples keep the last projection and never read their column and row.
constexpr int kSampleBlock = 4;  // samples per block of divisions
constexpr int kBlockedSamples = (kSplineSamples + kSampleBlock - 1) / kSampleBlock * kSampleBlock;  // 104
double sampleX[kBlockedSamples];        // x of the segment's point
double sampleY[kBlockedSamples];        // y of the segment's point
double sampleDepth[kBlockedSamples];    // z + depthOffset
double sampleDivisor[kBlockedSamples];  // depth + eyeDistance; the point projects only when > 0
double sampleColumn[kBlockedSamples];   // x / divisor * projectionScale + screenCentreX, plus kRoundingBias
double sampleRow[kBlockedSamples];      // y / divisor * projectionScale + screenCentreY, plus kRoundingBias

// 1.5 * 2^52: v + kRoundingBias rounds v to an integer with ties to even (roundHalfEven), and for
// |v| < 2^31 the low 32 bits of the sum are that integer.
constexpr double kRoundingBias = 6755399441055744.0;

// roundCoordinate of v from v + kRoundingBias: the pins where the sum lies beyond the int32
// range (or is not a number), else the integer in its low bits.
inline int32_t coordinateOfBiased(double biased)
{
    if (!(biased >= kRoundingBias - 2147483648.0))
        return INT32_MIN;
    if (biased > kRoundingBias + 2147483647.0)
        return INT32_MAX;
    uint64_t bits = 0;
    std::memcpy(&bits, &biased, sizeof bits);
    return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

// Two doubles in one SSE2 register; its arithmetic is the same IEEE operation lane by lane.
typedef double Double2 __attribute__((vector_size(16)));

inline Double2 loadDouble2(const double* from)
{
    Double2 v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

inline void storeDouble2(double* to, Double2 v) { std::memcpy(to, &v, sizeof v); }

// Samples 0, step, 2 step, .. below splineSampleCount of the current segment into the sample
// arrays; returns how many. Oracle: TracersMatchSamplingPointByPoint.
int32_t sampleSegment()
{
    const Params3D& p = params3D;
    const int32_t step = p.splineStep;
    const int32_t count = (p.splineSampleCount - 1) / step + 1;
    const Point3D p1 = splinePoints[1];
    const Point3D p2 = splinePoints[2];
    const Point3D t1 = splineStartTangent;
    const Point3D t2 = splineEndTangent;
    const double depthOffset = p.depthOffset;
    const double eyeDistance = p.eyeDistance;
    const double scale = p.projectionScale;
    const double centreX = p.screenCentreX;
    const double centreY = p.screenCentreY;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t k = i * step;
        const double h00 = hermiteBasis[0][k];
        const double h01 = hermiteBasis[1][k];
        const double h10 = hermiteBasis[2][k];
        const double h11 = hermiteBasis[3][k];
        sampleX[i] = h00 * p1.x + h01 * p2.x + h10 * t1.x + h11 * t2.x;
        sampleY[i] = h00 * p1.y + h01 * p2.y + h10 * t1.y + h11 * t2.y;
        const double z = h00 * p1.z + h01 * p2.z + h10 * t1.z + h11 * t2.z;
        const double depth = z + depthOffset;
        sampleDepth[i] = depth;
        sampleDivisor[i] = depth + eyeDistance;
    }
    // The last block's samples past count hold what an earlier segment left (or 0): at worst
    // they cost a block of divisions whose results nobody reads.
    for (int32_t b = 0; b < count; b += kSampleBlock) {
        bool projects = false;
        for (int32_t j = b; j < b + kSampleBlock; ++j)
            projects |= sampleDivisor[j] > 0.0;
        if (!projects)
            continue;
        // Two samples to a vector; where the divisor is at or below 0 the results are not
        // numbers or meaningless, and they are never used there.
        for (int32_t j = b; j < b + kSampleBlock; j += 2) {
            const Double2 d = loadDouble2(&sampleDivisor[j]);
            storeDouble2(&sampleColumn[j], (loadDouble2(&sampleX[j]) / d * scale + centreX) + kRoundingBias);
            storeDouble2(&sampleRow[j], (loadDouble2(&sampleY[j]) / d * scale + centreY) + kRoundingBias);
        }
    }
    return count;
}

// True when no sample of the current segment can be visible or project: every depth lies at or
// behind the near limit and every divisor at or below 0. Between t = 0 and 1 the segment's z is a
// weighted mean of its Bezier control values p1, p1 + t1 / 3, p2 - t2 / 3 and p2, with weights
// of 0 and above. The margin (a millionth of the values' sizes) covers the roundings of the
// sampled sums and of the hull itself, many orders of magnitude smaller, and the last sample's t
// a hair past 1. A value that is not a number makes the margin one too, and the test false.
// Oracle: TracersMatchSamplingPointByPoint (behind the near limit throughout).
bool segmentHiddenThroughout()
{
    const Params3D& p = params3D;
    const double p1 = splinePoints[1].z;
    const double p2 = splinePoints[2].z;
    const double t1 = splineStartTangent.z;
    const double t2 = splineEndTangent.z;
    const double b1 = p1 + t1 * (1.0 / 3.0);
    const double b2 = p2 - t2 * (1.0 / 3.0);
    const double top = std::max(std::max(p1, b1), std::max(b2, p2));
    const double margin = 1e-6 * (1.0 + std::fabs(p1) + std::fabs(p2) + std::fabs(t1) + std::fabs(t2) +
                                  std::fabs(p.depthOffset) + std::fabs(p.eyeDistance));
    const double depth = top + p.depthOffset + margin;
    return depth <= p.nearLimit && depth + p.eyeDistance <= 0.0;
}

// The whole segment is sampled and stored first and then drawn from the store: the same lines
// in the same order as sampling and drawing in turn, since the samples do not depend on what is
// drawn. The engine state is left as the point-by-point path leaves it: currentPoint and
// projDepth of the last sample, projX and projY of the last one that projected.
template <void (*drawPath)(const ProjectedVertex*, int32_t)>
void traceStrand()
{
    QO_ASSERT(params3D.splineStep >= 1);
    QO_ASSERT(params3D.splineSampleCount >= 1 && params3D.splineSampleCount <= kSplineSamples);
    QO_ASSERT(strandIndex >= 0 && strandIndex < kMaxRingPoints);
    computeSplineTangents();
    const int32_t first = strandSampleCounter;
    if (segmentHiddenThroughout()) {
        // Every sample is hidden and keeps the last projection; only the last one's point and
        // depth are needed. No line draws, and the last leaves two hidden shades.
        const int32_t count = (params3D.splineSampleCount - 1) / params3D.splineStep + 1;
        QO_ASSERT(first >= 0 && first + count <= kMaxStrandSamples);
        ProjectedVertex* strand = strandSamples[strandIndex] + first;
        for (int32_t i = 0; i < count; ++i)
            strand[i] = {projX, projY, kHiddenShade};
        evalSplinePoint((count - 1) * params3D.splineStep);
        projDepth = currentPoint.z + params3D.depthOffset;
        strandSampleCounter = first + count;
        if (count >= 2) {
            lineShadeStart = kHiddenShade;
            lineShadeEnd = kHiddenShade;
        }
        return;
    }
    const int32_t count = sampleSegment();
    QO_ASSERT(first >= 0 && first + count <= kMaxStrandSamples);
    ProjectedVertex* strand = strandSamples[strandIndex] + first;
    const double nearLimit = params3D.nearLimit;
    int32_t x = projX;
    int32_t y = projY;
    uint32_t sides = 15;
    for (int32_t i = 0; i < count; ++i) {
        if (sampleDivisor[i] > 0.0) {
            x = coordinateOfBiased(sampleColumn[i]);
            y = coordinateOfBiased(sampleRow[i]);
        }
        int32_t shade = kHiddenShade;
        if (sampleDepth[i] > nearLimit)
            shade = static_cast<int32_t>(shadeAtDepth(sampleDepth[i]));
        strand[i] = {x, y, shade};
        sides &= sidesOffPicture(strand[i]);
    }
    projX = x;
    projY = y;
    evalSplinePoint((count - 1) * params3D.splineStep);
    projDepth = sampleDepth[count - 1];
    strandSampleCounter = first + count;
    // A segment whose samples are all hidden or beyond one edge draws nothing; its last line
    // leaves its ends' shades.
    if (sides == 0) {
        drawPath(strand, count);
    } else if (count >= 2) {
        lineShadeStart = strand[count - 2].shade;
        lineShadeEnd = strand[count - 1].shade;
    }
}

// Rotates `count` vertices by one angle triple into `out`, without projecting.
void turnVertices(const AngleTriple& angles, const Point3D* vertices, int32_t count, Point3D* out)
{
    setRotation(angles.x, angles.y, angles.z);
    for (int32_t k = 0; k < count; ++k) {
        currentPoint = vertices[k];
        rotateXYZ();
        out[k] = currentPoint;
    }
}

void drawThickRingsInColour(int32_t strandCount, int32_t sampleCount)
{
    drawThickRings(strandCount, sampleCount, params3D.lineColour);
}

template <void (*trace)(), void (*drawRings)(int32_t, int32_t)>
void drawTentacles()
{
    checkRendererLimits();
    const int32_t n = params3D.ringPointCount;
    for (int32_t i = 0; i < params3D.spikeCount; ++i) {
        turnVertices(innerRingRotation, &innerRing[i * n], n, turnedInner);
        turnVertices(outerRingRotation, &outerRing[i * n], n, turnedOuter);
        Point3D tip;
        Point3D guide;
        turnVertices(tipRotation, &tipPoint[i], 1, &tip);
        turnVertices(guideRotation, &guidePoint[i], 1, &guide);
        for (int32_t k = 0; k < n; ++k) {
            strandIndex = k;
            strandSampleCounter = 0;
            splinePoints[0] = {0.0, 0.0, 0.0};
            splinePoints[1] = turnedInner[k];
            splinePoints[2] = turnedOuter[k];
            splinePoints[3] = tip;
            params3D.splineSampleCount = kSplineSamples;
            trace();
            splinePoints[0] = turnedInner[k];
            splinePoints[1] = turnedOuter[k];
            splinePoints[2] = tip;
            splinePoints[3] = guide;
            params3D.splineSampleCount = kSplineSamples;
            trace();
        }
        // Every strand of the spike stores as many samples as the last one; the last sample,
        // where the strands meet at the tip, gets no cross ring.
        drawRings(n, strandSampleCounter);
    }
}

}  // namespace

void drawSpikeObject()
{
    checkRendererLimits();
    const int32_t n = params3D.ringPointCount;
    setRotation(objectAngle, objectAngle, objectAngle);
    for (int32_t i = 0; i < params3D.spikeCount; ++i) {
        for (int32_t k = 0; k < n; ++k) {
            wireInner[k] = projectObjectVertex(innerRing[i * n + k]);
            wireOuter[k] = projectObjectVertex(outerRing[i * n + k]);
        }
        const ProjectedVertex tip = projectObjectVertex(tipPoint[i]);
        if (params3D.spokesOnly == 0) {
            drawWireRing(wireInner, n);
            drawWireRing(wireOuter, n);
        }
        for (int32_t k = 0; k < n; ++k)
            drawWireEdge(wireInner[k], wireOuter[k]);
        for (int32_t k = 0; k < n; ++k)
            drawWireEdge(wireOuter[k], tip);
    }
}

void traceStrandShaded() { traceStrand<drawShadedPath>(); }

void traceStrandFlat() { traceStrand<drawWirePath>(); }

void drawTentaclesShaded() { drawTentacles<traceStrandShaded, drawShadedRings>(); }

void drawTentaclesFlat() { drawTentacles<traceStrandFlat, drawThickRingsInColour>(); }
