// Clipped line drawing into the WorkBuffer: the shared clipper and stepper, shaded and thick lines.
#include "engine3d/engine3d.h"
#include "core/debug.h"

#include <algorithm>
#include <array>
#include <cstddef>

int32_t rowOffsetTable[kPictureHeight] = {};
int32_t lineShadeStart = 0;
int32_t lineShadeEnd = 0;

namespace {

constexpr int kLastColumn = kPictureWidth - 1;  // 639
constexpr int kLastRow = kPictureHeight - 1;    // 399

// Working state of the line being drawn, moved by clipping.
int32_t lineX0 = 0;  // column of end 0
int32_t lineY0 = 0;  // row of end 0
int32_t lineX1 = 0;  // column of end 1
int32_t lineY1 = 0;  // row of end 1

// Rounds to the nearest integer, ties to even; false when the result does not fit int32.
bool roundToInt32(double value, int32_t& result)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return false;  // also NaN
    const double rounded = roundHalfEven(value);
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        return false;
    result = static_cast<int32_t>(rounded);
    return true;
}

// r = floor(2^40 / n) + 1 for n = 1..639, the longest major axis inside the picture, so that a
// division per line becomes a multiplication. r = (2^40 + e) / n with 0 < e <= n, so N r / 2^40
// exceeds N / n by N e / (n 2^40) < 1 / n whenever N n < 2^40: (N r) >> 40 is floor(N / n) exactly.
constexpr int kLongestMajor = kPictureWidth - 1;
constexpr auto kReciprocals = [] {
    std::array<uint64_t, kLongestMajor + 1> r{};
    for (int n = 1; n <= kLongestMajor; ++n)
        r[n] = (uint64_t{1} << 40) / static_cast<uint64_t>(n) + 1;
    return r;
}();

// floor(numerator / n) for 1 <= n <= 639 and numerator < 2^23 n (the product stays below 2^64)
// and numerator < 2^27 (numerator * n < 2^40, so it is exact).
constexpr uint32_t divideByMajor(uint32_t numerator, int32_t n)
{
    return static_cast<uint32_t>((numerator * kReciprocals[n]) >> 40);
}

// How a line steps from end 0 by (sx, sy): n pixels, each a whole step on from the last and one
// minor step more whenever the fraction, held in the top half of 32 bits, overflows.
struct LineSteps {
    int32_t n;            // pixels drawn, end 0 included and end 1 not; 1 for a single point
    ptrdiff_t baseStep;   // offset from one pixel to the next without the fraction's overflow
    ptrdiff_t minorStep;  // offset added on an overflow: one row or one column
    uint32_t fracStep;    // fraction added per pixel: q << 16 with q = minor * 65536 / n
};

constexpr LineSteps lineSteps(int32_t sx, int32_t sy)
{
    const int32_t dx = sx >= 0 ? sx : -sx;
    const int32_t dy = sy >= 0 ? sy : -sy;
    const ptrdiff_t columnStep = sx >= 0 ? 1 : -1;
    const ptrdiff_t rowStep = sy >= 0 ? kPictureWidth : -kPictureWidth;
    const bool xMajor = dx > dy;
    const int32_t n = xMajor ? dx : (dy == 0 ? 1 : dy);
    const ptrdiff_t majorStep = xMajor ? columnStep : rowStep;
    const ptrdiff_t minorStep = xMajor ? rowStep : columnStep;
    const uint32_t q = divideByMajor(static_cast<uint32_t>(xMajor ? dy : dx) << 16, n);
    return {n, majorStep + static_cast<ptrdiff_t>(q >> 16) * minorStep, minorStep, q << 16};
}

// Lines whose ends lie at most kShortReach apart along both axes, nearly all of a tentacle
// pass, take their pixels' offsets from end 0 out of a table stepped once at compile time, by
// the same rule as the loop of the longer lines.
constexpr int kShortReach = 7;                   // largest |dx| and |dy| of a short line
constexpr int kShortSpan = 2 * kShortReach + 1;  // signed deltas -7..7 per axis

struct ShortLine {
    int32_t n;                    // pixels drawn
    int16_t offset[kShortReach];  // offset of pixel k from end 0, k < n
};

