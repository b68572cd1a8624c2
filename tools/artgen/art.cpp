// The grey pictures of the show: logo, captions, greetings, backdrops, textures, panels and marks.
//
// One look throughout: quiet geometric shapes in the low levels, lit from the left, on black;
// lettering in the DejaVu Sans family, bright. Every random choice comes from hashInts, so the
// same program always draws the same bytes.
#include "art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "canvas.h"
#include "sprites.h"
#include "text.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDim = 0.30f;  // top of the dim pictures behind caption text, as a share of 15

// ---- Helpers ----

PngPicture greyPicture(const AssetSpec& spec, std::vector<uint8_t> values) {
    PngPicture p;
    p.width = spec.width;
    p.height = spec.height;
    p.kind = PngKind::Grey;
    p.pixels = std::move(values);
    return p;
}

// Light that falls from the left: 1 at x = 0 fading to `far` at the right edge.
float sideLight(float x, float width, float far) { return 1.0f - (1.0f - far) * std::clamp(x / width, 0.0f, 1.0f); }

// A caption: the dim picture (0..1, scaled into the low levels) with bright text over it, and a
// soft dark margin around the letters so that they read over any part of the picture.
Canvas captionOf(const Canvas& picture, const Canvas& text, float textValue = 1.0f) {
    Canvas out = picture;
    for (float& v : out.v)
        v *= kDim;
    Canvas halo = dilated(text, 2);
    blur(halo, 2);
    darken(out, halo, 0.85f);
    paint(out, text, textValue);
    return out;
}

// Soft sphere lit from the upper left: a shade 0..1 inside the disc, 0 outside.
void shadeSphere(Canvas& c, float cx, float cy, float r, float top, float aspect = 1.0f) {
    const float lx = -0.62f, ly = -0.38f, lz = 0.69f;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            float dx = (x + 0.5f - cx) / r, dy = (y + 0.5f - cy) * aspect / r;
            float rr = dx * dx + dy * dy;
            float cover = edgeCoverage((std::sqrt(rr) - 1.0f) * r);
            if (cover <= 0.0f)
                continue;
            float dz = std::sqrt(std::max(0.0f, 1.0f - rr));
            float lambert = std::max(0.0f, dx * lx + dy * ly + dz * lz);
            float shade = 0.08f + 0.92f * lambert;
            c.at(x, y) += (top * shade - c.at(x, y)) * cover;
        }
}

// ---- Textures ----

// Rectangles of mixed sizes on a torus: guillotine cuts of the 256 x 256 square, each cell
// with a dark joint around it, solid, hollow or with a smaller block inside.
PngPicture drawBlocks(const AssetSpec& spec) {
    constexpr int kSize = 256;
    std::vector<uint8_t> t(kSize * kSize, 0);
    struct Cell { int x, y, w, h; };
    std::vector<Cell> open = {{0, 0, kSize, kSize}};
    std::vector<Cell> leaves;
    uint32_t n = 0;
    while (!open.empty()) {
        Cell c = open.back();
        open.pop_back();
        ++n;
        bool splitX = c.w > c.h ? true : c.h > c.w ? false : (hashInts(n, 1) & 1);
        int span = splitX ? c.w : c.h;
        if (span < 40 || (span < 96 && hashUnit(n, 2) < 0.35f)) {
            leaves.push_back(c);
            continue;
        }
        // Cuts on a grid of 8 texels keep the joints aligned across cells.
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
        int style = pick < 0.5f ? 0 : pick < 0.8f ? 1 : 2;  // solid, hollow, block in block
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                int inset = std::min({x, y, c.w - 1 - x, c.h - 1 - y});  // texels from the cell's edge
                bool on = false;
                if (inset >= 2) {
                    if (style == 0)
                        on = true;
                    else if (style == 1)
                        on = inset < 6;
                    else
                        on = inset < 5 || inset >= 9;
                }
                t[((c.y + y) % kSize) * kSize + (c.x + x) % kSize] = on ? static_cast<uint8_t>(spec.maxValue) : 0;
            }
    }
    return greyPicture(spec, std::move(t));
}

// Soft periodic cloud noise, five octaves, stretched over all 16 levels.
PngPicture drawMottled(const AssetSpec& spec) {
    Canvas c = makeCanvas(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float u = x / 256.0f * 4, v = y / 256.0f * 4;
            c.at(x, y) = fractalNoise(u, v, 4, 5, 0.55f, 7u);
        }
    normalise(c, 0.0f, 1.0f);
    // A gentle S-curve keeps a little black and a little white without hard edges.
    for (float& v : c.v)
        v = v * v * (3 - 2 * v);
    return greyPicture(spec, quantise(c, spec.maxValue));
}

// ---- Logo ----

