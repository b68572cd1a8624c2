// The two tiling textures and the four backdrops (640 x 200, shown on every other row, so a
// source pixel stands for a cell one wide and two high).
#include <algorithm>
#include <cmath>

#include "detmath.h"
#include "pictures.h"

// ---- Textures ----

PngPicture drawBlocks(const AssetEntry& entry)
{
    // Rectangles of mixed sizes on the torus: guillotine cuts of the 256 x 256 square on a grid
    // of 8 texels, each cell with a dark joint around it; solid, hollow, block in block or empty.
    constexpr int kSize = 256;
    std::vector<uint8_t> t(kSize * kSize, 0);
    struct Cell {
        int x, y, w, h;
    };
    std::vector<Cell> open = {{0, 0, kSize, kSize}};
    std::vector<Cell> leaves;
    uint32_t n = 0;
    while (!open.empty()) {
        Cell c = open.back();
        open.pop_back();
        ++n;
        bool splitX = c.w > c.h ? true : c.h > c.w ? false : (hashInts(n, 1) & 1);
        int span = splitX ? c.w : c.h;
        if (span < 40 || (span < 112 && hashUnit(n, 2) < 0.3f)) {
            leaves.push_back(c);
            continue;
        }
        int steps = span / 8;
        int cut = 8 * (2 + static_cast<int>(hashUnit(n, 3) * (steps - 3)));
        if (splitX) {
            open.push_back({c.x, c.y, cut, c.h});
            open.push_back({c.x + cut, c.y, c.w - cut, c.h});
        } else {
            open.push_back({c.x, c.y, c.w, cut});
            open.push_back({c.x, c.y + cut, c.w, c.h - cut});
        }
    }
    uint32_t k = 0;
    for (const Cell& c : leaves) {
        ++k;
        float pick = hashUnit(k, 11);
        int style = pick < 0.3f ? 0 : pick < 0.65f ? 1 : pick < 0.9f ? 2 : 3;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                int inset = std::min({x, y, c.w - 1 - x, c.h - 1 - y});  // texels from the cell's edge
                bool on = false;
                if (inset >= 2) {
                    switch (style) {
                    case 0:
                        on = true;
                        break;  // solid
                    case 1:
                        on = inset < 5;
                        break;  // hollow frame
                    case 2:
                        on = inset < 4 || (inset >= 7 && inset < 10) || inset >= 13;
                        break;  // nested
                    default:
                        on = false;
                        break;  // an empty cell
                    }
                }
                t[((c.y + y) % kSize) * kSize + (c.x + x) % kSize] = on ? static_cast<uint8_t>(entry.maxValue) : 0;
            }
    }
    return greyPicture(entry, std::move(t));
}