// Entry (sy + 7) * 15 + (sx + 7) for the line from end 0 by (sx, sy).
constexpr auto kShortLines = [] {
    std::array<ShortLine, kShortSpan * kShortSpan> table{};
    for (int32_t sy = -kShortReach; sy <= kShortReach; ++sy) {
        for (int32_t sx = -kShortReach; sx <= kShortReach; ++sx) {
            const LineSteps steps = lineSteps(sx, sy);
            ShortLine& line = table[(sy + kShortReach) * kShortSpan + (sx + kShortReach)];
            line.n = steps.n;
            ptrdiff_t offset = 0;
            uint32_t error = 0;
            for (int32_t k = 0; k < steps.n; ++k) {
                line.offset[k] = static_cast<int16_t>(offset);
                error += steps.fracStep;
                offset += steps.baseStep;
                if (error < steps.fracStep)
                    offset += steps.minorStep;
            }
        }
    }
    return table;
}();

// min(i, 63) for every sum of a pixel (0..255) and a shade (0..63).
constexpr auto kClamp63 = [] {
    std::array<uint8_t, 256 + kIntensityMax> table{};
    for (int i = 0; i < 256 + kIntensityMax; ++i)
        table[i] = static_cast<uint8_t>(i > kIntensityMax ? kIntensityMax : i);
    return table;
}();

// Moves end A along the line towards end B onto one edge. a is the coordinate that the edge
// bounds, b the other one; the distance is measured to `measure` (640 or 400 for the right and
// bottom edges) while the end is set to `edge` (639 or 399). Returns false when the line is to
// be dropped: a zero denominator or a rounded value that does not fit int32, both only possible
// for a segment that misses the picture.
bool clipLineEnd(int32_t& aA, int32_t& bA, int32_t& shadeA, int32_t aB, int32_t bB, int32_t shadeB, double measure,
                 int32_t edge)
{
    const double d = static_cast<double>(aB) - static_cast<double>(aA);
    if (d == 0.0)
        return false;
    const double slope = (static_cast<double>(bB) - static_cast<double>(bA)) / d;
    const double t = measure - static_cast<double>(aA);
    int32_t b = 0;
    int32_t shade = 0;
    if (!roundToInt32(t * slope + static_cast<double>(bA), b))
        return false;
    if (!roundToInt32((static_cast<double>(shadeB) - static_cast<double>(shadeA)) / d * t + static_cast<double>(shadeA),
                      shade)) {
        return false;
    }
    bA = b;
    aA = edge;
    shadeA = shade;
    return true;
}

bool insidePicture(int32_t x, int32_t y)
{
    return static_cast<uint32_t>(x) < static_cast<uint32_t>(kPictureWidth) &&
           static_cast<uint32_t>(y) < static_cast<uint32_t>(kPictureHeight);
}

// The clipper shared by drawShadedLine and drawThickLine: trivial rejection of the given ends,
// then the four clip steps (left, right, top, bottom edge) on the working state, the final check. Returns true when a line inside
// the picture is left in the working state.
bool clipLine(int32_t ax, int32_t ay, int32_t bx, int32_t by)
{
    if (ax < 0 && bx < 0)
        return false;
    if (ay < 0 && by < 0)
        return false;
    if (ax >= kPictureWidth && bx >= kPictureWidth)
        return false;
    if (ay >= kPictureHeight && by >= kPictureHeight)
        return false;
    int32_t& x0 = lineX0;
    int32_t& y0 = lineY0;
    int32_t& x1 = lineX1;
    int32_t& y1 = lineY1;
    x0 = ax;
    y0 = ay;
    x1 = bx;
    y1 = by;

    if (x0 < 0) {
        if (!clipLineEnd(x0, y0, lineShadeStart, x1, y1, lineShadeEnd, 0.0, 0))
            return false;
    } else if (x0 > kLastColumn) {
        if (!clipLineEnd(x0, y0, lineShadeStart, x1, y1, lineShadeEnd, kPictureWidth, kLastColumn))
            return false;
    }
    if (y0 < 0) {
        if (!clipLineEnd(y0, x0, lineShadeStart, y1, x1, lineShadeEnd, 0.0, 0))
            return false;
    } else if (y0 > kLastRow) {
        if (!clipLineEnd(y0, x0, lineShadeStart, y1, x1, lineShadeEnd, kPictureHeight, kLastRow))
            return false;
    }
    if (x1 < 0) {
        if (!clipLineEnd(x1, y1, lineShadeEnd, x0, y0, lineShadeStart, 0.0, 0))
            return false;
    } else if (x1 > kLastColumn) {
        if (!clipLineEnd(x1, y1, lineShadeEnd, x0, y0, lineShadeStart, kPictureWidth, kLastColumn))
            return false;
    }
    if (y1 < 0) {
        if (!clipLineEnd(y1, x1, lineShadeEnd, y0, x0, lineShadeStart, 0.0, 0))
            return false;
    } else if (y1 > kLastRow) {
        if (!clipLineEnd(y1, x1, lineShadeEnd, y0, x0, lineShadeStart, kPictureHeight, kLastRow))
            return false;
    }

    return x0 >= 0 && x0 <= kLastColumn && x1 >= 0 && x1 <= kLastColumn && y0 >= 0 && y0 <= kLastRow && y1 >= 0 &&
           y1 <= kLastRow;
}

