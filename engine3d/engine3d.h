// The 3D object engine: spike object and its parameters, rotation and projection, clipped lines, renderers, splines.
#pragma once
#include <climits>
#include <cstdint>

#include "core/core.h"

// ---- Points and angles ----
// Angles are doubles in units of 1/65536 of a turn, never wrapped; a is pi * a / 32768 radians.
// Axes: +x right, +y down on the screen, +z away from the viewer.
constexpr double kAngleUnitsPerTurn = 65536.0;  // angle units in one full turn

struct Point3D {
    double x;  // world units, +x to the right
    double y;  // world units, +y downwards
    double z;  // world units, +z away from the viewer
};

struct AngleTriple {
    double x;  // angle about the x axis, 1/65536 turn
    double y;  // angle about the y axis, 1/65536 turn
    double z;  // angle about the z axis, 1/65536 turn
};

// ---- Parameters ----
// The one block of 3D settings that the scenes write and the engine reads; the member
// initialisers are the values the program starts with (Params3D{} gives them back).
struct Params3D {
    uint8_t lineColour = 254;         // colour byte of the flat thick lines, stored unclamped
    int32_t spikeCount = 16;          // spikes of the object, 0..16
    int32_t ringPointCount = 8;       // vertices per ring (both rings), 1..8 when drawn
    double outerRingRadius = 2.0;     // radius of each spike's outer ring, world units
    double outerRingDistance = 60.0;  // outer ring plane's distance from the origin along the axis
    double tipDistance = 120.0;       // tip's distance from the origin along the spike axis
    double guideDistance = 180.0;     // guide point's distance along the axis; shapes curves only
    double shadeBase = 6.0;           // depth-cue shade at depth 0 and its upper clamp
    double shadeFalloff = 0.2;        // shade lost per world unit of depth
    double shadeKnee = 40.0;          // shade above which the knee slope applies
    double shadeKneeSlope = 0.25;     // fraction of the shade above the knee taken off
    double depthOffset = -90.0;       // added to a rotated z before projection
    double nearLimit = -100.0;        // offset depth at or below which a point is hidden
    int32_t splineStep = 1;           // step between visited spline sample indices, >= 1
    double eyeDistance = 100.0;       // added to the offset depth to form the perspective divisor
    double projectionScale = 300.0;   // screen scale of the perspective projection
    double screenCentreX = 320.0;     // WorkBuffer column of the projection centre
    double screenCentreY = 200.0;     // WorkBuffer row of the projection centre
    int32_t splineSampleCount = 101;  // sample indices per spline segment, <= 101
    double innerRingRadius = 0.0;     // radius of each spike's inner ring
    double innerRingDistance = 0.0;   // inner ring plane's distance along the spike axis
    uint8_t spokesOnly = 0;           // non-zero: the wireframe leaves out both ring polygons
};

extern Params3D params3D;  // the one parameter block of the show

// ---- Object model ----
constexpr int kMaxSpikes = 16;                                 // spikes the tables hold
constexpr int kMaxRingPoints = 8;                              // vertices per ring the renderers hold
constexpr int kMaxRingVertices = kMaxSpikes * kMaxRingPoints;  // 128: entries of each ring table

extern Point3D innerRing[kMaxRingVertices];  // inner ring vertex k of spike i at i * ringPointCount + k
extern Point3D outerRing[kMaxRingVertices];  // outer ring vertex k of spike i, indexed like innerRing
extern Point3D tipPoint[kMaxSpikes];         // tip of spike i, on its axis at tipDistance
extern Point3D guidePoint[kMaxSpikes];       // guide of spike i, on its axis at guideDistance

constexpr double kScatterPhaseStart = 3.4;  // scatter phase at the start of every build
constexpr double kScatterPhaseStep = 84.4;  // added to the phase after each spike

// phase + 84.4; a result strictly above 256 becomes trunc(|result - 256|).
double nextScatterPhase(double phase);
// Fills the four vertex tables from the shape fields of params3D; leaves currentPoint and
// the rotation state as its last step left them.
void buildSpikeObject();

// ---- Rotation and projection ----
struct Rotation {
    double sinX;  // sin of the x angle
    double cosX;  // cos of the x angle
    double sinY;  // sin of the y angle
    double cosY;  // cos of the y angle
    double sinZ;  // sin of the z angle
    double cosZ;  // cos of the z angle
};

constexpr int32_t kHiddenShade = -2000;  // integer shade of a vertex at or behind the near limit

