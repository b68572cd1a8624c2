// Float canvases: compositing, soft shapes, periodic noise, blurs and quantising.
#include "canvas.h"

#include <algorithm>
#include <cmath>

#include "detmath.h"

Canvas makeCanvas(int width, int height, float fill)
{
    // The struct's fields are set by hand here, and `v` must always hold width * height values,
    // because the loops below walk it flat or index it through at() without checking.
    Canvas c;
    c.width = width;
    c.height = height;
    c.v.assign(static_cast<size_t>(width) * height, fill);
    return c;
}

void paint(Canvas& target, const Canvas& mask, float value)
{
    // Both arrays share one flat index, so `mask` must have the same width and height as `target`.
    // Coverage 0 leaves a pixel alone and 1 replaces it with `value`.
    for (size_t i = 0; i < target.v.size(); ++i)
        target.v[i] += (value - target.v[i]) * mask.v[i];
}

void lighten(Canvas& target, const Canvas& mask, float value)
{
    for (size_t i = 0; i < target.v.size(); ++i)
        target.v[i] = std::max(target.v[i], value * mask.v[i]);
}

void darken(Canvas& target, const Canvas& mask, float amount)
{
    for (size_t i = 0; i < target.v.size(); ++i)
        target.v[i] *= 1.0f - amount * mask.v[i];
}

Canvas shifted(const Canvas& mask, int dx, int dy)
{
    Canvas out = makeCanvas(mask.width, mask.height);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            // Each output pixel looks back to its source: with dx = 3, columns 0 to 2 get a
            // negative sx and keep the 0 from makeCanvas.
            int sx = x - dx, sy = y - dy;
            if (sx >= 0 && sx < mask.width && sy >= 0 && sy < mask.height)
                out.at(x, y) = mask.at(sx, sy);
        }
    return out;
}

Canvas dilated(const Canvas& mask, int radius)
{
    // Scattered from the covered pixels only: masks of lettering are mostly empty.
    Canvas out = mask;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            float m = mask.at(x, y);
            if (m <= 0.0f)
                continue;
            // The offsets are cut to the canvas before the loop, so at() needs no test. Reading
            // `mask` while writing to the copy stops a grown pixel from growing again.
            for (int j = std::max(-radius, -y); j <= std::min(radius, mask.height - 1 - y); ++j)
                for (int i = std::max(-radius, -x); i <= std::min(radius, mask.width - 1 - x); ++i)
                    if (i * i + j * j <= radius * radius) {
                        float& d = out.at(x + i, y + j);
                        d = std::max(d, m);
                    }
        }
    return out;
}

namespace {

// One box pass along rows (step 1) or columns (step width) with a running sum over a copy of
// the line padded by `radius` on both ends (clamped, or wrapped around).
void boxPass(std::vector<float>& v, int count, int lines, int step, int lineStep, int radius, bool wrap)
{
    // The extra element beyond the padding is read by the last update of the running sum, at i =
    // count - 1.
    std::vector<float> line(count + 2 * radius + 1);
    float scale = 1.0f / (2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        float* base = v.data() + static_cast<size_t>(l) * lineStep;
        for (int i = -radius; i < count + radius + 1; ++i) {
            // The remainder of a negative number is negative in C++, hence the second modulo: with
            // count 8, i = -1 gives 7.
            int k = wrap ? ((i % count) + count) % count : std::clamp(i, 0, count - 1);
            line[i + radius] = base[static_cast<size_t>(k) * step];
        }
        double sum = 0.0;
        for (int i = 0; i < 2 * radius + 1; ++i)
            sum += line[i];
        // line[i] .. line[i + 2 * radius] are the source pixels i - radius .. i + radius, because
        // the copy starts `radius` early. Each step adds the entering value and drops the leaving
        // one, so the cost doesn't depend on the radius.
        for (int i = 0; i < count; ++i) {
            base[static_cast<size_t>(i) * step] = static_cast<float>(sum * scale);
            sum += line[i + 2 * radius + 1] - line[i];
        }
    }
}

}  // namespace

void blur(Canvas& c, int radius, bool wrap)
{
    if (radius <= 0)
        return;
    for (int pass = 0; pass < 3; ++pass) {
        // Rows first, then columns: the second call swaps count with lines and step with lineStep.
        boxPass(c.v, c.width, c.height, 1, c.width, radius, wrap);
        boxPass(c.v, c.height, c.width, c.width, 1, radius, wrap);
    }
}

