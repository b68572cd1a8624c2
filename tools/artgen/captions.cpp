// The logo, the twelve captions and the two greetings pages.
#include <algorithm>
#include <cmath>

#include "detmath.h"
#include "pictures.h"

namespace {

Canvas blank(const AssetEntry& entry) { return makeCanvas(entry.width, entry.height); }

PngPicture finished(const AssetEntry& entry, const Canvas& picture, const Canvas& text)
{
    return greyPicture(entry, quantise(captionOf(picture, text), entry.maxValue));
}

// A dictionary entry: headword, part of speech, a rule, the sense.
Canvas dictionaryText(const AssetEntry& entry, const char* word, const char* part, const char* sense, float baseline)
{
    Canvas text = blank(entry);
    TextStyle head{Face::Bold, 64.0f, 1.0f};
    drawText(text, word, head, kLeft, baseline);
    Canvas partMask = blank(entry);
    drawText(partMask, part, TextStyle{Face::Regular, 26.0f, 1.0f, true}, kLeft + textWidth(word, head) + 18.0f,
             baseline);
    lighten(text, partMask, 0.7f);
    lighten(text, rectMask(entry.width, entry.height, kLeft, baseline + 22.0f, kLeft + 300.0f, baseline + 23.0f),
            0.45f);
    drawText(text, sense, TextStyle{Face::Regular, 26.0f, 0.5f}, kLeft, baseline + 64.0f);
    return text;
}

// A chapter title on one line: the numeral word and its colon in bold, the rest regular.
Canvas chapterText(const AssetEntry& entry, const char* numeral, const char* rest, float x, float baseline, Align align)
{
    Canvas text = blank(entry);
    TextStyle bold{Face::Bold, 34.0f, 1.0f};
    TextStyle regular{Face::Regular, 34.0f, 1.0f};
    std::string lead = std::string(numeral) + ":";
    std::string tail = std::string(" ") + rest;
    float total = textWidth(lead, bold) + textWidth(tail, regular);
    float start = align == Align::Left ? x : align == Align::Centre ? x - total / 2 : x - total;
    drawText(text, lead, bold, start, baseline);
    drawText(text, tail, regular, start + textWidth(lead, bold), baseline);
    return text;
}

// Large bold lettering lit from the left, optionally with a faint reflection on a floor line.
Canvas largeLettering(const AssetEntry& entry, const std::vector<std::pair<std::string, float>>& lines, float size,
                      float tracking, bool reflect)
{
    const int w = entry.width, h = entry.height;
    Canvas text = blank(entry);
    TextStyle style{Face::Bold, size, tracking};
    // Keep a margin of at least a tenth of the width on either side.
    float widest = 0.0f;
    for (const auto& line : lines)
        widest = std::max(widest, textWidth(line.first, style));
    if (widest > w * 0.8f) {
        style.size *= w * 0.8f / widest;
        style.tracking *= w * 0.8f / widest;
    }
    float cap = capHeight(style);
    float lowest = 0.0f;
    for (const auto& [word, baseline] : lines) {
        drawText(text, word, style, w / 2.0f, baseline, Align::Centre);
        lowest = std::max(lowest, baseline);
    }
    Canvas out = blank(entry);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.at(x, y) =
                text.at(x, y) * (0.6f + 0.4f * sideLight(static_cast<float>(x), static_cast<float>(w), 0.0f));
    if (reflect) {
        int floorY = static_cast<int>(lowest) + 8;
        for (int y = floorY + 1; y < h; ++y) {
            int src = 2 * floorY - y;
            if (src < 0)
                break;
            float fade = 0.3f * dexp(-(y - floorY) / (cap * 0.3f));
            for (int x = 0; x < w; ++x)
                out.at(x, y) = std::max(out.at(x, y), text.at(x, src) * fade);
        }
        lighten(out, rectMask(w, h, w * 0.12f, floorY, w * 0.88f, floorY + 1.0f), 0.25f);
    }
    normalise(out, 0.0f, 1.0f);  // the lit edge of the first letter at the top level
    return out;
}

}  // namespace

// ---- Logo ----