// "QUELL" over "OSTRIN", carved: a chamfer around every letter lit from the upper left, the
// flat faces in the middle of the range, the whole 0..31 in use.
PngPicture drawLogo(const AssetSpec& spec) {
    constexpr int kScale = 4;  // drawn four times larger, then averaged down
    int W = spec.width * kScale, H = spec.height * kScale;
    Canvas letters = makeCanvas(W, H);
    TextStyle style{Face::Bold, 60.0f * kScale, 6.0f * kScale};
    float cap = capHeight(style);
    float gap = 16.0f * kScale;
    float top = (H - 2 * cap - gap) / 2;
    drawText(letters, "QUELL", style, W / 2.0f, top + cap, Align::Centre);
    drawText(letters, "OSTRIN", style, W / 2.0f, top + 2 * cap + gap, Align::Centre);
    Canvas depth = distanceInside(letters);
    const float bevel = 4.5f * kScale;
    Canvas height = makeCanvas(W, H);
    for (size_t i = 0; i < depth.v.size(); ++i)
        height.v[i] = std::min(depth.v[i], bevel) / bevel;
    // Normals from the height field; light from the upper left and a little in front.
    const float lx = -0.66f, ly = -0.52f, lz = 0.54f;
    Canvas shade = makeCanvas(W, H);
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x) {
            if (letters.at(x, y) < 0.5f)
                continue;
            float gx = (height.at(x + 1, y) - height.at(x - 1, y)) * bevel / 2;
            float gy = (height.at(x, y + 1) - height.at(x, y - 1)) * bevel / 2;
            float nx = -gx, ny = -gy, nz = 1.0f;
            float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            float lambert = std::max(0.0f, (nx * lx + ny * ly + nz * lz) / len);
            // Faces 0.55; chamfers toward the light up to 1, away from it down to 0.12.
            float s = 0.12f + 0.88f * lambert / 0.95f;
            if (height.at(x, y) >= 1.0f)
                s = 0.55f + 0.08f * sideLight(static_cast<float>(x), static_cast<float>(W), 0.0f);
            shade.at(x, y) = std::clamp(s, 0.0f, 1.0f);
        }
    Canvas small = downsample(shade, kScale);
    // A hairline under each word pair, fading out to both sides.
    float lineY = (top + cap + gap / 2) / kScale;
    for (int x = 0; x < spec.width; ++x) {
        float t = std::abs(x - spec.width / 2.0f) / (spec.width / 2.0f);
        float v = 0.35f * std::clamp((1.0f - t) * 2.5f, 0.0f, 1.0f);
        int y = static_cast<int>(lineY);
        small.at(x, y) = std::max(small.at(x, y), v * (1.0f - small.at(x, y) * 4));
    }
    normalise(small, 0.0f, 1.0f);
    return greyPicture(spec, quantise(small, spec.maxValue));
}

// ---- Captions ----

constexpr float kLeft = 80.0f;  // left margin of left-set text

// A dictionary entry: headword, part of speech, a rule, the sense.
Canvas dictionaryText(int w, int h, const char* word, const char* part, const char* sense, float baseline) {
    Canvas text = makeCanvas(w, h);
    TextStyle head{Face::Bold, 64.0f, 1.0f};
    drawText(text, word, head, kLeft, baseline);
    TextStyle partStyle{Face::Regular, 26.0f, 1.0f, true};
    Canvas partMask = makeCanvas(w, h);
    drawText(partMask, part, partStyle, kLeft + textWidth(word, head) + 18.0f, baseline);
    for (size_t i = 0; i < text.v.size(); ++i)
        text.v[i] = std::max(text.v[i], partMask.v[i] * 0.7f);
    Canvas rule = rectMask(w, h, kLeft, baseline + 22.0f, kLeft + 440.0f, baseline + 23.0f);
    for (size_t i = 0; i < text.v.size(); ++i)
        text.v[i] = std::max(text.v[i], rule.v[i] * 0.45f);
    drawText(text, sense, TextStyle{Face::Regular, 26.0f, 0.5f}, kLeft, baseline + 64.0f);
    return text;
}

PngPicture drawCaption01(const AssetSpec& spec) {
    Canvas pic = makeCanvas(spec.width, spec.height);
    shadeSphere(pic, 470.0f, 150.0f, 118.0f, 1.0f);
    // The sphere's shadow on the floor, to the right, away from the light.
    Canvas shadow = discMask(spec.width, spec.height, 520.0f, 292.0f, 120.0f, 5.0f);
    blur(shadow, 6);
    Canvas floor = makeCanvas(spec.width, spec.height);
    for (int y = 280; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x)
            floor.at(x, y) = 0.22f * sideLight(static_cast<float>(x), 640.0f, 0.2f) * std::exp(-(y - 280) / 60.0f);
    darken(floor, shadow, 0.9f);
    for (size_t i = 0; i < pic.v.size(); ++i)
        pic.v[i] = std::max(pic.v[i], floor.v[i]);
    Canvas text = dictionaryText(spec.width, spec.height, "quell", "(v.)", "to make quiet; to put an end to", 190.0f);
    return greyPicture(spec, quantise(captionOf(pic, text), spec.maxValue));
}