Canvas downsample(const Canvas& big, int factor)
{
    // Integer division drops a partial block: a width of 10 with factor 4 gives 2 pixels, and the
    // last two columns are ignored.
    Canvas out = makeCanvas(big.width / factor, big.height / factor);
    float scale = 1.0f / (factor * factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            float sum = 0.0f;
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i)
                    sum += big.at(x * factor + i, y * factor + j);
            out.at(x, y) = sum * scale;
        }
    return out;
}

// The ramp is centred on the outline: d = -0.5 gives 1, d = 0 gives 0.5 and d = 0.5 gives 0.
float edgeCoverage(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

namespace {

// Fills the mask inside a bounding box from a signed distance function of the pixel centre.
template <typename Distance>
Canvas distanceMask(int width, int height, float x0, float y0, float x1, float y1, Distance distance)
{
    Canvas m = makeCanvas(width, height);
    // The box is widened by a pixel because the soft edge reaches half a pixel past the outline,
    // then cut to the canvas. Pixels outside it stay 0 without calling `distance`, so the box must
    // enclose the whole shape.
    int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    int ix1 = std::min(width, static_cast<int>(std::ceil(x1)) + 1);
    int iy1 = std::min(height, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x)
            m.at(x, y) = edgeCoverage(distance(x + 0.5f, y + 0.5f));
    return m;
}

// Distance to the ellipse |(dx, dy * aspect)| = r, to first order: the implicit value over its
// gradient, so that the edge stays one pixel wide whatever the aspect.
float ellipseDistance(float dx, float dy, float r, float aspect, bool ring, float halfWidth)
{
    float len = dhypot(dx, dy * aspect);
    float f = ring ? std::abs(len - r) - halfWidth : len - r;
    // With r = 10 and aspect 2, the point (0, 6) has len 12, f = 2 and gradient 24 / 12 = 2, so
    // the distance is 1: the ellipse ends at y = 5. At the centre len is 0, and the fixed gradient
    // avoids dividing by it.
    float gradient = len > 1e-4f ? dhypot(dx, dy * aspect * aspect) / len : 1.0f;
    return f / std::max(gradient, 1e-4f);
}

}  // namespace

Canvas discMask(int width, int height, float cx, float cy, float r, float aspect)
{
    return distanceMask(width, height, cx - r, cy - r / aspect, cx + r, cy + r / aspect,
                        [&](float x, float y) { return ellipseDistance(x - cx, y - cy, r, aspect, false, 0.0f); });
}

Canvas ringMask(int width, int height, float cx, float cy, float r, float w, float aspect)
{
    float outer = r + w / 2;
    return distanceMask(width, height, cx - outer, cy - outer / aspect, cx + outer, cy + outer / aspect,
                        [&](float x, float y) { return ellipseDistance(x - cx, y - cy, r, aspect, true, w / 2); });
}

Canvas lineMask(int width, int height, float x0, float y0, float x1, float y1, float w)
{
    float pad = w / 2 + 1;
    return distanceMask(width, height, std::min(x0, x1) - pad, std::min(y0, y1) - pad, std::max(x0, x1) + pad,
                        std::max(y0, y1) + pad, [&](float x, float y) {
                            float dx = x1 - x0, dy = y1 - y0;
                            float len2 = dx * dx + dy * dy;
                            // t is the nearest point along the segment, and clamping it to the
                            // ends makes the caps round. A segment of zero length uses t = 0 and
                            // becomes a dot of diameter w.
                            float t = len2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0f, 1.0f) : 0.0f;
                            return dhypot(x - (x0 + t * dx), y - (y0 + t * dy)) - w / 2;
                        });
}