// D = shadeDelta * 65536 / n, truncated toward zero.
int64_t shadeStepOf(int32_t shadeDelta, int32_t n)
{
    // Clipped shades stay near 0..63; anything wider takes the plain division.
    if (shadeDelta < -127 || shadeDelta > 127)
        return static_cast<int64_t>(shadeDelta) * 65536 / n;
    const uint32_t magnitude = divideByMajor(static_cast<uint32_t>(shadeDelta < 0 ? -shadeDelta : shadeDelta) << 16, n);
    return shadeDelta < 0 ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

// Adds the shade (16.16) stepped along a short line's pixels, held at 63, and at 0 as well
// when kLowClamp.
template <bool kLowClamp>
void addShadeAtOffsets(uint8_t* pixel, const ShortLine& line, int64_t shade, int64_t shadeStep)
{
    for (int32_t k = 0; k < line.n; ++k) {
        uint8_t& p = pixel[line.offset[k]];
        int64_t sum = p + (shade >> 16);
        if (kLowClamp && sum < 0)
            sum = 0;
        p = static_cast<uint8_t>(sum > kIntensityMax ? kIntensityMax : sum);
        shade += shadeStep;
    }
}

// The pixel loop of a shaded line: n pixels from `pixel`, the shade (16.16) added and the sum
// held at 63, and at 0 as well when kLowClamp.
template <bool kLowClamp>
void addShadeRun(uint8_t* pixel, int32_t n, ptrdiff_t baseStep, ptrdiff_t minorStep, uint32_t fracStep, int64_t shade,
                 int64_t shadeStep)
{
    uint32_t error = 0;
    for (int32_t k = 0; k < n; ++k) {
        int64_t sum = *pixel + (shade >> 16);
        if (kLowClamp && sum < 0)
            sum = 0;
        *pixel = static_cast<uint8_t>(sum > kIntensityMax ? kIntensityMax : sum);
        shade += shadeStep;
        error += fracStep;
        pixel += baseStep;
        if (error < fracStep)
            pixel += minorStep;
    }
}

// The stepper shared by both drawers, on the ends left by clipping: n pixels from end 0, end 1 excluded.
// The minor position advances by q / 65536 per pixel, its fraction carried in the top half of
// an unsigned accumulator whose overflow is one more minor step; the shade is held the same way
// as 16.16 fixed point. The ends come as arguments, so a line that needs no clipping never goes
// through the clipper's working state.
template <bool kThick>
[[gnu::always_inline]] inline void drawClippedLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t shadeStart,
                                                   int32_t shadeEnd, uint8_t colour)
{
    const int32_t dx = x1 >= x0 ? x1 - x0 : x0 - x1;
    const int32_t dy = y1 >= y0 ? y1 - y0 : y0 - y1;
    const ptrdiff_t start = rowOffsetTable[y0] + x0;
    uint8_t* pixel = workBuffer + start;
    if (dx <= 1 && dy <= 1) {
        // n = 1, the commonest line of the tentacle passes: end 0 alone.
        if constexpr (kThick) {
            if (start > 0)
                pixel[-1] = colour;
            pixel[0] = colour;
            if (start < kPictureBytes - 1)
                pixel[1] = colour;
        } else {
            const int32_t sum = *pixel + shadeStart;
            *pixel = static_cast<uint8_t>(sum > kIntensityMax ? kIntensityMax : (sum < 0 ? 0 : sum));
        }
        return;
    }
    // Clipping can extrapolate a shade a little below 0 (a segment that meets the picture only
    // in the corner it was clipped to), so the sum is then held at 0 as well as at 63. The
    // shades along the line lie between those of its ends, so with both ends at 0 or above no
    // sum can fall below 0.
    const bool shadesNonNegative = shadeStart >= 0 && shadeEnd >= 0;
    if (dx <= kShortReach && dy <= kShortReach) {
        const ShortLine& line = kShortLines[(y1 - y0 + kShortReach) * kShortSpan + (x1 - x0 + kShortReach)];
        if constexpr (kThick) {
            if (start > 0)
                pixel[-1] = colour;
            pixel[0] = colour;
            if (start < kPictureBytes - 1)
                pixel[1] = colour;
            for (int32_t k = 1; k < line.n; ++k) {
                uint8_t* p = pixel + line.offset[k];
                p[-1] = colour;
                p[0] = colour;
                p[1] = colour;
            }
        } else {
            const int64_t shadeStep = shadeStepOf(shadeEnd - shadeStart, line.n);  // D
            const int64_t shade = static_cast<int64_t>(shadeStart) * 65536;
            if (shadesNonNegative) {
                addShadeAtOffsets<false>(pixel, line, shade, shadeStep);
            } else {
                addShadeAtOffsets<true>(pixel, line, shade, shadeStep);
            }
        }
        return;
    }
    const LineSteps steps = lineSteps(x1 - x0, y1 - y0);
    const int32_t n = steps.n;
    const ptrdiff_t baseStep = steps.baseStep;
    const ptrdiff_t minorStep = steps.minorStep;
    const uint32_t fracStep = steps.fracStep;
    uint32_t error = 0;
    if constexpr (kThick) {
        // Only end 0 can be the picture's first or last byte: every later pixel lies strictly
        // between the two ends along the major axis, so away from both corners.
        if (start > 0)
            pixel[-1] = colour;
        pixel[0] = colour;
        if (start < kPictureBytes - 1)
            pixel[1] = colour;
        for (int32_t k = 1; k < n; ++k) {
            error += fracStep;
            pixel += baseStep;
            if (error < fracStep)
                pixel += minorStep;
            pixel[-1] = colour;
            pixel[0] = colour;
            pixel[1] = colour;
        }
    } else {
        const int64_t shadeStep = shadeStepOf(shadeEnd - shadeStart, n);  // D
        const int64_t shade = static_cast<int64_t>(shadeStart) * 65536;
        if (shadesNonNegative) {
            addShadeRun<false>(pixel, n, baseStep, minorStep, fracStep, shade, shadeStep);
        } else {
            addShadeRun<true>(pixel, n, baseStep, minorStep, fracStep, shade, shadeStep);
        }
    }
}

}  // namespace