PngPicture drawCaption02(const AssetSpec& spec) {
    Canvas pic = makeCanvas(spec.width, spec.height);
    // Dusk: a glow above a horizon that fades upward, a half-sunk disc, and thin bands of sky.
    const float horizon = 300.0f;
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x) {
            float v = 0.0f;
            if (y < horizon)
                v = 0.55f * std::exp(-(horizon - y) / 70.0f) * sideLight(static_cast<float>(x), 640.0f, 0.35f);
            pic.at(x, y) = v;
        }
    Canvas sun = discMask(spec.width, spec.height, 470.0f, horizon, 56.0f);
    for (int y = static_cast<int>(horizon); y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x)
            sun.at(x, y) = 0.0f;
    paint(pic, sun, 0.9f);
    for (int k = 0; k < 6; ++k) {
        float y = horizon - 8.0f - k * 9.0f - k * k * 2.0f;
        Canvas band = rectMask(spec.width, spec.height, 380.0f, y, 560.0f, y + 2.0f);
        darken(pic, band, 0.9f);
    }
    Canvas line = rectMask(spec.width, spec.height, 0.0f, horizon, 640.0f, horizon + 1.0f);
    paint(pic, line, 0.6f);
    Canvas text = dictionaryText(spec.width, spec.height, "ostrin", "(n.)", "the last colour before dark", 130.0f);
    return greyPicture(spec, quantise(captionOf(pic, text), spec.maxValue));
}

// A chapter title: the numeral word in bold, the rest in regular, on one line.
Canvas chapterText(int w, int h, const char* numeral, const char* rest, float x, float baseline, Align align) {
    Canvas text = makeCanvas(w, h);
    TextStyle bold{Face::Bold, 34.0f, 1.0f};
    TextStyle regular{Face::Regular, 34.0f, 1.0f};
    std::string lead = std::string(numeral) + ":";
    float total = textWidth(lead, bold) + textWidth(std::string(" ") + rest, regular);
    float start = align == Align::Left ? x : align == Align::Centre ? x - total / 2 : x - total;
    drawText(text, lead, bold, start, baseline);
    drawText(text, std::string(" ") + rest, regular, start + textWidth(lead, bold), baseline);
    return text;
}

PngPicture drawCaption03(const AssetSpec& spec) {
    // A corridor of frames receding toward a point right of centre, lit from the left.
    Canvas pic = makeCanvas(spec.width, spec.height);
    const float vx = 440.0f, vy = 170.0f;
    for (int k = 0; k < 14; ++k) {
        float s = std::pow(0.78f, static_cast<float>(k));
        float x0 = vx + (0.0f - vx) * s, x1 = vx + (640.0f - vx) * s;
        float y0 = vy + (20.0f - vy) * s, y1 = vy + (380.0f - vy) * s;
        float b = 0.25f + 0.75f * s;
        Canvas frame = rectMask(spec.width, spec.height, x0, y0, x1, y1);
        Canvas inner = rectMask(spec.width, spec.height, x0 + 1.6f * s + 0.6f, y0 + 1.6f * s + 0.6f,
                                x1 - 1.6f * s - 0.6f, y1 - 1.6f * s - 0.6f);
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x) {
                float edge = std::max(0.0f, frame.at(x, y) - inner.at(x, y));
                float lit = sideLight(static_cast<float>(x), 640.0f, 0.3f);
                pic.at(x, y) = std::max(pic.at(x, y), edge * b * lit);
            }
    }
    // The far end glows a little.
    Canvas glow = discMask(spec.width, spec.height, vx, vy, 40.0f);
    blur(glow, 12);
    lighten(pic, glow, 0.55f);
    Canvas text = chapterText(spec.width, spec.height, "one", "the long way in", kLeft, 350.0f, Align::Left);
    return greyPicture(spec, quantise(captionOf(pic, text), spec.maxValue));
}

PngPicture drawCaption04(const AssetSpec& spec) {
    // A floor and a ceiling: two perspective grids meeting at the horizon, fading into the
    // distance before their lines crowd together.
    Canvas pic = makeCanvas(spec.width, spec.height);
    const float horizon = 200.0f, cx = 320.0f, focal = 240.0f, grid = 40.0f;
    for (int y = 0; y < spec.height; ++y) {
        float dy = y + 0.5f - horizon;
        bool floor = dy > 0;
        float eye = floor ? 60.0f : 80.0f;  // distance of the plane from the eye
        if (std::abs(dy) < 24.0f)
            continue;
        float z = eye * focal / std::abs(dy);     // depth at this row
        float perPixel = z / focal;               // plane units per pixel across
        float perRow = z * z / (eye * focal);     // plane units per row
        float fog = std::exp(-z / 420.0f);
        float depthLines = std::clamp(1.5f - perRow / grid * 4.0f, 0.0f, 1.0f);
        float dz = std::abs(z / grid - std::round(z / grid)) * grid / perRow;
        for (int x = 0; x < spec.width; ++x) {
            float wx = (x + 0.5f - cx) * perPixel;
            float dx = std::abs(wx / grid - std::round(wx / grid)) * grid / perPixel;
            float lines = std::max(edgeCoverage(dx - 0.5f), edgeCoverage(dz - 0.5f) * depthLines);
            float lit = sideLight(static_cast<float>(x), 640.0f, 0.3f);
            pic.at(x, y) = lines * fog * lit * (floor ? 1.0f : 0.6f);
        }
    }
    Canvas text = chapterText(spec.width, spec.height, "two", "between two planes", cx, horizon + 12.0f, Align::Centre);
    return greyPicture(spec, quantise(captionOf(pic, text), spec.maxValue));
}

