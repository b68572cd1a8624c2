// Clipped line drawing into the WorkBuffer: the shared clipper and stepper, shaded and thick lines.
#include "effects/effects.h"
#include "engine3d/engine3d.h"
#include "shell/debug.h"

#include <cmath>
#include <cstddef>

int32_t rowOffsetTable[kLineRowCount] = {};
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

bool fitsInt32(double value) {
    return value >= -2147483648.0 && value <= 2147483647.0;
}

// Moves end A along the line towards end B onto one edge. a is the coordinate that the edge
// bounds, b the other one; the distance is measured to `measure` (640 or 400 for the right and
// bottom edges) while the end is set to `edge` (639 or 399). Returns false when the line is to
// be dropped: a zero denominator or a rounded value that does not fit int32, both only possible
// for a segment that misses the picture.
bool clipLineEnd(int32_t& aA, int32_t& bA, int32_t& shadeA, int32_t aB, int32_t bB, int32_t shadeB,
                 double measure, int32_t edge) {
    const double d = static_cast<double>(aB) - static_cast<double>(aA);
    if (d == 0.0) return false;
    const double slope = (static_cast<double>(bB) - static_cast<double>(bA)) / d;
    const double t = measure - static_cast<double>(aA);
    const double b = std::nearbyint(t * slope + static_cast<double>(bA));
    const double shade = std::nearbyint(
        (static_cast<double>(shadeB) - static_cast<double>(shadeA)) / d * t + static_cast<double>(shadeA));
    if (!fitsInt32(b) || !fitsInt32(shade)) return false;
    bA = static_cast<int32_t>(b);
    aA = edge;
    shadeA = static_cast<int32_t>(shade);
    return true;
}

// Steps 2 to 4 of both drawers on the working state: trivial rejection, the four clip steps in
// their fixed order, the final check. Returns true when a line inside the picture is left.
bool clipLine() {
    int32_t& x0 = lineX0;
    int32_t& y0 = lineY0;
    int32_t& x1 = lineX1;
    int32_t& y1 = lineY1;
    if (x0 < 0 && x1 < 0) return false;
    if (y0 < 0 && y1 < 0) return false;
    if (x0 >= kPictureWidth && x1 >= kPictureWidth) return false;
    if (y0 >= kPictureHeight && y1 >= kPictureHeight) return false;

    if (x0 < 0) {
        if (!clipLineEnd(x0, y0, lineShadeStart, x1, y1, lineShadeEnd, 0.0, 0)) return false;
    } else if (x0 > kLastColumn) {
        if (!clipLineEnd(x0, y0, lineShadeStart, x1, y1, lineShadeEnd, kPictureWidth, kLastColumn)) return false;
    }
    if (y0 < 0) {
        if (!clipLineEnd(y0, x0, lineShadeStart, y1, x1, lineShadeEnd, 0.0, 0)) return false;
    } else if (y0 > kLastRow) {
        if (!clipLineEnd(y0, x0, lineShadeStart, y1, x1, lineShadeEnd, kPictureHeight, kLastRow)) return false;
    }
    if (x1 < 0) {
        if (!clipLineEnd(x1, y1, lineShadeEnd, x0, y0, lineShadeStart, 0.0, 0)) return false;
    } else if (x1 > kLastColumn) {
        if (!clipLineEnd(x1, y1, lineShadeEnd, x0, y0, lineShadeStart, kPictureWidth, kLastColumn)) return false;
    }
    if (y1 < 0) {
        if (!clipLineEnd(y1, x1, lineShadeEnd, y0, x0, lineShadeStart, 0.0, 0)) return false;
    } else if (y1 > kLastRow) {
        if (!clipLineEnd(y1, x1, lineShadeEnd, y0, x0, lineShadeStart, kPictureHeight, kLastRow)) return false;
    }

    return x0 >= 0 && x0 <= kLastColumn && x1 >= 0 && x1 <= kLastColumn && y0 >= 0 && y0 <= kLastRow &&
           y1 >= 0 && y1 <= kLastRow;
}