PngPicture drawLogo(const AssetEntry& entry)
{
    // "QUELL" over "OSTRIN", carved: a chamfer around every letter lit from the upper left, the
    // flat faces in the middle of the range, the whole 0..31 in use. Drawn four times larger and
    // averaged down.
    constexpr int kScale = 4;
    int bigWidth = entry.width * kScale, bigHeight = entry.height * kScale;
    Canvas letters = makeCanvas(bigWidth, bigHeight);
    TextStyle style{Face::Bold, 60.0f * kScale, 6.0f * kScale};
    float cap = capHeight(style);
    float gap = 18.0f * kScale;
    float top = (bigHeight - 2 * cap - gap) / 2;
    drawText(letters, "QUELL", style, bigWidth / 2.0f, top + cap, Align::Centre);
    drawText(letters, "OSTRIN", style, bigWidth / 2.0f, top + 2 * cap + gap, Align::Centre);
    Canvas depth = distanceInside(letters);
    const float bevel = 5.0f * kScale;
    const float lx = -0.66f, ly = -0.52f, lz = 0.54f;
    Canvas shade = makeCanvas(bigWidth, bigHeight);
    for (int y = 1; y < bigHeight - 1; ++y)
        for (int x = 1; x < bigWidth - 1; ++x) {
            if (letters.at(x, y) < 0.5f)
                continue;
            auto height = [&](int px, int py) { return std::min(depth.at(px, py), bevel) / bevel; };
            float s;
            if (height(x, y) >= 1.0f) {
                s = 0.5f + 0.1f * sideLight(static_cast<float>(x), static_cast<float>(bigWidth), 0.0f);
            } else {
                float gx = (height(x + 1, y) - height(x - 1, y)) * bevel / 2;
                float gy = (height(x, y + 1) - height(x, y - 1)) * bevel / 2;
                float len = std::sqrt(gx * gx + gy * gy + 1.0f);
                float lambert = std::max(0.0f, (-gx * lx - gy * ly + lz) / len);
                s = 0.1f + 0.9f * lambert / 0.95f;
            }
            shade.at(x, y) = std::clamp(s, 0.0f, 1.0f);
        }
    Canvas small = downsample(shade, kScale);
    // A hairline between the words, fading out to both sides.
    int lineY = static_cast<int>((top + cap + gap / 2) / kScale);
    for (int x = 0; x < entry.width; ++x) {
        float t = std::abs(x + 0.5f - entry.width / 2.0f) / (entry.width / 2.0f);
        float v = 0.3f * std::clamp((1.0f - t) * 2.5f, 0.0f, 1.0f);
        small.at(x, lineY) = std::max(small.at(x, lineY), v);
    }
    normalise(small, 0.0f, 1.0f);
    return greyPicture(entry, quantise(small, entry.maxValue));
}

// ---- Captions ----

PngPicture drawCaption01(const AssetEntry& entry)
{
    // quell: a sphere at rest on a line, its shadow thrown to the right, away from the light.
    Canvas pic = blank(entry);
    const float floorY = 236.0f, sx = 516.0f, sr = 76.0f;
    Canvas shadow = discMask(entry.width, entry.height, sx + 50.0f, floorY + 1.0f, 96.0f, 10.0f);
    blur(shadow, 3);
    Canvas line = rectMask(entry.width, entry.height, 380.0f, floorY, 630.0f, floorY + 1.0f);
    for (int x = 380; x < 630; ++x)
        line.at(x, static_cast<int>(floorY)) *= std::clamp((630.0f - x) / 120.0f, 0.0f, 1.0f);
    lighten(pic, line, 0.7f);
    darken(pic, shadow, 1.0f);
    shadeSphere(pic, sx, floorY - sr, sr, 1.0f);
    return finished(entry, pic, dictionaryText(entry, "quell", "(v.)", "to make quiet; to put an end to", 214.0f));
}