void initLineTables()
{
    for (int y = 0; y < kPictureHeight; ++y)
        rowOffsetTable[y] = kPictureWidth * y;
}

namespace {

// A vertex that a line may start or end at without a rejection or clip step: inside the
// picture and, for shaded lines, with the shade of a visible vertex (0..63), for thick lines
// with any shade but kHiddenShade.
inline bool plainShadedVertex(const ProjectedVertex& v)
{
    return (static_cast<uint32_t>(v.shade) <= kIntensityMax) & (static_cast<uint32_t>(v.x) < kPictureWidth) &
           (static_cast<uint32_t>(v.y) < kPictureHeight);
}

inline bool plainThickVertex(const ProjectedVertex& v)
{
    return (v.shade != kHiddenShade) & (static_cast<uint32_t>(v.x) < kPictureWidth) &
           (static_cast<uint32_t>(v.y) < kPictureHeight);
}

// D of a line of n pixels whose shades differ by delta, |delta| <= 63: the division of
// shadeStepOf by its reciprocal, in 32 bits.
inline int32_t plainShadeStep(int32_t delta, int32_t n)
{
    const int32_t magnitude =
        static_cast<int32_t>(divideByMajor(static_cast<uint32_t>(delta < 0 ? -delta : delta) << 16, n));
    return delta < 0 ? -magnitude : magnitude;
}

// A shaded line between two plain shaded vertices: the pixels and sums of drawClippedLine<false>
// with the shade held in 32 bits (it stays below 64 * 65536) and without the low clamp, which
// shades of 0 and above never need.
// Oracle: FixedPointSteppingMatchesTheProductRule, EveryShortLineFollowsTheProductRule (drawShadedLine).
[[gnu::always_inline]] inline void addPlainLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t shadeStart,
                                                int32_t shadeEnd)
{
    uint8_t* pixel = workBuffer + (y0 * kPictureWidth + x0);
    const int32_t sx = x1 - x0;
    const int32_t sy = y1 - y0;
    if (static_cast<uint32_t>(sx + 1) <= 2 && static_cast<uint32_t>(sy + 1) <= 2) {
        // n = 1, the commonest line of the tentacle passes: end 0 alone, with its own shade.
        *pixel = kClamp63[*pixel + shadeStart];
        return;
    }
    int32_t shade = shadeStart * 65536;
    if (static_cast<uint32_t>(sx + kShortReach) < kShortSpan && static_cast<uint32_t>(sy + kShortReach) < kShortSpan) {
        const ShortLine& line = kShortLines[(sy + kShortReach) * kShortSpan + (sx + kShortReach)];
        if (shadeEnd == shadeStart) {
            // One shade along the line, as most lines of a pass have where the depth cue is held
            // at its base: no step to divide out.
            for (int32_t k = 0; k < line.n; ++k) {
                uint8_t& p = pixel[line.offset[k]];
                p = kClamp63[p + shadeStart];
            }
            return;
        }
        const int32_t shadeStep = plainShadeStep(shadeEnd - shadeStart, line.n);
        for (int32_t k = 0; k < line.n; ++k) {
            uint8_t& p = pixel[line.offset[k]];
            p = kClamp63[p + (shade >> 16)];
            shade += shadeStep;
        }
        return;
    }
    const LineSteps steps = lineSteps(sx, sy);
    const int32_t shadeStep = plainShadeStep(shadeEnd - shadeStart, steps.n);
    const uint32_t fracStep = steps.fracStep;
    const ptrdiff_t baseStep = steps.baseStep;
    const ptrdiff_t minorStep = steps.minorStep;
    const ptrdiff_t carryStep = baseStep + minorStep;
    uint32_t error = 0;
    for (int32_t k = steps.n; k > 0; --k) {
        *pixel = kClamp63[*pixel + (shade >> 16)];
        shade += shadeStep;
        error += fracStep;
        pixel += error < fracStep ? carryStep : baseStep;
    }
}