PngPicture drawCaption05(const AssetSpec& spec) {
    Canvas pic = makeCanvas(spec.width, spec.height);
    const float horizon = 236.0f;
    // Below the line the ground darkens away from the light.
    for (int y = static_cast<int>(horizon); y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x)
            pic.at(x, y) = 0.35f * std::exp(-(y - horizon) / 50.0f) * sideLight(static_cast<float>(x), 640.0f, 0.2f);
    Canvas line = rectMask(spec.width, spec.height, 40.0f, horizon, 600.0f, horizon + 1.0f);
    Canvas text = makeCanvas(spec.width, spec.height);
    lighten(text, line, 0.55f);
    // The two symbols stand on the line: a circle and a triangle, drawn as bright hairlines.
    Canvas circle = ringMask(spec.width, spec.height, 230.0f, horizon - 52.0f, 50.0f, 2.0f);
    lighten(text, circle, 0.9f);
    const float tx = 410.0f, side = 110.0f, th = side * 0.866f;
    Canvas t1 = lineMask(spec.width, spec.height, tx - side / 2, horizon - 1, tx, horizon - 1 - th, 2.0f);
    Canvas t2 = lineMask(spec.width, spec.height, tx, horizon - 1 - th, tx + side / 2, horizon - 1, 2.0f);
    Canvas t3 = lineMask(spec.width, spec.height, tx - side / 2, horizon - 1, tx + side / 2, horizon - 1, 2.0f);
    lighten(text, t1, 0.9f);
    lighten(text, t2, 0.9f);
    lighten(text, t3, 0.9f);
    // Their faint fills, lit from the left.
    shadeSphere(pic, 230.0f, horizon - 52.0f, 48.0f, 0.6f);
    drawText(text, "every horizon is a line we agreed on", TextStyle{Face::Regular, 28.0f, 0.5f}, 320.0f,
             horizon + 70.0f, Align::Centre);
    return greyPicture(spec, quantise(captionOf(pic, text), spec.maxValue));
}

PngPicture drawCaption06(const AssetSpec& spec) {
    // A compass construction: circles through each other's centres, their axis, the marks.
    Canvas pic = makeCanvas(spec.width, spec.height);
    const float cy = 160.0f, r = 92.0f;
    const float xs[3] = {228.0f, 320.0f, 412.0f};
    for (float x : xs) {
        Canvas ring = ringMask(spec.width, spec.height, x, cy, r, 1.3f);
        lighten(pic, ring, 0.75f * sideLight(x, 640.0f, 0.4f));
        Canvas dot = discMask(spec.width, spec.height, x, cy, 3.0f);
        lighten(pic, dot, 1.0f);
    }
    Canvas axis = lineMask(spec.width, spec.height, 90.0f, cy, 550.0f, cy, 1.0f);
    lighten(pic, axis, 0.6f);
    Canvas bisector = lineMask(spec.width, spec.height, 274.0f, 40.0f, 274.0f, 280.0f, 1.0f);
    lighten(pic, bisector, 0.45f);
    Canvas bisector2 = lineMask(spec.width, spec.height, 366.0f, 40.0f, 366.0f, 280.0f, 1.0f);
    lighten(pic, bisector2, 0.45f);
    for (int k = 0; k <= 20; ++k) {
        float x = 110.0f + k * 21.0f;
        Canvas tick = lineMask(spec.width, spec.height, x, cy - 4.0f, x, cy + 4.0f, 1.0f);
        lighten(pic, tick, 0.5f);
    }
    Canvas text = makeCanvas(spec.width, spec.height);
    drawText(text, "nothing here was drawn by hand", TextStyle{Face::Regular, 28.0f, 0.5f}, 320.0f, 330.0f,
             Align::Centre);
    return greyPicture(spec, quantise(captionOf(pic, text), spec.maxValue));
}

PngPicture drawCaption07(const AssetSpec& spec) {
    // Black but for a thin bright line along the top two rows, fading out at both ends.
    Canvas c = makeCanvas(spec.width, spec.height);
    for (int x = 0; x < spec.width; ++x) {
        float t = std::abs(x + 0.5f - spec.width / 2.0f) / (spec.width / 2.0f);
        float v = std::clamp((1.0f - t) / 0.35f, 0.0f, 1.0f);
        v = v * v * (3 - 2 * v);
        c.at(x, 0) = v;
        c.at(x, 1) = v * 0.72f;
    }
    return greyPicture(spec, quantise(c, spec.maxValue));
}