PngPicture drawCaption02(const AssetEntry& entry)
{
    // ostrin: the sun half gone below the horizon under bands of dusk that darken upward, its
    // path on the water in short strokes.
    Canvas pic = blank(entry);
    const float horizon = 300.0f, sx = 470.0f, sr = 46.0f;
    float bandBottom = horizon;
    for (int k = 0; k < 5; ++k) {
        float height = 8.0f + 5.0f * k;
        Canvas band = rectMask(entry.width, entry.height, 0.0f, bandBottom - height + 2.0f, 640.0f, bandBottom);
        lighten(pic, band, 0.62f * dpow(0.7f, static_cast<float>(k)));
        bandBottom -= height;
    }
    Canvas sun = discMask(entry.width, entry.height, sx, horizon, sr);
    for (int y = static_cast<int>(horizon); y < entry.height; ++y)
        for (int x = 0; x < entry.width; ++x)
            sun.at(x, y) = 0.0f;
    paint(pic, sun, 1.0f);
    lighten(pic, rectMask(entry.width, entry.height, 0.0f, horizon, 640.0f, horizon + 1.0f), 0.7f);
    for (int k = 0; k < 9; ++k) {
        float y = horizon + 6.0f + k * 10.0f;
        float half = sr * (0.9f - 0.08f * k);
        lighten(pic, rectMask(entry.width, entry.height, sx - half, y, sx + half, y + 2.0f), 0.7f * dexp(-k / 3.5f));
    }
    return finished(entry, pic, dictionaryText(entry, "ostrin", "(n.)", "the last colour before dark", 120.0f));
}

PngPicture drawCaption03(const AssetEntry& entry)
{
    // one: a corridor of frames toward a lit doorway right of centre.
    Canvas pic = blank(entry);
    const float vx = 440.0f, vy = 170.0f;
    const float outer[4] = {0.0f, 20.0f, 640.0f, 380.0f};  // x0, y0, x1, y1 of the nearest frame
    float scale = 1.0f;
    for (int k = 0; k < 12; ++k, scale *= 0.76f) {
        float x0 = vx + (outer[0] - vx) * scale, x1 = vx + (outer[2] - vx) * scale;
        float y0 = vy + (outer[1] - vy) * scale, y1 = vy + (outer[3] - vy) * scale;
        float lineWidth = std::max(1.0f, 2.0f * scale);
        Canvas frame = rectMask(entry.width, entry.height, x0, y0, x1, y1);
        Canvas inner =
            rectMask(entry.width, entry.height, x0 + lineWidth, y0 + lineWidth, x1 - lineWidth, y1 - lineWidth);
        float b = 0.35f + 0.65f * scale;
        for (int y = 0; y < entry.height; ++y)
            for (int x = 0; x < entry.width; ++x) {
                float edge = std::max(0.0f, frame.at(x, y) - inner.at(x, y));
                pic.at(x, y) = std::max(pic.at(x, y), edge * b * sideLight(static_cast<float>(x), 640.0f, 0.35f));
            }
    }
    // The rails: the frames' corners joined toward the far end.
    const float corners[4][2] = {
        {outer[0], outer[1]}, {outer[2], outer[1]}, {outer[0], outer[3]}, {outer[2], outer[3]}};
    for (const auto& c : corners) {
        float ex = vx + (c[0] - vx) * scale, ey = vy + (c[1] - vy) * scale;
        lighten(pic, lineMask(entry.width, entry.height, c[0], c[1], ex, ey, 1.0f), 0.45f);
    }
    // The doorway at the end, bright, with a little light around it.
    float dx0 = vx - 10.0f, dx1 = vx + 10.0f, dy0 = vy - 16.0f, dy1 = vy + 16.0f;
    Canvas glow = rectMask(entry.width, entry.height, dx0 - 4.0f, dy0 - 4.0f, dx1 + 4.0f, dy1 + 4.0f);
    blur(glow, 5);
    lighten(pic, glow, 0.45f);
    paint(pic, rectMask(entry.width, entry.height, dx0, dy0, dx1, dy1), 1.0f);
    return finished(entry, pic, chapterText(entry, "one", "the long way in", kLeft, 350.0f, Align::Left));
}

