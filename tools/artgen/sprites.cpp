// The colour sprites (a lantern and two emblems) and palShared, the ramps they are shaded in.
//
// Each pixel of a sprite is a material (a ramp of palShared) and a shade along it; edges fade
// toward the black ground, which is the first entry of every ramp, so no colours are mixed.
#include "sprites.h"

#include <algorithm>
#include <cmath>

#include "canvas.h"
#include "detmath.h"

namespace {

struct Key {
    float at;       // position along the ramp, 0..1
    float r, g, b;  // 6-bit colour there
};

// Ramp colours by material, darkest first, as keys to interpolate between.
const Key kSteelKeys[] = {
    {0.0f, 0, 0, 0}, {0.3f, 8, 10, 15}, {0.6f, 22, 27, 34}, {0.85f, 42, 47, 54}, {1.0f, 60, 62, 63}};
const Key kAmberKeys[] = {
    {0.0f, 0, 0, 0}, {0.25f, 17, 7, 1}, {0.55f, 42, 22, 5}, {0.8f, 58, 43, 17}, {1.0f, 63, 60, 46}};
const Key kVioletKeys[] = {
    {0.0f, 0, 0, 0}, {0.3f, 11, 5, 18}, {0.6f, 29, 16, 41}, {0.85f, 47, 37, 58}, {1.0f, 61, 57, 63}};
const Key kTealKeys[] = {
    {0.0f, 0, 0, 0}, {0.3f, 2, 11, 13}, {0.6f, 9, 29, 31}, {0.85f, 28, 49, 49}, {1.0f, 54, 63, 61}};
const Key kEmberKeys[] = {{0.0f, 0, 0, 0}, {0.3f, 16, 3, 1}, {0.6f, 40, 10, 2}, {0.85f, 57, 27, 9}, {1.0f, 63, 50, 30}};

template <size_t N>
void fillRamp(SharedPalette& p, const Ramp& ramp, const Key (&keys)[N])
{
    for (int i = 0; i < ramp.count; ++i) {
        float t = static_cast<float>(i) / (ramp.count - 1);
        size_t k = 1;
        while (k + 1 < N && keys[k].at < t)
            ++k;
        const Key& a = keys[k - 1];
        const Key& b = keys[k];
        float u = (t - a.at) / (b.at - a.at);
        auto mix = [u](float x, float y) { return static_cast<uint8_t>(std::lround(x + (y - x) * u)); };
        p[ramp.first + i] = {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
    }
}

// ---- Painting by material ----

struct SpriteCanvas {
    int width, height;
    std::vector<const Ramp*> ramp;  // material of each pixel; null for the black ground or a fixed colour
    std::vector<float> shade;       // 0..1 along the ramp
    std::vector<int> fixed;         // a fixed palette entry (189..191), or -1
};

SpriteCanvas makeSprite(int w, int h)
{
    size_t n = static_cast<size_t>(w) * h;
    return {w, h, std::vector<const Ramp*>(n, nullptr), std::vector<float>(n, 0.0f), std::vector<int>(n, -1)};
}

// Paints a material through a mask: where it covers at least half, the material; on a soft edge
// over the bare ground, the material darkened by its coverage.
template <typename Shade>
void layer(SpriteCanvas& c, const Canvas& mask, const Ramp& ramp, Shade shade)
{
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            size_t i = static_cast<size_t>(y) * c.width + x;
            float cover = mask.v[i];
            if (cover <= 0.0f)
                continue;
            float s = std::clamp(shade(x + 0.5f, y + 0.5f), 0.0f, 1.0f);
            bool bare = !c.ramp[i] && c.fixed[i] < 0;
            if (cover >= 0.5f) {
                c.ramp[i] = &ramp;
                c.shade[i] = s;
                c.fixed[i] = -1;
            } else if (bare) {
                c.ramp[i] = &ramp;
                c.shade[i] = s * cover * 2.0f;
            }
        }
}

void fixedLayer(SpriteCanvas& c, const Canvas& mask, int entry)
{
    for (size_t i = 0; i < mask.v.size(); ++i)
        if (mask.v[i] >= 0.5f) {
            c.ramp[i] = nullptr;
            c.fixed[i] = entry;
        }
}

PngPicture finish(const AssetEntry& entry, const SpriteCanvas& c, const SharedPalette& shared)
{
    PngPicture p;
    p.width = entry.width;
    p.height = entry.height;
    p.kind = PngKind::Indexed;
    p.pixels.assign(c.ramp.size(), 0);
    for (size_t i = 0; i < c.ramp.size(); ++i) {
        if (c.fixed[i] >= 0)
            p.pixels[i] = static_cast<uint8_t>(c.fixed[i]);
        else if (c.ramp[i])
            p.pixels[i] = static_cast<uint8_t>(c.ramp[i]->first + std::lround(c.shade[i] * (c.ramp[i]->count - 1)));
    }
    for (int i = 0; i < kSpriteColours; ++i)
        p.palette.push_back(
            {spriteComponent(shared[i][0]), spriteComponent(shared[i][1]), spriteComponent(shared[i][2])});
    return p;
}

// Light from the left, a little from above and in front.
constexpr float kLx = -0.62f, kLy = -0.38f, kLz = 0.69f;

// Shade across an upright cylinder, u = 0 at its left edge and 1 at its right.
float cylinder(float u)
{
    float nx = std::clamp(2.0f * u - 1.0f, -1.0f, 1.0f);
    float nz = std::sqrt(1.0f - nx * nx);
    return 0.12f + 0.88f * std::max(0.0f, (nx * kLx + nz * kLz) / std::sqrt(kLx * kLx + kLz * kLz));
}

// Shade on a sphere, with a tight highlight.
float sphere(float x, float y, float cx, float cy, float r)
{
    float dx = (x - cx) / r, dy = (y - cy) / r;
    float rr = dx * dx + dy * dy;
    if (rr >= 1.0f)
        return 0.1f;
    float dz = std::sqrt(1.0f - rr);
    float lambert = std::max(0.0f, dx * kLx + dy * kLy + dz * kLz);
    // Half vector between the light and the viewer for the highlight.
    float hx = kLx, hy = kLy, hz = kLz + 1.0f;
    float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    float highlight = dpow(std::max(0.0f, (dx * hx + dy * hy + dz * hz) / hl), 40.0f);
    return 0.06f + 0.8f * lambert + 0.3f * highlight;
}

// ---- imgSprite1: a lantern ----

PngPicture drawLantern(const AssetEntry& entry, const SharedPalette& shared)
{
    const int w = entry.width, h = entry.height;
    SpriteCanvas c = makeSprite(w, h);
    const float cx = w / 2.0f;
    const float flameX = cx, flameY = 166.0f;
    auto across = [](float x, float x0, float x1) { return (x - x0) / (x1 - x0); };

    // Hanging ring and stem.
    layer(c, ringMask(w, h, cx, 17.0f, 10.0f, 4.0f), kSteel, [&](float x, float y) {
        float nx = (x - cx) / 12.0f, ny = (y - 17.0f) / 12.0f;
        return 0.5f - 0.45f * nx - 0.2f * ny;
    });
    layer(c, rectMask(w, h, cx - 3, 27, cx + 3, 40), kSteel,
          [&](float x, float) { return cylinder(across(x, cx - 3, cx + 3)); });
    // Roof: a trapezoid, brighter toward the light, over a rounded lip.
    layer(c, polygonMask(w, h, {cx - 14, 38, cx + 14, 38, cx + 52, 72, cx - 52, 72}), kSteel,
          [&](float x, float y) { return 0.78f - 0.55f * across(x, cx - 52, cx + 52) + 0.1f * (y - 38) / 34.0f; });
    layer(c, rectMask(w, h, cx - 58, 72, cx + 58, 80), kSteel, [&](float x, float y) {
        return cylinder(across(x, cx - 58, cx + 58)) * (0.75f + 0.25f * dsin(kPi * (y - 72) / 8.0f));
    });
    // Glass panes: amber, lit from the flame, with a cool reflection on the left of each pane.
    auto glass = [&](float x, float y) {
        float d = dhypot(x - flameX, (y - flameY) * 0.8f);
        float glow = 0.22f + 0.78f * dexp(-d / 52.0f);
        float paneU = across(x, cx - 44, cx + 44);
        float streak = (paneU > 0.08f && paneU < 0.13f) ? 0.2f : 0.0f;
        return glow + streak;
    };
    layer(c, rectMask(w, h, cx - 46, 80, cx + 46, 236), kAmber, glass);
    // Candle.
    layer(c, rectMask(w, h, cx - 9, 186, cx + 9, 232), kAmber, [&](float x, float y) {
        return (0.55f + 0.4f * cylinder(across(x, cx - 9, cx + 9))) * (1.0f - 0.35f * (y - 186) / 46.0f);
    });
    // Flame: a teardrop, its heat rising to a white core; the outer heat in the ember ramp.
    Canvas flame = makeCanvas(w, h);
    Canvas core = makeCanvas(w, h);
    Canvas warm = makeCanvas(w, h);
    for (int y = 128; y < 190; ++y)
        for (int x = static_cast<int>(cx) - 16; x < static_cast<int>(cx) + 16; ++x) {
            float t = (y + 0.5f - 130.0f) / 56.0f;  // 0 at the tip, 1 at the base
            float half = 12.0f * dsin(kPi * dpow(std::clamp(t, 0.0f, 1.0f), 0.62f) * 0.92f);
            float d = std::abs(x + 0.5f - flameX) - half;
            flame.at(x, y) = edgeCoverage(d);
            float heat = half > 0 ? 1.0f - std::abs(x + 0.5f - flameX) / half : 0.0f;
            heat *= std::clamp((t - 0.2f) * 2.0f, 0.0f, 1.0f);
            if (heat > 0.55f && t < 0.93f)
                warm.at(x, y) = 1.0f;
            if (heat > 0.75f && t > 0.45f && t < 0.9f)
                core.at(x, y) = 1.0f;
        }
    layer(c, flame, kEmber, [&](float x, float y) {
        float t = (y - 130.0f) / 56.0f;
        return 0.55f + 0.45f * (1.0f - std::abs(x - flameX) / 12.0f) * std::clamp(t * 1.5f, 0.0f, 1.0f);
    });
    fixedLayer(c, warm, kWarm);
    fixedLayer(c, core, kWhite);
    // Posts and rails: the frame, in front of the glass.
    const float posts[2][2] = {{cx - 54, cx - 44}, {cx + 44, cx + 54}};
    for (const auto& p : posts)
        layer(c, rectMask(w, h, p[0], 78, p[1], 240), kSteel,
              [&](float x, float) { return cylinder(across(x, p[0], p[1])); });
    layer(c, rectMask(w, h, cx - 54, 80, cx + 54, 86), kSteel,
          [&](float x, float) { return 0.25f + 0.55f * cylinder(across(x, cx - 54, cx + 54)); });
    layer(c, rectMask(w, h, cx - 54, 230, cx + 54, 238), kSteel,
          [&](float x, float) { return 0.3f + 0.6f * cylinder(across(x, cx - 54, cx + 54)); });
    // Base: a tapering foot.
    layer(c, polygonMask(w, h, {cx - 60, 238, cx + 60, 238, cx + 40, 262, cx - 40, 262}), kSteel,
          [&](float x, float y) {
              return (0.8f - 0.6f * across(x, cx - 60, cx + 60)) * (1.0f - 0.4f * (y - 238) / 24.0f);
          });
    layer(c, rectMask(w, h, cx - 26, 262, cx + 26, 270), kSteel,
          [&](float x, float) { return cylinder(across(x, cx - 26, cx + 26)) * 0.8f; });
    // A red bead on a short cord below, and a copper tassel.
    layer(c, rectMask(w, h, cx - 1, 270, cx + 1, 278), kEmber, [](float, float) { return 0.5f; });
    Canvas bead = discMask(w, h, cx, 286.0f, 8.0f);
    fixedLayer(c, bead, kRed);
    Canvas glint = discMask(w, h, cx - 3.0f, 283.0f, 2.2f);
    fixedLayer(c, glint, kWarm);
    for (int k = -3; k <= 3; ++k) {
        float x0 = cx + k * 1.6f, x1 = cx + k * 3.2f;
        layer(c, lineMask(w, h, x0, 294.0f, x1, 306.0f, 1.4f), kEmber,
              [&](float, float y) { return 0.8f - 0.5f * (y - 294.0f) / 12.0f - 0.05f * k; });
    }
    return finish(entry, c, shared);
}

// ---- imgSprite2: a sphere with an orbit and a small moon ----

PngPicture drawOrbitEmblem(const AssetEntry& entry, const SharedPalette& shared)
{
    const int w = entry.width, h = entry.height;
    SpriteCanvas c = makeSprite(w, h);
    const float cx = 80.0f, cy = 80.0f, r = 44.0f;
    const float tilt = -0.34f, rx = 70.0f, ry = 17.0f, band = 3.2f;
    const float ct = dcos(tilt), st = dsin(tilt);
    // The orbit as a thin ellipse; `front` says whether a point of it passes before the sphere.
    Canvas orbitBack = makeCanvas(w, h), orbitFront = makeCanvas(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float px = x + 0.5f - cx, py = y + 0.5f - cy;
            float u = px * ct + py * st, v = -px * st + py * ct;
            float e = dhypot(u / rx, v / ry);
            float grad = dhypot(u / (rx * rx), v / (ry * ry)) / std::max(e, 1e-4f);
            float d = std::abs(e - 1.0f) / std::max(grad, 1e-4f) - band / 2;
            float cover = edgeCoverage(d);
            (v > 0 ? orbitFront : orbitBack).at(x, y) = cover;
        }
    auto orbitShade = [&](float x, float y) {
        float px = x - cx, py = y - cy;
        float u = px * ct + py * st;
        return 0.35f + 0.6f * (0.5f - 0.5f * u / rx);
    };
    layer(c, orbitBack, kTeal, [&](float x, float y) { return orbitShade(x, y) * 0.6f; });
    layer(c, discMask(w, h, cx, cy, r), kViolet, [&](float x, float y) { return sphere(x, y, cx, cy, r); });
    layer(c, orbitFront, kTeal, orbitShade);
    // The moon on the near side of the orbit, left of centre.
    float angle = 2.35f;
    float mu = rx * dcos(angle), mv = ry * dsin(angle);
    float mx = cx + mu * ct - mv * st, my = cy + mu * st + mv * ct;
    layer(c, discMask(w, h, mx, my, 8.5f), kTeal, [&](float x, float y) { return sphere(x, y, mx, my, 8.5f) * 1.1f; });
    // One white glint where the light meets the sphere.
    Canvas glint = discMask(w, h, cx - 18.0f, cy - 15.0f, 2.0f);
    fixedLayer(c, glint, kWhite);
    return finish(entry, c, shared);
}

// ---- imgSprite3: a prism in a copper ring ----

PngPicture drawPrismEmblem(const AssetEntry& entry, const SharedPalette& shared)
{
    const int w = entry.width, h = entry.height;
    SpriteCanvas c = makeSprite(w, h);
    const float cx = 80.0f, cy = 80.0f, ringRadius = 62.0f, tubeWidth = 11.0f;
    // The ring as a torus seen face-on: its cross-section shaded from the left.
    layer(c, ringMask(w, h, cx, cy, ringRadius, tubeWidth), kEmber, [&](float x, float y) {
        float dx = x - cx, dy = y - cy;
        float len = std::max(1e-3f, dhypot(dx, dy));
        // Across the tube: -1 on its inner edge, 1 on its outer edge.
        float s = std::clamp((len - ringRadius) / (tubeWidth / 2), -1.0f, 1.0f);
        float nz = std::sqrt(1.0f - s * s);
        float nx = dx / len * s, ny = dy / len * s;
        float hx = kLx, hy = kLy, hz = kLz + 1.0f;
        float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
        float shine = dpow(std::max(0.0f, (nx * hx + ny * hy + nz * hz) / hl), 24.0f);
        return 0.1f + 0.75f * std::max(0.0f, nx * kLx + ny * kLy + nz * kLz) + 0.35f * shine;
    });
    // A triangular prism seen end-on: three facets around the centre, each lit by its direction.
    const float tr = 44.0f;
    float vx[3], vy[3];
    for (int k = 0; k < 3; ++k) {
        float a = -kPi / 2 + k * 2 * kPi / 3;
        vx[k] = cx + tr * dcos(a);
        vy[k] = cy + 6.0f + tr * dsin(a);
    }
    float mx = cx - 4.0f, my = cy + 10.0f;  // the ridge where the facets meet, toward the light
    for (int k = 0; k < 3; ++k) {
        int n = (k + 1) % 3;
        float ex = (vx[k] + vx[n]) / 2 - mx, ey = (vy[k] + vy[n]) / 2 - my;
        float el = dhypot(ex, ey);
        float facing = std::max(0.0f, (ex * kLx + ey * kLy) / el);
        float base = 0.2f + 0.75f * facing;
        layer(c, polygonMask(w, h, {mx, my, vx[k], vy[k], vx[n], vy[n]}), kSteel, [&](float x, float y) {
            float t = dhypot(x - mx, y - my) / tr;
            return base * (1.0f - 0.25f * t) + 0.08f;
        });
    }
    for (int k = 0; k < 3; ++k)
        layer(c, lineMask(w, h, mx, my, vx[k], vy[k], 1.0f), kSteel, [](float, float) { return 0.95f; });
    return finish(entry, c, shared);
}

}  // namespace

SharedPalette makeSharedPalette()
{
    SharedPalette p{};
    fillRamp(p, kSteel, kSteelKeys);
    fillRamp(p, kAmber, kAmberKeys);
    fillRamp(p, kViolet, kVioletKeys);
    fillRamp(p, kTeal, kTealKeys);
    fillRamp(p, kEmber, kEmberKeys);
    for (int k = 0; k < 3; ++k)
        p[kSharedFixedFirst + k] = {kSharedFixed[k][0], kSharedFixed[k][1], kSharedFixed[k][2]};
    return p;
}

PngPicture drawSprite(const AssetEntry& entry, const SharedPalette& shared)
{
    std::string name = entry.name;
    if (name == "imgSprite1")
        return drawLantern(entry, shared);
    if (name == "imgSprite2")
        return drawOrbitEmblem(entry, shared);
    return drawPrismEmblem(entry, shared);
}