// Large lettering lit from the left, with a faint reflection on a floor line below it.
Canvas largeLettering(int w, int h, const std::vector<std::pair<std::string, float>>& lines, float size,
                      float tracking, bool reflect) {
    Canvas text = makeCanvas(w, h);
    TextStyle style{Face::Bold, size, tracking};
    float cap = capHeight(style);
    float lowest = 0.0f;
    for (const auto& [word, baseline] : lines) {
        drawText(text, word, style, w / 2.0f, baseline, Align::Centre);
        lowest = std::max(lowest, baseline);
    }
    Canvas out = makeCanvas(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.at(x, y) = text.at(x, y) * (0.62f + 0.38f * sideLight(static_cast<float>(x), static_cast<float>(w), 0.0f));
    if (reflect) {
        int floorY = static_cast<int>(lowest) + 6;
        for (int y = floorY; y < h; ++y) {
            int src = 2 * floorY - y;
            if (src < 0)
                break;
            float fade = 0.16f * std::exp(-(y - floorY) / (cap * 0.35f));
            for (int x = 0; x < w; ++x)
                out.at(x, y) = std::max(out.at(x, y), out.at(x, src) * fade);
        }
        Canvas line = rectMask(w, h, w * 0.1f, floorY - 1.0f, w * 0.9f, floorY + 0.0f);
        lighten(out, line, 0.2f);
    }
    return out;
}

PngPicture drawCaption08(const AssetSpec& spec) {
    Canvas c = largeLettering(spec.width, spec.height, {{"QUIET", 250.0f}}, 150.0f, 14.0f, true);
    return greyPicture(spec, quantise(c, spec.maxValue));
}

PngPicture drawCaption09(const AssetSpec& spec) {
    // A row of thin upright bars dimming from left to right: the light going.
    Canvas pic = makeCanvas(spec.width, spec.height);
    for (int k = 0; k < 24; ++k) {
        float x = 96.0f + k * 19.0f;
        float fade = std::pow(0.86f, static_cast<float>(k));
        float top = 110.0f + 50.0f * (1.0f - fade);
        Canvas bar = rectMask(spec.width, spec.height, x, top, x + 3.0f, 250.0f);
        lighten(pic, bar, fade);
    }
    Canvas text = chapterText(spec.width, spec.height, "three", "the colour before dark", 320.0f, 310.0f, Align::Centre);
    return greyPicture(spec, quantise(captionOf(pic, text), spec.maxValue));
}

PngPicture drawCaption10(const AssetSpec& spec) {
    Canvas c = largeLettering(spec.width, spec.height, {{"OSTRIN", 250.0f}}, 124.0f, 10.0f, true);
    return greyPicture(spec, quantise(c, spec.maxValue));
}

PngPicture drawCaption11(const AssetSpec& spec) {
    Canvas c = largeLettering(spec.width, spec.height, {{"hold", 176.0f}, {"still", 318.0f}}, 104.0f, 2.0f, false);
    Canvas rule = rectMask(spec.width, spec.height, 110.0f, 212.0f, 210.0f, 213.0f);
    lighten(c, rule, 0.35f);
    return greyPicture(spec, quantise(c, spec.maxValue));
}

PngPicture drawCaption12(const AssetSpec& spec) {
    // A low moon over a line of horizon, its light on the water, and the label.
    Canvas pic = makeCanvas(spec.width, spec.height);
    const float horizon = 128.0f, mx = 160.0f, my = 92.0f, mr = 24.0f;
    for (int y = 0; y < static_cast<int>(horizon); ++y)
        for (int x = 0; x < spec.width; ++x) {
            float d = std::hypot(x + 0.5f - mx, y + 0.5f - my);
            pic.at(x, y) = 0.22f * std::exp(-d / 60.0f);
        }
    shadeSphere(pic, mx, my, mr, 1.0f);
    for (int y = static_cast<int>(horizon) + 2; y < spec.height; ++y) {
        float depth = (y - horizon) / 40.0f;
        for (int x = 0; x < spec.width; ++x) {
            float spread = mr * (0.6f + depth * 0.9f);
            float across = std::abs(x + 0.5f - mx) / spread;
            // Broken streaks: the water moves.
            float streak = (hashUnit(static_cast<uint32_t>(y), 77u) < 0.55f) ? 1.0f : 0.35f;
            float v = 0.5f * std::exp(-across * across * 2.0f) * std::exp(-depth * 1.6f) * streak;
            pic.at(x, y) = std::max(pic.at(x, y), v);
        }
    }
    Canvas line = rectMask(spec.width, spec.height, 20.0f, horizon, 300.0f, horizon + 1.0f);
    lighten(pic, line, 0.7f);
    for (float& v : pic.v)
        v = std::min(1.0f, v * 1.6f);
    Canvas text = makeCanvas(spec.width, spec.height);
    drawText(text, "zarni 2026", TextStyle{Face::Regular, 17.0f, 3.0f}, 160.0f, 182.0f, Align::Centre);
    return greyPicture(spec, quantise(captionOf(pic, text), spec.maxValue));
}

// ---- Greetings ----

PngPicture drawGreetings(const AssetSpec& spec, bool first) {
    static const char* const kPageOne[] = {"SDL", "libopenmpt", "FreeType", "the DejaVu fonts", "libpng", "zlib",
                                           "GoogleTest", "Google Benchmark"};
    static const char* const kPageTwo[] = {"CMake", "GCC", "binutils", "MinGW-w64", "Debian", "Valgrind", "Xvfb",
                                           "Openbox"};
    Canvas text = makeCanvas(spec.width, spec.height);
    Canvas pic = makeCanvas(spec.width, spec.height);
    TextStyle heading{Face::Bold, 34.0f, 1.0f};
    TextStyle item{Face::Regular, 24.0f, 0.5f};
    const float top = 84.0f, step = 33.0f;
    if (first) {
        drawText(text, "greetings to", heading, kLeft, top);
    } else {
        TextStyle small{Face::Regular, 20.0f, 2.0f};
        drawText(text, "and to", small, kLeft, top);
    }
    Canvas rule = rectMask(spec.width, spec.height, kLeft, top + 16.0f, kLeft + 260.0f, top + 17.0f);
    lighten(text, rule, 0.45f);
    const auto& names = first ? kPageOne : kPageTwo;
    for (size_t i = 0; i < std::size(kPageOne); ++i) {
        float baseline = top + 58.0f + step * i;
        drawText(text, names[i], item, kLeft + 22.0f, baseline);
        Canvas dot = discMask(spec.width, spec.height, kLeft + 4.0f, baseline - 7.0f, 2.5f);
        lighten(text, dot, 0.6f);
    }
    if (!first)
        drawText(text, "and everyone who shares their work", TextStyle{Face::Regular, 18.0f, 1.0f, true}, kLeft,
                 top + 58.0f + step * std::size(kPageTwo) + 16.0f);
    // The dim picture: a tall soft column of light on the left, where the list hangs.
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x) {
            float across = (x - 40.0f) / 300.0f;
            float v = across > 0 ? std::exp(-across * 3.0f) : std::exp(across * 30.0f);
            pic.at(x, y) = 0.35f * v * (0.6f + 0.4f * std::sin(kPi * y / spec.height));
        }
    return greyPicture(spec, quantise(captionOf(pic, text), spec.maxValue));
}

