// The object renderers: straight wireframe, shaded and flat tentacles, the strand tracers.
#include "engine3d/engine3d.h"
#include "shell/debug.h"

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
Point3D turnedInner[kMaxRingPoints];     // rotated inner ring of the tentacles
Point3D turnedOuter[kMaxRingPoints];     // rotated outer ring of the tentacles

void checkRendererLimits() {
    QO_ASSERT(params3D.spikeCount >= 0 && params3D.spikeCount <= kMaxSpikes);
    QO_ASSERT(params3D.ringPointCount >= 1 && params3D.ringPointCount <= kMaxRingPoints);
    // Vertex shades run from 0 to shadeBase, and the line drawers take shades 0..63.
    QO_ASSERT(params3D.shadeBase >= 0.0 && params3D.shadeBase <= 63.0);
}

// Projects currentPoint and applies the visibility rule: kHiddenShade at or behind the
// near limit (and for a depth that is not a number), else the depth-cue shade truncated.
ProjectedVertex projectVertex() {
    projectPoint(params3D.depthOffset);
    if (!(projDepth > params3D.nearLimit)) return {projX, projY, kHiddenShade};
    return {projX, projY, static_cast<int32_t>(shadeForDepth())};
}

// Rotates currentPoint by the rotation state in the engine's fixed order.
void rotateXYZ() {
    rotateX();
    rotateY();
    rotateZ();
}

ProjectedVertex projectObjectVertex(const Point3D& vertex) {
    currentPoint = vertex;
    rotateXYZ();
    return projectVertex();
}

void drawWireEdge(const ProjectedVertex& a, const ProjectedVertex& b) {
    lineShadeStart = a.shade;
    lineShadeEnd = b.shade;
    drawThickLine(a.x, a.y, b.x, b.y, params3D.lineColour);
}

void drawShadedEdge(const ProjectedVertex& a, const ProjectedVertex& b) {
    lineShadeStart = a.shade;
    lineShadeEnd = b.shade;
    drawShadedLine(a.x, a.y, b.x, b.y);
}

// Edges k -> k + 1, then the closing edge from vertex 0 to vertex n - 1.
void drawRingPolygon(const ProjectedVertex* ring, int32_t n) {
    for (int32_t k = 0; k + 1 < n; ++k) drawWireEdge(ring[k], ring[k + 1]);
    drawWireEdge(ring[0], ring[n - 1]);
}

void appendStrandSample(const ProjectedVertex& sample) {
    QO_ASSERT(strandIndex >= 0 && strandIndex < kMaxRingPoints);
    QO_ASSERT(strandSampleCounter >= 0 && strandSampleCounter < kMaxStrandSamples);
    strandSamples[strandIndex][strandSampleCounter] = sample;
    ++strandSampleCounter;
}

// The samples of a segment do not depend on what is drawn, so the whole segment is sampled
// and stored first and then drawn from the store: the same lines in the same order, with the
// projections free to overlap each other.
template <void (*drawEdge)(const ProjectedVertex&, const ProjectedVertex&)>
void traceStrand() {
    QO_ASSERT(params3D.splineStep >= 1);
    QO_ASSERT(params3D.splineSampleCount >= 1 && params3D.splineSampleCount <= kSplineSamples);
    computeSplineTangents();
    const int32_t first = strandSampleCounter;
    evalSplinePoint(0);
    appendStrandSample(projectVertex());
    const int32_t step = params3D.splineStep;
    const int32_t sampleCount = params3D.splineSampleCount;
    for (int32_t s = step; s < sampleCount; s += step) {
        evalSplinePoint(s);
        appendStrandSample(projectVertex());
    }
    const ProjectedVertex* strand = strandSamples[strandIndex];
    for (int32_t i = first + 1; i < strandSampleCounter; ++i) drawEdge(strand[i - 1], strand[i]);
}

// Rotates `count` vertices by one angle triple into `out`, without projecting.
void turnVertices(const AngleTriple& angles, const Point3D* vertices, int32_t count, Point3D* out) {
    setRotation(angles.x, angles.y, angles.z);
    for (int32_t k = 0; k < count; ++k) {
        currentPoint = vertices[k];
        rotateXYZ();
        out[k] = currentPoint;
    }
}

template <void (*trace)(), void (*drawEdge)(const ProjectedVertex&, const ProjectedVertex&)>
void drawTentacles() {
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
        const int32_t m = strandSampleCounter;
        for (int32_t s = 0; s + 1 < m; ++s) {
            for (int32_t k = 0; k + 1 < n; ++k) drawEdge(strandSamples[k][s], strandSamples[k + 1][s]);
            drawEdge(strandSamples[0][s], strandSamples[n - 1][s]);
        }
    }
}

}  // namespace

void drawSpikeObject() {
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
            drawRingPolygon(wireInner, n);
            drawRingPolygon(wireOuter, n);
        }
        for (int32_t k = 0; k < n; ++k) drawWireEdge(wireInner[k], wireOuter[k]);
        for (int32_t k = 0; k < n; ++k) drawWireEdge(wireOuter[k], tip);
    }
}

void traceStrandShaded() {
    traceStrand<drawShadedEdge>();
}

void traceStrandFlat() {
    traceStrand<drawWireEdge>();
}

void drawTentaclesShaded() {
    drawTentacles<traceStrandShaded, drawShadedEdge>();
}

void drawTentaclesFlat() {
    drawTentacles<traceStrandFlat, drawWireEdge>();
}