extern Point3D currentPoint;  // the one point that the rotations turn in place and projectPoint reads
extern Rotation rotation;     // sines and cosines set by setRotation (and the deformation effects)
extern int32_t projX;         // WorkBuffer column of the last projection, rounded ties to even
extern int32_t projY;         // WorkBuffer row of the last projection, rounded ties to even
extern double projDepth;      // z + depthOffset of the last projection

void setRotation(double ax, double ay, double az);  // sines and cosines of three angles

// The rotations are defined here so that the per-vertex loops of the engine and of the grid
// builders compile them in place instead of calling out for six multiplications.
inline void rotateX()
{  // y' = y cosX - z sinX; z' = y sinX + z cosX
    const double y = currentPoint.y;
    const double z = currentPoint.z;
    currentPoint.y = y * rotation.cosX - z * rotation.sinX;
    currentPoint.z = y * rotation.sinX + z * rotation.cosX;
}

inline void rotateY()
{  // x' = x cosY + z sinY; z' = z cosY - x sinY
    const double x = currentPoint.x;
    const double z = currentPoint.z;
    currentPoint.x = x * rotation.cosY + z * rotation.sinY;
    currentPoint.z = z * rotation.cosY - x * rotation.sinY;
}

inline void rotateZ()
{  // x' = x cosZ - y sinZ; y' = x sinZ + y cosZ
    const double x = currentPoint.x;
    const double y = currentPoint.y;
    currentPoint.x = x * rotation.cosZ - y * rotation.sinZ;
    currentPoint.y = x * rotation.sinZ + y * rotation.cosZ;
}

// projX/projY = coordinate / (z + depthOffset + eyeDistance) * projectionScale + centre, rounded
// ties to even and pinned to the int32 range (a visible point just past the near limit can
// project far off); with a divisor at or below 0 they keep their values (such a point is hidden).
void projectPoint(double depthOffset);
// min(shadeBase, max(0, knee(shadeBase - shadeFalloff * depth))), where knee(s) takes
// shadeKneeSlope * (s - shadeKnee) off a shade s above shadeKnee.
inline double shadeAtDepth(double depth)
{
    double s = params3D.shadeBase - params3D.shadeFalloff * depth;
    if (s > params3D.shadeKnee)
        s = s - params3D.shadeKneeSlope * (s - params3D.shadeKnee);
    if (s > params3D.shadeBase)
        s = params3D.shadeBase;
    if (s < 0.0)
        s = 0.0;
    return s;
}

// shadeAtDepth of the last projection's depth.
inline double shadeForDepth() { return shadeAtDepth(projDepth); }

// ---- Rounding ----
// Nearest integer of v with ties to even, as a double, for |v| < 2^51: adding and taking away
// 1.5 * 2^52 leaves no fraction bits, and the default rounding mode breaks ties to even. The
// same result as std::nearbyint, without a library call per projected point.
inline double roundHalfEven(double v) { return (v + 6755399441055744.0) - 6755399441055744.0; }