PngPicture drawCaption04(const AssetEntry& entry)
{
    // two: a floor and a ceiling, two perspective grids that meet at the horizon, fading into
    // the distance before their lines crowd together.
    Canvas pic = blank(entry);
    const float horizon = 200.0f, cx = 320.0f, focal = 240.0f, grid = 40.0f;
    const float gap = 26.0f;  // rows either side of the horizon left dark for the title
    for (int plane = 0; plane < 2; ++plane) {
        float sign = plane == 0 ? 1.0f : -1.0f;  // floor below, ceiling above
        float eye = plane == 0 ? 60.0f : 75.0f;  // distance of the plane from the eye
        float bright = plane == 0 ? 1.0f : 0.65f;
        Canvas lines = blank(entry);
        // Lines running into the distance: straight through the vanishing point.
        for (int k = -24; k <= 24; ++k) {
            float wx = k * grid;
            float nearRow = plane == 0 ? 399.5f : 0.5f;
            float dyNear = std::abs(nearRow - horizon);
            float xNear = cx + wx * focal / (eye * focal / dyNear);  // at the picture's edge
            float xFar = cx + wx * focal / (eye * focal / gap);
            lighten(lines, lineMask(entry.width, entry.height, xNear, nearRow, xFar, horizon + sign * gap, 1.1f), 1.0f);
        }
        // Lines across: one row each, at the depths of the grid.
        for (int k = 1; k < 40; ++k) {
            float z = k * grid;
            float dy = eye * focal / z;
            float nextDy = eye * focal / (z + grid);
            if (dy < gap || dy - nextDy < 4.0f)
                break;  // no line closer than 4 rows to the next: the distance stays clean
            float y = horizon + sign * dy;
            lighten(lines, rectMask(entry.width, entry.height, 0.0f, y - 0.5f, 640.0f, y + 0.5f), 1.0f);
        }
        for (int y = 0; y < entry.height; ++y) {
            float dy = (y + 0.5f - horizon) * sign;
            if (dy < gap)
                continue;
            float z = eye * focal / dy;
            float fog = dexp(-z / 520.0f);
            for (int x = 0; x < entry.width; ++x)
                pic.at(x, y) = std::max(pic.at(x, y), lines.at(x, y) * fog * bright *
                                                          sideLight(static_cast<float>(x), 640.0f, 0.35f));
        }
    }
    return finished(entry, pic, chapterText(entry, "two", "between two planes", cx, horizon + 12.0f, Align::Centre));
}

PngPicture drawCaption05(const AssetEntry& entry)
{
    // A circle and a triangle standing on the horizon, drawn as bright hairlines over faint fills.
    Canvas pic = blank(entry);
    Canvas text = blank(entry);
    const float horizon = 236.0f;
    Canvas line = rectMask(entry.width, entry.height, 40.0f, horizon, 600.0f, horizon + 1.0f);
    for (int x = 40; x < 600; ++x) {
        float t = std::abs(x - 320.0f) / 280.0f;
        line.at(x, static_cast<int>(horizon)) *= std::clamp((1.0f - t) * 3.0f, 0.0f, 1.0f);
    }
    lighten(text, line, 0.55f);
    const float ccx = 230.0f, ccy = horizon - 52.0f, cr = 50.0f;
    shadeSphere(pic, ccx, ccy, cr - 2.0f, 0.7f);
    lighten(text, ringMask(entry.width, entry.height, ccx, ccy, cr, 2.0f), 0.9f);
    const float tx = 410.0f, side = 112.0f, th = side * 0.866f;
    const float ax = tx - side / 2, bx = tx + side / 2, by = horizon - 1.0f, apexY = horizon - 1.0f - th;
    // The triangle's fill: lit on its left face, dim on its right.
    Canvas left = polygonMask(entry.width, entry.height, {ax, by, tx, apexY, tx, by});
    Canvas right = polygonMask(entry.width, entry.height, {tx, apexY, bx, by, tx, by});
    lighten(pic, left, 0.55f);
    lighten(pic, right, 0.2f);
    lighten(text, lineMask(entry.width, entry.height, ax, by, tx, apexY, 2.0f), 0.9f);
    lighten(text, lineMask(entry.width, entry.height, tx, apexY, bx, by, 2.0f), 0.9f);
    lighten(text, lineMask(entry.width, entry.height, ax, by, bx, by, 2.0f), 0.9f);
    drawText(text, "every horizon is a line we agreed on", TextStyle{Face::Regular, 28.0f, 0.5f}, 320.0f,
             horizon + 72.0f, Align::Centre);
    return finished(entry, pic, text);
}