// The whole of drawShadedLine, here for the path drawers to compile in place.
inline void shadedLine(int x0, int y0, int x1, int y1)
{
    if (lineShadeStart == kHiddenShade || lineShadeEnd == kHiddenShade)
        return;
    if (lineShadeStart == 0 && lineShadeEnd == 0)
        return;
    QO_ASSERT(lineShadeStart >= 0 && lineShadeStart <= kIntensityMax && lineShadeEnd >= 0 &&
              lineShadeEnd <= kIntensityMax);
    // With both ends inside, no rejection or clip step applies.
    if (insidePicture(x0, y0) && insidePicture(x1, y1)) {
        addPlainLine(x0, y0, x1, y1, lineShadeStart, lineShadeEnd);
        return;
    }
    // The clipper's trivial rejection, here without the call for the many lines of a tentacle
    // pass that lie wholly beyond one edge: both ends negative on an axis have a negative AND.
    if (((x0 & x1) | (y0 & y1)) < 0 || std::min(x0, x1) > kLastColumn || std::min(y0, y1) > kLastRow)
        return;
    if (!clipLine(x0, y0, x1, y1))
        return;
    drawClippedLine<false>(lineX0, lineY0, lineX1, lineY1, lineShadeStart, lineShadeEnd, 0);
}

// The whole of drawThickLine, here for the path drawers to compile in place.
inline void thickLine(int x0, int y0, int x1, int y1, uint8_t colour)
{
    if (lineShadeStart == kHiddenShade || lineShadeEnd == kHiddenShade)
        return;
    if (insidePicture(x0, y0) && insidePicture(x1, y1)) {
        drawClippedLine<true>(x0, y0, x1, y1, lineShadeStart, lineShadeEnd, colour);
        return;
    }
    if (!clipLine(x0, y0, x1, y1))
        return;
    drawClippedLine<true>(lineX0, lineY0, lineX1, lineY1, lineShadeStart, lineShadeEnd, colour);
}

// One line of a path or ring, as drawShadedLine (drawThickLine) draws it with a's and b's shades;
// the callers say whether each end is plain, a test they make once per vertex. A shaded line
// between plain ends leaves lineShadeStart and lineShadeEnd to the caller, who sets them for the
// last line only (such a line does not change them).
// Oracle: PathsAndRingsDrawTheirLinesOneByOne.
[[gnu::always_inline]] inline void shadedEdge(const ProjectedVertex& a, bool plainA, const ProjectedVertex& b,
                                              bool plainB)
{
    if (plainA & plainB) {
        if ((a.shade | b.shade) != 0)
            addPlainLine(a.x, a.y, b.x, b.y, a.shade, b.shade);
        return;
    }
    lineShadeStart = a.shade;
    lineShadeEnd = b.shade;
    shadedLine(a.x, a.y, b.x, b.y);
}