// ---- Backdrops (640 x 200, shown on every other row: each pixel stands for a 1 x 2 cell) ----

constexpr float kRowAspect = 2.0f;  // shown height of one source row, in pixels

// A ridge line: fractal noise along x, periodic over the picture's width.
float ridge(float x, uint32_t seed, float roughness) {
    return fractalNoise(x / 640.0f * 3, 0.5f, 3, 6, roughness, seed);
}

PngPicture drawBackdropA(const AssetSpec& spec) {
    Canvas c = makeCanvas(spec.width, spec.height);
    const float horizon = 150.0f;
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x) {
            float t = std::clamp(y / horizon, 0.0f, 1.0f);
            c.at(x, y) = (0.22f + 0.7f * t * t) * (0.82f + 0.18f * sideLight(static_cast<float>(x), 640.0f, 0.0f));
        }
    struct Layer { float base, amplitude, roughness, value, light; uint32_t seed; };
    const Layer layers[] = {
        {60.0f, 70.0f, 0.50f, 0.62f, 0.18f, 3u},
        {92.0f, 62.0f, 0.55f, 0.38f, 0.26f, 5u},
        {130.0f, 50.0f, 0.58f, 0.16f, 0.30f, 9u},
    };
    for (const Layer& L : layers) {
        std::vector<float> top(spec.width);
        for (int x = 0; x < spec.width; ++x)
            top[x] = L.base + L.amplitude * (1.0f - ridge(static_cast<float>(x), L.seed, L.roughness)) * 0.9f;
        for (int x = 0; x < spec.width; ++x) {
            float slope = (top[std::min(x + 1, spec.width - 1)] - top[std::max(x - 1, 0)]) / 2.0f;
            // Faces that climb to the right face the light on the left: lighter.
            float face = std::clamp(slope * kRowAspect * 0.9f, -1.0f, 1.0f);
            float value = L.value + L.light * face;
            for (int y = 0; y < spec.height; ++y) {
                float cover = std::clamp(y + 1.0f - top[x], 0.0f, 1.0f);
                if (cover <= 0.0f)
                    continue;
                float mist = std::exp(-(y - top[x]) / 40.0f) * 0.12f;
                float v = std::clamp(value + mist, 0.0f, 1.0f);
                c.at(x, y) += (v - c.at(x, y)) * cover;
            }
        }
    }
    return greyPicture(spec, quantise(c, spec.maxValue));
}

PngPicture drawBackdropB(const AssetSpec& spec) {
    Canvas c = makeCanvas(spec.width, spec.height);
    // A nebula along a diagonal band, soft and uneven.
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x) {
            float u = x / 640.0f, v = y * kRowAspect / 400.0f;
            float across = (v - 0.15f - 0.55f * u) / 0.28f;
            float cloud = fractalNoise(u * 6, v * 3.75f, 6, 5, 0.6f, 21u);
            float wisp = fractalNoise(u * 12, v * 7.5f, 12, 3, 0.5f, 33u);
            float band = std::exp(-across * across);
            float n = std::max(0.0f, cloud * 1.5f - 0.55f + 0.3f * wisp) * band;
            c.at(x, y) = std::min(0.55f, n * 0.9f);
        }
    blur(c, 1);
    // Stars: most faint, some brighter, a few with a small cross.
    for (uint32_t k = 0; k < 700; ++k) {
        int x = static_cast<int>(hashUnit(k, 1) * spec.width);
        int y = static_cast<int>(hashUnit(k, 2) * spec.height);
        float b = hashUnit(k, 3);
        float value = 0.25f + 0.75f * b * b * b;
        c.at(x, y) = std::max(c.at(x, y), value);
        if (b > 0.93f) {
            c.at(x, y) = 1.0f;
            const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
            for (int i = 0; i < 4; ++i) {
                int px = x + dx[i], py = y + dy[i];
                if (px >= 0 && px < spec.width && py >= 0 && py < spec.height)
                    c.at(px, py) = std::max(c.at(px, py), 0.45f);
            }
        }
    }
    return greyPicture(spec, quantise(c, spec.maxValue));
}