PngPicture drawCaption06(const AssetEntry& entry)
{
    // A compass construction: three circles through each other's centres, their axis, the
    // perpendiculars where they cross, and a scale.
    Canvas pic = blank(entry);
    const float cy = 160.0f, r = 92.0f;
    const float xs[3] = {228.0f, 320.0f, 412.0f};
    for (float x : xs) {
        lighten(pic, ringMask(entry.width, entry.height, x, cy, r, 1.3f), 0.8f * sideLight(x, 640.0f, 0.45f));
        lighten(pic, discMask(entry.width, entry.height, x, cy, 3.0f), 1.0f);
    }
    lighten(pic, lineMask(entry.width, entry.height, 90.0f, cy, 550.0f, cy, 1.0f), 0.6f);
    for (float bx : {274.0f, 366.0f})
        lighten(pic, lineMask(entry.width, entry.height, bx, 40.0f, bx, 280.0f, 1.0f), 0.45f);
    for (int k = 0; k <= 20; ++k) {
        float x = 110.0f + k * 21.0f;
        float half = k % 5 == 0 ? 7.0f : 4.0f;
        lighten(pic, lineMask(entry.width, entry.height, x, cy - half, x, cy + half, 1.0f), 0.55f);
    }
    Canvas text = blank(entry);
    drawText(text, "nothing here was drawn by hand", TextStyle{Face::Regular, 28.0f, 0.5f}, 320.0f, 330.0f,
             Align::Centre);
    return finished(entry, pic, text);
}

PngPicture drawCaption07(const AssetEntry& entry)
{
    // Black but for a thin bright line along the top two rows, fading out at both ends.
    Canvas c = blank(entry);
    for (int x = 0; x < entry.width; ++x) {
        float t = std::abs(x + 0.5f - entry.width / 2.0f) / (entry.width / 2.0f);
        float v = std::clamp((1.0f - t) / 0.35f, 0.0f, 1.0f);
        v = v * v * (3 - 2 * v);
        c.at(x, 0) = v;
        c.at(x, 1) = v * 0.72f;
    }
    return greyPicture(entry, quantise(c, entry.maxValue));
}

PngPicture drawCaption08(const AssetEntry& entry)
{
    return greyPicture(entry,
                       quantise(largeLettering(entry, {{"QUIET", 250.0f}}, 150.0f, 14.0f, true), entry.maxValue));
}

PngPicture drawCaption09(const AssetEntry& entry)
{
    // three: a row of thin upright bars, dimming and shortening toward the right: light going.
    Canvas pic = blank(entry);
    const int bars = 25;
    const float step = 18.0f, first = 320.0f - step * (bars - 1) / 2.0f;
    for (int k = 0; k < bars; ++k) {
        float x = first + k * step;
        float fade = dpow(0.9f, static_cast<float>(k));
        float top = 100.0f + 70.0f * (1.0f - fade);
        lighten(pic, rectMask(entry.width, entry.height, x - 1.0f, top, x + 2.0f, 250.0f), 0.25f + 0.75f * fade);
    }
    return finished(entry, pic, chapterText(entry, "three", "the colour before dark", 320.0f, 310.0f, Align::Centre));
}

PngPicture drawCaption10(const AssetEntry& entry)
{
    return greyPicture(entry,
                       quantise(largeLettering(entry, {{"OSTRIN", 250.0f}}, 124.0f, 10.0f, true), entry.maxValue));
}

PngPicture drawCaption11(const AssetEntry& entry)
{
    Canvas c = largeLettering(entry, {{"hold", 176.0f}, {"still", 318.0f}}, 104.0f, 2.0f, false);
    lighten(c, rectMask(entry.width, entry.height, 110.0f, 212.0f, 210.0f, 213.0f), 0.35f);
    return greyPicture(entry, quantise(c, entry.maxValue));
}