[[gnu::always_inline]] inline void thickEdge(const ProjectedVertex& a, bool plainA, const ProjectedVertex& b,
                                             bool plainB, uint8_t colour)
{
    lineShadeStart = a.shade;
    lineShadeEnd = b.shade;
    if (plainA & plainB) {
        drawClippedLine<true>(a.x, a.y, b.x, b.y, a.shade, b.shade, colour);
        return;
    }
    thickLine(a.x, a.y, b.x, b.y, colour);
}

}  // namespace

void drawShadedLine(int x0, int y0, int x1, int y1) { shadedLine(x0, y0, x1, y1); }

void drawThickLine(int x0, int y0, int x1, int y1, uint8_t colour) { thickLine(x0, y0, x1, y1, colour); }

void drawShadedPath(const ProjectedVertex* path, int32_t count)
{
    bool plainA = count > 0 && plainShadedVertex(path[0]);
    for (int32_t i = 1; i < count; ++i) {
        const bool plainB = plainShadedVertex(path[i]);
        shadedEdge(path[i - 1], plainA, path[i], plainB);
        plainA = plainB;
    }
    if (count >= 2 && plainShadedVertex(path[count - 2]) && plainA) {
        lineShadeStart = path[count - 2].shade;
        lineShadeEnd = path[count - 1].shade;
    }
}

void drawThickPath(const ProjectedVertex* path, int32_t count, uint8_t colour)
{
    bool plainA = count > 0 && plainThickVertex(path[0]);
    for (int32_t i = 1; i < count; ++i) {
        const bool plainB = plainThickVertex(path[i]);
        thickEdge(path[i - 1], plainA, path[i], plainB, colour);
        plainA = plainB;
    }
}

void drawShadedRings(int32_t strandCount, int32_t sampleCount)
{
    const int32_t n = strandCount;
    bool plain[kMaxRingPoints];
    uint32_t lastSides = 0;
    for (int32_t s = 0; s + 1 < sampleCount; ++s) {
        uint32_t sides = 15;
        for (int32_t k = 0; k < n; ++k) {
            plain[k] = plainShadedVertex(strandSamples[k][s]);
            sides &= sidesOffPicture(strandSamples[k][s]);
        }
        // A ring whose vertices are hidden or beyond one edge draws nothing.
        lastSides = sides;
        if (sides != 0)
            continue;
        for (int32_t k = 0; k + 1 < n; ++k)
            shadedEdge(strandSamples[k][s], plain[k], strandSamples[k + 1][s], plain[k + 1]);
        shadedEdge(strandSamples[0][s], plain[0], strandSamples[n - 1][s], plain[n - 1]);
    }
    // The closing line of a last ring left out, or between plain ends, leaves its ends' shades.
    if (lastSides != 0 || (sampleCount >= 2 && plain[0] && plain[n - 1])) {
        lineShadeStart = strandSamples[0][sampleCount - 2].shade;
        lineShadeEnd = strandSamples[n - 1][sampleCount - 2].shade;
    }
}

void drawThickRings(int32_t strandCount, int32_t sampleCount, uint8_t colour)
{
    const int32_t n = strandCount;
    bool plain[kMaxRingPoints];
    uint32_t lastSides = 0;
    for (int32_t s = 0; s + 1 < sampleCount; ++s) {
        uint32_t sides = 15;
        for (int32_t k = 0; k < n; ++k) {
            plain[k] = plainThickVertex(strandSamples[k][s]);
            sides &= sidesOffPicture(strandSamples[k][s]);
        }
        // A ring whose vertices are hidden or beyond one edge draws nothing.
        lastSides = sides;
        if (sides != 0)
            continue;
        for (int32_t k = 0; k + 1 < n; ++k)
            thickEdge(strandSamples[k][s], plain[k], strandSamples[k + 1][s], plain[k + 1], colour);
        thickEdge(strandSamples[0][s], plain[0], strandSamples[n - 1][s], plain[n - 1], colour);
    }
    // The closing line of a last ring left out leaves its ends' shades.
    if (lastSides != 0) {
        lineShadeStart = strandSamples[0][sampleCount - 2].shade;
        lineShadeEnd = strandSamples[n - 1][sampleCount - 2].shade;
    }
}