PngPicture drawBackdropC(const AssetSpec& spec) {
    // Ripples from a point: a rising and falling surface, shaded by its slope toward the left.
    Canvas c = makeCanvas(spec.width, spec.height);
    const float cx = 420.0f, cy = 92.0f * kRowAspect;
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x) {
            float dx = x + 0.5f - cx, dy = (y + 0.5f) * kRowAspect - cy;
            float r = std::hypot(dx, dy);
            float phase = 2 * kPi * std::pow(r / 26.0f, 0.92f);
            float amplitude = std::exp(-r / 260.0f) * std::min(1.0f, r / 30.0f);
            float slope = std::sin(phase) * amplitude;  // d(height)/dr, up to a constant
            float toLight = r > 0 ? -dx / r : 0.0f;     // how much the radial direction faces the light
            float v = 0.32f + 0.55f * slope * (0.35f + 0.65f * toLight) + 0.12f * amplitude;
            c.at(x, y) = std::clamp(v * (0.35f + 0.65f * std::exp(-r / 500.0f)), 0.0f, 1.0f);
        }
    normalise(c, 0.0f, 1.0f);
    return greyPicture(spec, quantise(c, spec.maxValue));
}

PngPicture drawBackdropD(const AssetSpec& spec) {
    // A distant city at night: a low glow, a line of towers with lit windows, their reflection.
    Canvas c = makeCanvas(spec.width, spec.height);
    const int horizon = 150;
    for (int y = 0; y < horizon; ++y)
        for (int x = 0; x < spec.width; ++x)
            c.at(x, y) = 0.26f * std::exp(-(horizon - y) / 22.0f);
    std::vector<int> roof(spec.width, horizon);
    std::vector<int> tower(spec.width, -1);
    int x = 0;
    uint32_t k = 0;
    while (x < spec.width) {
        ++k;
        int w = 10 + static_cast<int>(hashUnit(k, 1) * 26);
        float tall = hashUnit(k, 2);
        float centre = std::exp(-std::pow((x - 300.0f) / 210.0f, 2.0f));
        int h = 8 + static_cast<int>((tall * tall * 40 + 10) * (0.4f + 0.6f * centre));
        for (int i = x; i < std::min(spec.width, x + w); ++i) {
            roof[i] = horizon - h;
            tower[i] = static_cast<int>(k);
        }
        x += w + (hashUnit(k, 3) < 0.3f ? 2 : 0);
    }
    for (int px = 0; px < spec.width; ++px) {
        for (int y = roof[px]; y < horizon; ++y) {
            float v = 0.05f;
            if (tower[px] >= 0) {
                uint32_t t = static_cast<uint32_t>(tower[px]);
                // Windows: every other column, every other row, some lit.
                bool column = (px % 3) == 1, row = (y % 2) == 0 && y > roof[px] + 1;
                if (column && row && hashUnit(t, static_cast<uint32_t>(px), static_cast<uint32_t>(y)) < 0.34f)
                    v = 0.45f + 0.55f * hashUnit(t, static_cast<uint32_t>(px * 7), static_cast<uint32_t>(y));
            }
            c.at(px, y) = v;
        }
    }
    // A few red-less warning lights on the tallest roofs.
    for (int px = 1; px < spec.width - 1; ++px)
        if (roof[px] < horizon - 40 && roof[px] <= roof[px - 1] && roof[px] < roof[px + 1] &&
            hashUnit(static_cast<uint32_t>(px), 99u) < 0.5f && roof[px] >= 2)
            c.at(px, roof[px] - 2) = 1.0f;
    // Water: the lights mirrored, stretched and broken into streaks.
    for (int y = horizon + 1; y < spec.height; ++y) {
        int src = horizon - 1 - (y - horizon - 1) / 2;
        float fade = 0.55f * std::exp(-(y - horizon) / 24.0f);
        for (int px = 0; px < spec.width; ++px) {
            int sx = std::clamp(px + static_cast<int>(std::lround(2.0f * std::sin(y * 1.7f + px * 0.05f))), 0,
                                spec.width - 1);
            float v = src >= 0 ? c.at(sx, src) : 0.0f;
            c.at(px, y) = v > 0.3f ? v * fade : 0.02f;
        }
    }
    return greyPicture(spec, quantise(c, spec.maxValue));
}

// ---- Text images: 0 shadow, 32 transparent, 63 ink ----

constexpr uint8_t kShadow = 0;
constexpr uint8_t kClear = 32;
constexpr uint8_t kInk = 63;

// Ink where the hard mask is set, a shadow one pixel around it and two down-right.
std::vector<uint8_t> textImage(const Canvas& ink, const Canvas* band) {
    Canvas shadow = dilated(ink, 1);
    Canvas drop = shifted(ink, 2, 2);
    std::vector<uint8_t> out(ink.v.size(), kClear);
    for (size_t i = 0; i < out.size(); ++i) {
        if ((band && band->v[i] >= 0.5f) || shadow.v[i] >= 0.5f || drop.v[i] >= 0.5f)
            out[i] = kShadow;
        if (ink.v[i] >= 0.5f)
            out[i] = kInk;
    }
    return out;
}

PngPicture drawTextStrip(const AssetSpec& spec, const char* line, float centre) {
    Canvas ink = makeCanvas(spec.width, spec.height);
    TextStyle style{Face::Bold, 18.0f, 5.0f, false, true};
    drawText(ink, line, style, centre, 34.0f, Align::Centre);
    Canvas band = rectMask(spec.width, spec.height, 0.0f, 12.0f, static_cast<float>(spec.width), 44.0f);
    // Hairlines of ink along the band, short of both ends.
    Canvas rules = rectMask(spec.width, spec.height, 24.0f, 14.0f, spec.width - 24.0f, 15.0f);
    Canvas rules2 = rectMask(spec.width, spec.height, 24.0f, 41.0f, spec.width - 24.0f, 42.0f);
    for (size_t i = 0; i < ink.v.size(); ++i)
        ink.v[i] = std::max({ink.v[i], rules.v[i], rules2.v[i]});
    return greyPicture(spec, textImage(ink, &band));
}