PngPicture drawMottled(const AssetEntry& entry)
{
    // Soft cloud: periodic noise of five octaves, stretched over all 16 levels.
    Canvas c = makeCanvas(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            c.at(x, y) = fractalNoise(x / 64.0f, y / 64.0f, 4, 5, 0.55f, 7u);
    normalise(c, 0.0f, 1.0f);
    for (float& v : c.v)
        v = v * v * (3 - 2 * v);  // a gentle S-curve: some black, some white, no hard edges
    return greyPicture(entry, quantise(c, entry.maxValue));
}

// ---- Backdrops ----

PngPicture drawBackdropA(const AssetEntry& entry)
{
    // Mountains under a pale sky: ranges one behind the other, the far ones paler, each lit on
    // the faces that look left and fading into mist at its foot.
    const int width = entry.width, height = entry.height;
    Canvas c = makeCanvas(width, height);
    for (int y = 0; y < height; ++y) {
        float t = std::clamp(y / 120.0f, 0.0f, 1.0f);
        for (int x = 0; x < width; ++x)
            c.at(x, y) = (0.25f + 0.7f * t * t) * (0.88f + 0.12f * sideLight(static_cast<float>(x), 640.0f, 0.0f));
    }
    struct Range {
        float base, amplitude;  // rows: the foot line and the height of the tallest peaks
        float body, haze;       // value of the shadowed faces, value of the mist at the foot
        float period;           // pixels per noise cell along the ridge
        uint32_t seed;
    };
    // Small facets on every face, from one noise shared by the ranges.
    Canvas facets = makeCanvas(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            facets.at(x, y) = fractalNoise(x / 24.0f, y * kRowAspect / 24.0f, 32, 3, 0.5f, 63u);
    const Range ranges[] = {
        {118.0f, 62.0f, 0.58f, 0.82f, 200.0f, 3u},
        {140.0f, 58.0f, 0.36f, 0.62f, 160.0f, 5u},
        {166.0f, 52.0f, 0.17f, 0.42f, 128.0f, 9u},
        {200.0f, 40.0f, 0.05f, 0.22f, 106.0f, 13u},
    };
    for (const Range& r : ranges) {
        constexpr int kPad = 4;  // the slope is taken over 2 * kPad pixels, which smooths it
        std::vector<float> ridge(width + 2 * kPad);
        for (int x = -kPad; x < width + kPad; ++x) {
            float n = fractalNoise((x + 0.5f) / r.period, 0.5f, 64, 4, 0.42f, r.seed);
            float peak = 1.0f - std::abs(2.0f * n - 1.0f);
            ridge[x + kPad] = r.base - r.amplitude * dpow(peak, 1.25f);
        }
        for (int x = 0; x < width; ++x) {
            float slope = (ridge[x + 2 * kPad] - ridge[x]) / (2.0f * kPad) * kRowAspect;  // shown rows per pixel
            for (int y = 0; y < height; ++y) {
                float depth = y + 0.5f - ridge[x + kPad];
                float cover = std::clamp(depth + 0.5f, 0.0f, 1.0f);
                if (cover <= 0.0f)
                    continue;
                // Faces that climb to the right look toward the light; the effect fades down
                // the face.
                float face = std::clamp(-slope * 0.8f, -0.6f, 1.0f) * dexp(-depth / 16.0f);
                float lit = r.body + 0.3f * face + 0.08f * (facets.at(x, y) - 0.5f);
                float mist = 1.0f - dexp(-std::max(0.0f, depth) / 26.0f);
                float v = lit + (r.haze - lit) * mist * 0.8f;
                c.at(x, y) += (std::clamp(v, 0.0f, 1.0f) - c.at(x, y)) * cover;
            }
        }
    }
    normalise(c, 0.0f, 1.0f);
    return greyPicture(entry, quantise(c, entry.maxValue));
}

PngPicture drawBackdropB(const AssetEntry& entry)
{
    // Faint stars and a nebula along a diagonal band.
    Canvas c = makeCanvas(entry.width, entry.height);
    for (int y = 0; y < entry.height; ++y)
        for (int x = 0; x < entry.width; ++x) {
            float u = x / 640.0f, v = y * kRowAspect / 400.0f;
            float across = (v - 0.24f - 0.45f * u) / 0.24f;
            float cloud = fractalNoise(u * 5, v * 3.125f, 5, 4, 0.5f, 23u);
            float wisp = 1.0f - std::abs(2.0f * fractalNoise(u * 10, v * 6.25f, 10, 3, 0.5f, 33u) - 1.0f);
            float n = (0.7f * cloud + 0.3f * wisp * wisp) * dexp(-across * across);
            float t = std::clamp((n - 0.22f) / 0.5f, 0.0f, 1.0f);
            c.at(x, y) = 0.46f * t * t * (3 - 2 * t);
        }
    blur(c, 3);
    for (uint32_t k = 0; k < 650; ++k) {
        int x = static_cast<int>(hashUnit(k, 1) * entry.width);
        int y = static_cast<int>(hashUnit(k, 2) * entry.height);
        float b = hashUnit(k, 3);
        float value = 0.22f + 0.7f * b * b * b;
        c.at(x, y) = std::max(c.at(x, y), value);
        if (b > 0.95f) {
            // The brightest few with a small cross; one row up and down is two shown rows.
            c.at(x, y) = 1.0f;
            const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
            for (int i = 0; i < 4; ++i) {
                int px = x + dx[i], py = y + dy[i];
                if (px >= 0 && px < entry.width && py >= 0 && py < entry.height)
                    c.at(px, py) = std::max(c.at(px, py), 0.42f);
            }
        }
    }
    return greyPicture(entry, quantise(c, entry.maxValue));
}

PngPicture drawBackdropC(const AssetEntry& entry)
{
    // Ripples from a point: a rising and falling surface, shaded by its slope toward the left,
    // dying away into black.
    Canvas c = makeCanvas(entry.width, entry.height);
    const float cx = 430.0f, cy = 96.0f * kRowAspect;
    for (int y = 0; y < entry.height; ++y)
        for (int x = 0; x < entry.width; ++x) {
            float dx = x + 0.5f - cx, dy = (y + 0.5f) * kRowAspect - cy;
            float r = dhypot(dx, dy);
            float phase = 2 * kPi * dpow(r / 24.0f, 0.9f);
            float amplitude = dexp(-r / 210.0f) * std::min(1.0f, r / 24.0f);
            float slope = dsin(phase) * amplitude;
            float toLight = r > 0 ? -dx / r : 0.0f;
            float v = (0.3f + 0.6f * slope * (0.3f + 0.7f * toLight)) * dexp(-r / 330.0f);
            c.at(x, y) = std::max(0.0f, v);
        }
    normalise(c, 0.0f, 1.0f);
    return greyPicture(entry, quantise(c, entry.maxValue));
}

PngPicture drawBackdropD(const AssetEntry& entry)
{
    // A distant city at night: a glow over the horizon, a line of towers with lit floors, the
    // tallest with a light on top, all mirrored broken in the water.
    const int width = entry.width, height = entry.height;
    Canvas c = makeCanvas(width, height);
    const int horizon = 140;
    for (int y = 0; y < horizon; ++y)
        for (int x = 0; x < width; ++x) {
            float across = (x - 300.0f) / 380.0f;
            c.at(x, y) = 0.3f * dexp(-(horizon - y) / 16.0f) * dexp(-across * across);
        }
    struct Tower {
        int x0, x1, top;
        uint32_t id;
    };
    std::vector<Tower> towers;
    int x = -6;
    uint32_t k = 0;
    while (x < width) {
        ++k;
        int w = 8 + static_cast<int>(hashUnit(k, 1) * 22);
        float centre = dexp(-dpow(std::abs(x - 290.0f) / 190.0f, 2.0f));
        float tall = hashUnit(k, 2);
        int h = 6 + static_cast<int>((4 + 22 * tall * tall + 30 * tall * centre) * (0.5f + 0.5f * centre));
        towers.push_back({x, x + w, horizon - h, k});
        x += w + (hashUnit(k, 3) < 0.25f ? 3 : 0);
    }
    for (const Tower& t : towers) {
        for (int px = std::max(0, t.x0); px < std::min(width, t.x1); ++px)
            for (int y = t.top; y < horizon; ++y) {
                float v = y == t.top ? 0.16f : 0.09f;
                // Windows one column in three, every other row; whole floors lit or dark.
                int floor = (y - t.top) / 2;
                bool window = (px - t.x0) % 3 == 1 && (y - t.top) % 2 == 1 && px < t.x1 - 1;
                float floorLit = hashUnit(t.id, static_cast<uint32_t>(floor), 5u);
                if (window && floorLit < 0.45f &&
                    hashUnit(t.id, static_cast<uint32_t>(px), static_cast<uint32_t>(y)) < 0.7f)
                    v = 0.5f + 0.42f * hashUnit(t.id, static_cast<uint32_t>(floor), 9u);
                c.at(px, y) = v;
            }
        int towerHeight = horizon - t.top;
        if (towerHeight > 34 && t.x0 >= 0 && t.x1 < width) {
            int mast = (t.x0 + t.x1) / 2;
            for (int y = t.top - 6; y < t.top; ++y)
                c.at(mast, y) = 0.2f;
            c.at(mast, t.top - 7) = 1.0f;
        }
    }
    // Water: the lights mirrored, squeezed, shifted by small waves and fading with depth.
    for (int y = horizon; y < height; ++y) {
        float depth = static_cast<float>(y - horizon);
        int src = horizon - 1 - static_cast<int>(depth * 1.4f);
        float fade = 0.6f * dexp(-depth / 30.0f);
        for (int px = 0; px < width; ++px) {
            int wave = static_cast<int>(std::lround(2.0f * dsin(y * 1.9f + px * 0.045f)));
            int sx = std::clamp(px + wave, 0, width - 1);
            float v = src >= 0 ? c.at(sx, src) : 0.0f;
            c.at(px, y) = v > 0.4f ? v * fade : 0.0f;
        }
    }
    for (int px = 0; px < width; ++px)
        c.at(px, horizon) = std::max(c.at(px, horizon), 0.12f);
    return greyPicture(entry, quantise(c, entry.maxValue));
}