// The fixed-point walk of a clipped line: n pixels from end 0, end 1 excluded. The minor
// position advances by q / 65536 per pixel, its fraction carried in the top half of an unsigned
// accumulator whose overflow is one more minor step.
struct LineWalk {
    ptrdiff_t start;      // byte offset of end 0 in the WorkBuffer
    int32_t count;        // n: pixels drawn
    ptrdiff_t baseStep;   // major step plus the whole minor steps of q, bytes
    ptrdiff_t minorStep;  // one step along the minor axis, bytes
    uint32_t fracStep;    // (q mod 65536) << 16
};

LineWalk walkClippedLine() {
    const int32_t dx = lineX1 >= lineX0 ? lineX1 - lineX0 : lineX0 - lineX1;
    const int32_t dy = lineY1 >= lineY0 ? lineY1 - lineY0 : lineY0 - lineY1;
    const ptrdiff_t columnStep = lineX1 >= lineX0 ? 1 : -1;
    const ptrdiff_t rowStep = lineY1 >= lineY0 ? kPictureWidth : -kPictureWidth;
    LineWalk walk;
    walk.start = rowOffsetTable[lineY0] + lineX0;
    ptrdiff_t majorStep = 0;
    int32_t minorDelta = 0;
    if (dx > dy) {
        walk.count = dx;
        minorDelta = dy;
        majorStep = columnStep;
        walk.minorStep = rowStep;
    } else {
        walk.count = dy == 0 ? 1 : dy;
        minorDelta = dx;
        majorStep = rowStep;
        walk.minorStep = columnStep;
    }
    const uint32_t q = static_cast<uint32_t>(minorDelta) * 65536u / static_cast<uint32_t>(walk.count);
    walk.baseStep = majorStep + static_cast<ptrdiff_t>(q >> 16) * walk.minorStep;
    walk.fracStep = q << 16;
    return walk;
}

}  // namespace

void initLineTables() {
    for (int y = 0; y < kLineRowCount; ++y) rowOffsetTable[y] = kPictureWidth * y;
}

void drawShadedLine(int x0, int y0, int x1, int y1) {
    if (lineShadeStart == kHiddenShade || lineShadeEnd == kHiddenShade) return;
    if (lineShadeStart == 0 && lineShadeEnd == 0) return;
    QO_ASSERT(lineShadeStart >= 0 && lineShadeStart <= 63 && lineShadeEnd >= 0 && lineShadeEnd <= 63);
    lineX0 = x0;
    lineY0 = y0;
    lineX1 = x1;
    lineY1 = y1;
    if (!clipLine()) return;
    const LineWalk walk = walkClippedLine();
    // 16.16 shade: starts at shadeStart with fraction 0, D truncated toward zero.
    const int64_t shadeStep = static_cast<int64_t>(lineShadeEnd - lineShadeStart) * 65536 / walk.count;
    int64_t shade = static_cast<int64_t>(lineShadeStart) * 65536;
    uint8_t* pixel = workBuffer + walk.start;
    uint32_t error = 0;
    for (int32_t k = 0; k < walk.count; ++k) {
        const int64_t sum = *pixel + (shade >> 16);
        *pixel = static_cast<uint8_t>(sum > 63 ? 63 : sum);
        shade += shadeStep;
        error += walk.fracStep;
        pixel += walk.baseStep;
        if (error < walk.fracStep) pixel += walk.minorStep;
    }
}

void drawThickLine(int x0, int y0, int x1, int y1, uint8_t colour) {
    if (lineShadeStart == kHiddenShade || lineShadeEnd == kHiddenShade) return;
    lineX0 = x0;
    lineY0 = y0;
    lineX1 = x1;
    lineY1 = y1;
    if (!clipLine()) return;
    const LineWalk walk = walkClippedLine();
    uint8_t* pixel = workBuffer + walk.start;
    // Only end 0 can be the picture's first or last byte: every later pixel lies strictly
    // between the two ends along the major axis, so away from both corners.
    if (walk.start > 0) pixel[-1] = colour;
    pixel[0] = colour;
    if (walk.start < kPictureBytes - 1) pixel[1] = colour;
    uint32_t error = 0;
    for (int32_t k = 1; k < walk.count; ++k) {
        error += walk.fracStep;
        pixel += walk.baseStep;
        if (error < walk.fracStep) pixel += walk.minorStep;
        pixel[-1] = colour;
        pixel[0] = colour;
        pixel[1] = colour;
    }
}
