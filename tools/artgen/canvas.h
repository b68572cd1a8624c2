// Float canvases for drawing the art: soft shapes, noise, blurs, text masks and quantising.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ---- Canvas ----
// A grey picture of floats, 0 black .. 1 the brightest level of the asset; masks hold coverage 0..1.
struct Canvas {
    int width = 0;         // pixels
    int height = 0;        // pixels
    std::vector<float> v;  // row-major, width x height values
    float& at(int x, int y) { return v[static_cast<size_t>(y) * width + x]; }
    float at(int x, int y) const { return v[static_cast<size_t>(y) * width + x]; }
};

Canvas makeCanvas(int width, int height, float fill = 0.0f);

// ---- Compositing ----
// Paints `value` through `mask` (coverage 0..1): d = d + (value - d) * coverage.
void paint(Canvas& target, const Canvas& mask, float value);
// d = max(d, value * coverage).
void lighten(Canvas& target, const Canvas& mask, float value);
// d = d * (1 - amount * coverage).
void darken(Canvas& target, const Canvas& mask, float amount);
// The mask moved by (dx, dy) whole pixels; what moves in from outside is 0.
Canvas shifted(const Canvas& mask, int dx, int dy);
// Coverage grown by `radius` pixels (maximum over a disc).
Canvas dilated(const Canvas& mask, int radius);
// Box blur repeated three times (close to a Gaussian of sigma ~ radius / 1.4); wraps if `wrap`.
void blur(Canvas& c, int radius, bool wrap = false);
// A canvas `factor` times smaller, each pixel the mean of its block.
Canvas downsample(const Canvas& big, int factor);

// ---- Shapes (anti-aliased; coordinates in pixels, pixel centres at +0.5) ----
// Coverage of a signed distance d (negative inside): one pixel wide edge.
float edgeCoverage(float d);
// Disc of radius r around (cx, cy); `aspect` scales y distances (2 for pictures shown on every
// other row, so that they look round).
Canvas discMask(int width, int height, float cx, float cy, float r, float aspect = 1.0f);
// Ring of radius r and line width w.
Canvas ringMask(int width, int height, float cx, float cy, float r, float w, float aspect = 1.0f);
// Line segment of width w from (x0, y0) to (x1, y1), round ends.
Canvas lineMask(int width, int height, float x0, float y0, float x1, float y1, float w);
// Axis-aligned rectangle [x0, x1) x [y0, y1) with fractional edges.
Canvas rectMask(int width, int height, float x0, float y0, float x1, float y1);
// Closed polygon (even-odd), 4 x 4 samples per pixel.
Canvas polygonMask(int width, int height, const std::vector<float>& xy);

// ---- Noise ----
// Smooth value noise, periodic over `period` cells in x and y; values 0..1.
float periodicNoise(float x, float y, int period, uint32_t seed);
// Sum of octaves of periodicNoise, octave k at period base << k with weight gain^k; 0..1.
float fractalNoise(float x, float y, int basePeriod, int octaves, float gain, uint32_t seed);
// A 32-bit hash of integers: the random source of the art (no library generator, same on every machine).
uint32_t hashInts(uint32_t a, uint32_t b = 0, uint32_t c = 0);
// hashInts as a float 0..1.
float hashUnit(uint32_t a, uint32_t b = 0, uint32_t c = 0);

// ---- Levels ----
// Stored values 0..maxValue: round(clamp(v, 0, 1) * maxValue).
std::vector<uint8_t> quantise(const Canvas& c, int maxValue);
// Stretches c linearly so that its lowest value is `low` and its highest `high`.
void normalise(Canvas& c, float low, float high);

// ---- Distance ----
// Euclidean distance in pixels from each pixel with mask >= 0.5 to the nearest pixel below 0.5
// (0 outside the shape).
Canvas distanceInside(const Canvas& mask);