// A projected coordinate as a WorkBuffer column or row: nearest with ties to even. A visible
// point just past the near limit can have a divisor close to 0 and a coordinate far beyond
// int32; it is pinned to the int32 range (the line clipper then drops or clips it).
inline int32_t roundCoordinate(double value)
{
    if (!(value > -2147483648.0))
        return INT32_MIN;  // also NaN
    if (value > 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(roundHalfEven(value));
}

// ---- Line drawing ----
extern int32_t rowOffsetTable[kPictureHeight];  // 640 * y: byte offset of picture row y
extern int32_t lineShadeStart;  // shade at end 0 of the next line, 0..63 or kHiddenShade; clipped on return
extern int32_t lineShadeEnd;    // shade at end 1 of the next line, 0..63 or kHiddenShade; clipped on return

void initLineTables();  // fills rowOffsetTable; once at start-up
// Adds the shade interpolated from lineShadeStart to lineShadeEnd along the clipped line,
// saturating at 63 (and at 0); end 0 is drawn, end 1 is not. Nothing when either shade is
// kHiddenShade or both are 0.
void drawShadedLine(int x0, int y0, int x1, int y1);
// Stores colour into the pixel and its two row-major neighbours at every step of the clipped
// line, never outside the picture; nothing when either shade is kHiddenShade.
void drawThickLine(int x0, int y0, int x1, int y1, uint8_t colour);

// ---- Renderers ----
constexpr int kMaxStrandSamples = 202;  // samples per strand: two segments of up to 101

// A projected vertex or strand sample: where it landed and its integer shade.
struct ProjectedVertex {
    int32_t x;      // WorkBuffer column
    int32_t y;      // WorkBuffer row
    int32_t shade;  // integer vertex shade, or kHiddenShade
};

// The edges of the picture that a vertex lies beyond (1 left, 2 right, 4 above, 8 below), all
// four for a hidden one. A shaded or thick line whose ends share a bit draws nothing (a hidden
// end, or the clipper's trivial rejection) and leaves the ends' own shades in lineShadeStart and
// lineShadeEnd, so a whole ring or segment whose vertices share one is left out.
inline uint32_t sidesOffPicture(const ProjectedVertex& v)
{
    if (v.shade == kHiddenShade)
        return 15;
    return static_cast<uint32_t>(v.x < 0) | static_cast<uint32_t>(v.x >= kPictureWidth) << 1 |
           static_cast<uint32_t>(v.y < 0) << 2 | static_cast<uint32_t>(v.y >= kPictureHeight) << 3;
}

// Lines between successive vertices of a path, path[0] to path[1], path[1] to path[2] and so on
// (count - 1 lines, none for count < 2), each drawn in that order as drawShadedLine or
// drawThickLine draws it, with the two vertices' shades as lineShadeStart and lineShadeEnd; those
// are left as the last line leaves them. One call per path keeps the line code in one loop.
void drawShadedPath(const ProjectedVertex* path, int32_t count);
void drawThickPath(const ProjectedVertex* path, int32_t count, uint8_t colour);
// The cross rings of one tentacle spike from strandSamples: for s = 0 .. sampleCount - 2, the
// lines from sample s of strand k to sample s of strand k + 1 for k = 0 .. strandCount - 2, then
// the closing line from sample s of strand 0 to sample s of strand strandCount - 1, each drawn as
// drawShadedLine or drawThickLine draws it, with the samples' shades (left as by the last line).
void drawShadedRings(int32_t strandCount, int32_t sampleCount);
void drawThickRings(int32_t strandCount, int32_t sampleCount, uint8_t colour);

extern double objectAngle;             // angle of the wireframe about x, y and z alike, 1/65536 turn
extern AngleTriple innerRingRotation;  // turn of the inner rings in the tentacle renderers
extern AngleTriple outerRingRotation;  // turn of the outer rings in the tentacle renderers
extern AngleTriple tipRotation;        // turn of the tips in the tentacle renderers
extern AngleTriple guideRotation;      // turn of the guide points in the tentacle renderers

extern ProjectedVertex strandSamples[kMaxRingPoints][kMaxStrandSamples];  // projected samples per strand
extern int32_t strandIndex;                                               // strand being traced, 0..7
extern int32_t strandSampleCounter;  // samples stored so far for the strand being traced

void drawSpikeObject();      // straight wireframe turned by objectAngle, flat thick lines
void drawTentaclesShaded();  // curved strands and cross rings, additive shaded lines
void drawTentaclesFlat();    // curved strands and cross rings, flat thick lines
void traceStrandShaded();    // samples the current spline segment, draws and stores it (shaded)
void traceStrandFlat();      // samples the current spline segment, draws and stores it (flat)

// ---- Splines ----
constexpr int kSplineSamples = 101;  // sample indices 0..100 of one segment

// Cubic Hermite basis matrix: rows t^3, t^2, t, 1; columns h00, h01, h10, h11.
constexpr int kHermiteMatrix[4][4] = {
    {2, -2, 1, 1},
    {-3, 3, -2, -1},
    {0, 0, 1, 0},
    {1, 0, 0, 0},
};

extern Point3D splinePoints[4];                 // control points P0..P3; the segment runs from P1 to P2
extern Point3D splineStartTangent;              // tangent at P1, from computeSplineTangents
extern Point3D splineEndTangent;                // tangent at P2, from computeSplineTangents
extern double splineTension;                    // Kochanek-Bartels tension, 0 at start
extern double splineContinuity;                 // Kochanek-Bartels continuity, 0 at start
extern double splineBias;                       // Kochanek-Bartels bias, 0 at start
extern double hermiteBasis[4][kSplineSamples];  // h00, h01, h10, h11 at t = 0.01 added k times

void buildSplineBasis();          // tabulates hermiteBasis; once at start-up, before buildSpikeObject
void computeSplineTangents();     // both tangents of the current control points and settings
void evalSplinePoint(int32_t k);  // point of the segment at sample k (0..100) into currentPoint

// ---- Start state ----
// params3D to Params3D{}, every vertex, point, angle, strand and spline setting of the engine to
// 0 and the rotation to the identity. The start-up tables (hermiteBasis, rowOffsetTable) are
// rebuilt by initEffectsAndEngine and kept.
void resetEngineState();