PngPicture drawTextPanel(const AssetSpec& spec, const char* heading, const char* one, const char* two) {
    Canvas ink = makeCanvas(spec.width, spec.height);
    drawText(ink, heading, TextStyle{Face::Bold, 24.0f, 4.0f, false, true}, 20.0f, 30.0f);
    Canvas bar = rectMask(spec.width, spec.height, 4.0f, 8.0f, 7.0f, spec.height - 8.0f);
    for (size_t i = 0; i < ink.v.size(); ++i)
        ink.v[i] = std::max(ink.v[i], bar.v[i]);
    TextStyle body{Face::Regular, 20.0f, 0.0f, false, true};
    drawText(ink, one, body, 20.0f, 70.0f);
    drawText(ink, two, body, 20.0f, 100.0f);
    return greyPicture(spec, textImage(ink, nullptr));
}

// ---- Corner marks (0..11, added every frame) ----

PngPicture drawCornerLabel(const AssetSpec& spec) {
    Canvas c = makeCanvas(spec.width, spec.height);
    drawText(c, "ZARNI", TextStyle{Face::Bold, 15.0f, 7.0f}, spec.width / 2.0f + 3.5f, 19.0f, Align::Centre);
    Canvas rule = rectMask(spec.width, spec.height, 30.0f, 24.0f, 90.0f, 25.0f);
    lighten(c, rule, 0.5f);
    return greyPicture(spec, quantise(c, spec.maxValue));
}

PngPicture drawCornerLogo(const AssetSpec& spec) {
    // The production's mark: a moon low over a horizon, inside a ring.
    Canvas c = makeCanvas(spec.width, spec.height);
    const float cx = 60.0f, cy = 26.0f, r = 21.0f;
    Canvas ring = ringMask(spec.width, spec.height, cx, cy, r, 1.5f);
    lighten(c, ring, 0.75f);
    Canvas line = rectMask(spec.width, spec.height, cx - 36.0f, cy + 6.0f, cx + 36.0f, cy + 7.5f);
    lighten(c, line, 0.85f);
    Canvas moon = makeCanvas(spec.width, spec.height);
    shadeSphere(moon, cx, cy - 3.0f, 7.0f, 1.0f);
    for (size_t i = 0; i < c.v.size(); ++i)
        c.v[i] = std::max(c.v[i], moon.v[i]);
    return greyPicture(spec, quantise(c, spec.maxValue));
}

}  // namespace

bool initArt(std::string& error) { return loadFonts(error); }

PngPicture drawAsset(const AssetSpec& spec, const SharedPalette& shared) {
    static const std::map<std::string, std::function<PngPicture(const AssetSpec&)>> kDrawers = {
        {"texBlocks", drawBlocks},
        {"texMottled", drawMottled},
        {"imgLogo", drawLogo},
        {"imgTextStrip1", [](const AssetSpec& s) { return drawTextStrip(s, "ZARNI PRESENTS A REAL-TIME PIECE", 320.0f); }},
        {"imgTextStrip2", [](const AssetSpec& s) { return drawTextStrip(s, "SIXTY-FOUR SHADES AND ONE SONG", 315.0f); }},
        {"imgBackdropA", drawBackdropA},
        {"imgBackdropB", drawBackdropB},
        {"imgBackdropC", drawBackdropC},
        {"imgBackdropD", drawBackdropD},
        {"imgCaption01", drawCaption01},
        {"imgCaption02", drawCaption02},
        {"imgCaption03", drawCaption03},
        {"imgCaption04", drawCaption04},
        {"imgCaption05", drawCaption05},
        {"imgCaption06", drawCaption06},
        {"imgCaption07", drawCaption07},
        {"imgCaption08", drawCaption08},
        {"imgCaption09", drawCaption09},
        {"imgCaption10", drawCaption10},
        {"imgCaption11", drawCaption11},
        {"imgCaption12", drawCaption12},
        {"imgGreetings1", [](const AssetSpec& s) { return drawGreetings(s, true); }},
        {"imgGreetings2", [](const AssetSpec& s) { return drawGreetings(s, false); }},
        {"imgTextPanel1", [](const AssetSpec& s) { return drawTextPanel(s, "CODE", "written in C++", "no shaders were harmed"); }},
        {"imgTextPanel2", [](const AssetSpec& s) { return drawTextPanel(s, "MUSIC", "composed by a program", "played by libopenmpt"); }},
        {"imgTextPanel3", [](const AssetSpec& s) { return drawTextPanel(s, "PICTURES", "drawn by numbers", "sixty-four at a time"); }},
        {"rawCornerLabel", drawCornerLabel},
        {"rawCornerLogo", drawCornerLogo},
    };
    if (spec.rule == ValueRule::Sprite)
        return drawSprite(spec, shared);
    return kDrawers.at(spec.name)(spec);
}