PngPicture drawCaption12(const AssetEntry& entry)
{
    // A low moon over a line of horizon, its path on the water in short strokes, and the label.
    Canvas pic = blank(entry);
    const float horizon = 128.0f, mx = 160.0f, my = 96.0f, mr = 22.0f;
    // A soft halo, bright enough to fall off over several levels rather than in one ring.
    for (int y = 0; y < entry.height; ++y)
        for (int x = 0; x < entry.width; ++x) {
            float d = std::max(0.0f, dhypot(x + 0.5f - mx, y + 0.5f - my) - mr);
            pic.at(x, y) = std::max(pic.at(x, y), 1.1f * dexp(-d / 9.0f) * (y < horizon ? 1.0f : 0.0f));
        }
    shadeSphere(pic, mx, my, mr, 2.6f);
    lighten(pic, rectMask(entry.width, entry.height, 24.0f, horizon, 296.0f, horizon + 1.0f), 1.5f);
    for (int k = 0; k < 7; ++k) {
        float y = horizon + 5.0f + k * 6.0f;
        float half = mr * (0.95f - 0.1f * k) + 4.0f * hashUnit(static_cast<uint32_t>(k), 12u);
        float shift = 3.0f * (hashUnit(static_cast<uint32_t>(k), 13u) - 0.5f);
        lighten(pic, rectMask(entry.width, entry.height, mx - half + shift, y, mx + half + shift, y + 1.0f),
                1.4f * dexp(-k / 3.0f));
    }
    Canvas text = blank(entry);
    drawText(text, "zarni 2026", TextStyle{Face::Regular, 17.0f, 3.0f}, 160.0f, 184.0f, Align::Centre);
    return finished(entry, pic, text);
}

// ---- Greetings ----

PngPicture drawGreetings(const AssetEntry& entry, bool firstPage)
{
    // A list on the left; on the right a faint ring where the emblem of the scene will hang.
    static const char* const kPageOne[] = {"SDL",    "libopenmpt", "FreeType",   "the DejaVu fonts",
                                           "libpng", "zlib",       "GoogleTest", "Google Benchmark"};
    static const char* const kPageTwo[] = {"CMake",  "GCC",      "binutils", "MinGW-w64",
                                           "Debian", "Valgrind", "Xvfb",     "Openbox"};
    Canvas text = blank(entry);
    Canvas pic = blank(entry);
    const float top = 80.0f, step = 31.0f;
    if (firstPage)
        drawText(text, "greetings to", TextStyle{Face::Bold, 34.0f, 1.0f}, kLeft, top);
    else
        drawText(text, "and to", TextStyle{Face::Bold, 34.0f, 1.0f}, kLeft, top);
    lighten(text, rectMask(entry.width, entry.height, kLeft, top + 16.0f, kLeft + 260.0f, top + 17.0f), 0.45f);
    const auto& names = firstPage ? kPageOne : kPageTwo;
    for (size_t i = 0; i < std::size(kPageOne); ++i) {
        float baseline = top + 58.0f + step * i;
        drawText(text, names[i], TextStyle{Face::Regular, 24.0f, 0.5f}, kLeft + 22.0f, baseline);
        lighten(text, discMask(entry.width, entry.height, kLeft + 4.0f, baseline - 7.0f, 2.5f), 0.6f);
    }
    if (!firstPage)
        drawText(text, "and everyone who shares their work", TextStyle{Face::Regular, 18.0f, 1.0f, true}, kLeft,
                 top + 58.0f + step * (std::size(kPageTwo) - 1) + 36.0f);
    // The sprite of these scenes covers x 400..559, y 119..278; the ring stays clear of it.
    const float cx = 480.0f, cy = 199.0f;
    for (int k = 0; k < 3; ++k) {
        Canvas ring = ringMask(entry.width, entry.height, cx, cy, 122.0f + k * 14.0f, 1.2f);
        for (int y = 0; y < entry.height; ++y)
            for (int x = 0; x < entry.width; ++x)
                ring.at(x, y) *= sideLight(static_cast<float>(x - 340), 280.0f, 0.25f);
        lighten(pic, ring, 0.9f - 0.25f * k);
    }
    return finished(entry, pic, text);
}