Canvas rectMask(int width, int height, float x0, float y0, float x1, float y1)
{
    Canvas m = makeCanvas(width, height);
    for (int y = std::max(0, static_cast<int>(y0)); y < std::min(height, static_cast<int>(std::ceil(y1))); ++y)
        for (int x = std::max(0, static_cast<int>(x0)); x < std::min(width, static_cast<int>(std::ceil(x1))); ++x) {
            // Overlap of the pixel with the rectangle in x: with x0 = 2.25, pixel 2 gets 0.75. If
            // the edges are reversed the overlap is negative and is clamped to 0.
            float cx = std::min<float>(x + 1, x1) - std::max<float>(x, x0);
            float cy = std::min<float>(y + 1, y1) - std::max<float>(y, y0);
            m.at(x, y) = std::clamp(cx, 0.0f, 1.0f) * std::clamp(cy, 0.0f, 1.0f);
        }
    return m;
}

Canvas polygonMask(int width, int height, const std::vector<float>& xy)
{
    constexpr int kSamples = 4;
    Canvas m = makeCanvas(width, height);
    size_t n = xy.size() / 2;
    std::vector<float> crossings;
    for (int y = 0; y < height; ++y)
        for (int s = 0; s < kSamples; ++s) {
            float sy = y + (s + 0.5f) / kSamples;
            crossings.clear();
            for (size_t i = 0; i < n; ++i) {
                float ax = xy[2 * i], ay = xy[2 * i + 1];
                float bx = xy[2 * ((i + 1) % n)], by = xy[2 * ((i + 1) % n) + 1];
                // The half-open test counts a vertex lying on the sample row once when the outline
                // passes through it, so crossings stay paired. Horizontal edges fail it, which
                // keeps by - ay from being zero below.
                if ((ay <= sy) != (by <= sy))
                    crossings.push_back(ax + (sy - ay) / (by - ay) * (bx - ax));
            }
            std::sort(crossings.begin(), crossings.end());
            for (size_t k = 0; k + 1 < crossings.size(); k += 2)
                for (int sx = 0; sx < kSamples; ++sx) {
                    float off = (sx + 0.5f) / kSamples;
                    // A sample at x + off counts from the left crossing up to, but not including,
                    // the right one. For crossings 2.3 and 5.0 with off = 0.125, first is 3 and
                    // last is 4.
                    int first = std::max(0, static_cast<int>(std::ceil(crossings[k] - off)));
                    int last = std::min(width - 1, static_cast<int>(std::ceil(crossings[k + 1] - off)) - 1);
                    for (int x = first; x <= last; ++x)
                        m.at(x, y) += 1.0f / (kSamples * kSamples);
                }
        }
    return m;
}

uint32_t hashInts(uint32_t a, uint32_t b, uint32_t c)
{
    // Unsigned arithmetic wraps by definition, so overflow is harmless here. The shifts that
    // follow carry high bits down, which multiplication alone can't do.
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// The upper 24 bits fit a float exactly, so the result stays below 1.
float hashUnit(uint32_t a, uint32_t b, uint32_t c) { return (hashInts(a, b, c) >> 8) * (1.0f / 16777216.0f); }

float periodicNoise(float x, float y, int period, uint32_t seed)
{
    // floor rather than a cast keeps the fraction in 0..1 for negative coordinates: x = -0.25
    // gives cell -1 and tx = 0.75.
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = x - fx, ty = y - fy;
    auto corner = [&](int cx, int cy) {
        // Corners wrap onto the period, so with period 4 corner 4 reuses the value of corner 0 and
        // the tile has no seam. `period` must be positive.
        int px = ((cx % period) + period) % period, py = ((cy % period) + period) % period;
        return hashUnit(static_cast<uint32_t>(px), static_cast<uint32_t>(py), seed);
    };
    // Quintic fade: no visible grid in the gradient of the noise.
    auto fade = [](float t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    float sx = fade(tx), sy = fade(ty);
    float a = corner(ix, iy) + (corner(ix + 1, iy) - corner(ix, iy)) * sx;
    float b = corner(ix, iy + 1) + (corner(ix + 1, iy + 1) - corner(ix, iy + 1)) * sx;
    return a + (b - a) * sy;
}

float fractalNoise(float x, float y, int basePeriod, int octaves, float gain, uint32_t seed)
{
    float sum = 0.0f, weight = 1.0f, total = 0.0f;
    for (int k = 0; k < octaves; ++k) {
        float scale = static_cast<float>(1 << k);
        // Frequency and period double together, so every octave repeats at x = basePeriod. The
        // seed changes per octave to avoid reusing the same lattice values.
        sum += weight * periodicNoise(x * scale, y * scale, basePeriod << k, seed + 101u * k);
        total += weight;
        weight *= gain;
    }
    // Dividing by the summed weights keeps the range: gain 0.5 over three octaves divides by 1.75.
    // At least one octave is needed, or this is 0 / 0.
    return sum / total;
}

std::vector<uint8_t> quantise(const Canvas& c, int maxValue)
{
    std::vector<uint8_t> out(c.v.size());
    for (size_t i = 0; i < c.v.size(); ++i)
        out[i] = static_cast<uint8_t>(std::lround(std::clamp(c.v[i], 0.0f, 1.0f) * maxValue));
    return out;
}

void normalise(Canvas& c, float low, float high)
{
    auto [lo, hi] = std::minmax_element(c.v.begin(), c.v.end());
    // The extremes are copied first because lo and hi point into the values the loop overwrites.
    // The canvas must not be empty; a flat one becomes `low` throughout.
    float a = *lo, b = *hi;
    float scale = b > a ? (high - low) / (b - a) : 0.0f;
    for (float& x : c.v)
        x = low + (x - a) * scale;
}

namespace {

// Squared distance transform of one line (Felzenszwalb and Huttenlocher's lower envelope).
void distanceLine(const std::vector<double>& f, std::vector<double>& d, std::vector<int>& v, std::vector<double>& z)
{
    // Computes d[q] as the minimum over p of (q - p)^2 + f[p]. v lists the positions of the
    // parabolas on the envelope, and parabola v[k] is the lowest between z[k] and z[k + 1].
    int n = static_cast<int>(f.size());
    int k = 0;
    v[0] = 0;
    z[0] = -1e30;
    z[1] = 1e30;
    for (int q = 1; q < n; ++q) {
        double s;
        while (true) {
            int p = v[k];
            // s is where the parabolas of p and q cross: for f = 0 at p = 0 and q = 4 it is 16 / 8
            // = 2, the midpoint. If s isn't past z[k], p is hidden by q and is dropped.
            s = ((f[q] + 1.0 * q * q) - (f[p] + 1.0 * p * p)) / (2.0 * (q - p));
            if (s > z[k] || k == 0)
                break;
            --k;
        }
        if (s <= z[k]) {
            v[0] = q;
            z[0] = -1e30;
            z[1] = 1e30;
            k = 0;
            continue;
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = 1e30;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        // q only rises, so k never moves back and the scan stays linear. The final 1e30 boundary
        // stops it.
        while (z[k + 1] < q)
            ++k;
        double dq = q - v[k];
        d[q] = dq * dq + f[v[k]];
    }
}

}  // namespace

Canvas distanceInside(const Canvas& mask)
{
    // Large but finite, since subtracting two infinities in distanceLine would give NaN. A mask
    // with no pixel below 0.5 comes out at about 1e10.
    constexpr double kFar = 1e20;
    int w = mask.width, h = mask.height, n = std::max(w, h);
    std::vector<double> squared(mask.v.size());
    // v and z are sized once for the longer side; f and d are resized for each pass because
    // distanceLine takes its length from f.
    std::vector<double> f(n), d(n), z(n + 1);
    std::vector<int> v(n);
    for (size_t i = 0; i < squared.size(); ++i)
        squared[i] = mask.v[i] >= 0.5f ? kFar : 0.0;
    Canvas out = makeCanvas(w, h);
    for (int x = 0; x < w; ++x) {
        f.resize(h);
        d.resize(h);
        for (int y = 0; y < h; ++y)
            f[y] = squared[static_cast<size_t>(y) * w + x];
        distanceLine(f, d, v, z);
        for (int y = 0; y < h; ++y)
            squared[static_cast<size_t>(y) * w + x] = d[y];
    }
    // The column pass left squared vertical distances, to which this pass adds the horizontal
    // part. The root has to wait until here because only squares add up: 3 down and 4 across give
    // 9 + 16 = 25, then 5.
    for (int y = 0; y < h; ++y) {
        f.resize(w);
        d.resize(w);
        for (int x = 0; x < w; ++x)
            f[x] = squared[static_cast<size_t>(y) * w + x];
        distanceLine(f, d, v, z);
        for (int x = 0; x < w; ++x)
            out.at(x, y) = static_cast<float>(std::sqrt(d[x]));
    }
    return out;
}
