// The generator's entry points and the helpers that give every grey picture the same look.
//
// One look throughout: quiet geometric shapes in the low levels, lit from the left, on black;
// lettering in the DejaVu Sans family, bright. Every random choice comes from hashInts and
// every curve from detmath, so the same program draws the same bytes on any machine.
#include "art.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "detmath.h"
#include "pictures.h"

// Turns a catalogue entry into its source picture and supplies the lighting and caption helpers
// that drawers can share. drawAsset sends sprites to drawSprite and looks up other entries by
// name; a grey drawer typically fills a float canvas, quantises it to bytes and hands these to
// greyPicture, which adds the entry's size. initArt has to succeed before lettering is drawn,
// since it loads the typeface.
PngPicture greyPicture(const AssetEntry& entry, std::vector<uint8_t> values)
{
    PngPicture p;
    p.width = entry.width;
    p.height = entry.height;
    p.kind = PngKind::Grey;
    p.pixels = std::move(values);
    return p;
}

// Falls in a straight line from 1 at x = 0 to far at x = width and is flat beyond: x = 160, width
// = 640, far = 0.2 gives 1 - 0.8 * 0.25 = 0.8.
float sideLight(float x, float width, float far) { return 1.0f - (1.0f - far) * std::clamp(x / width, 0.0f, 1.0f); }

Canvas captionOf(const Canvas& picture, const Canvas& text)
{
    Canvas out = picture;
    for (float& v : out.v)
        v *= kDim;
    Canvas halo = dilated(text, 2);
    blur(halo, 2);
    // The halo goes down before the text; the other way round it would darken the letters as well.
    darken(out, halo, 0.9f);
    paint(out, text, 1.0f);
    return out;
}

void shadeSphere(Canvas& c, float cx, float cy, float r, float top)
{
    // Points left, up and toward the viewer. Its length is about 1, so the dot product below needs
    // no scaling.
    const float lx = -0.62f, ly = -0.38f, lz = 0.69f;
    // The box reaches past the radius to take in the soft edge, and is clipped so that a sphere
    // partly off the canvas stays in bounds.
    int x0 = std::max(0, static_cast<int>(cx - r) - 2), x1 = std::min(c.width, static_cast<int>(cx + r) + 2);
    int y0 = std::max(0, static_cast<int>(cy - r) - 2), y1 = std::min(c.height, static_cast<int>(cy + r) + 2);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            float dx = (x + 0.5f - cx) / r, dy = (y + 0.5f - cy) / r;
            float rr = dx * dx + dy * dy;
            // Back from radii to pixels, negative inside: with r = 10, a pixel 12 from the centre
            // gives (1.2 - 1) * 10 = 2.
            float cover = edgeCoverage((std::sqrt(rr) - 1.0f) * r);
            if (cover <= 0.0f)
                continue;
            // Soft edge pixels can lie just outside the sphere, where 1 - rr is negative and the
            // root would be NaN.
            float dz = std::sqrt(std::max(0.0f, 1.0f - rr));
            float lambert = std::max(0.0f, dx * lx + dy * ly + dz * lz);
            float shade = 0.1f + 0.9f * lambert;
            // Blends over what is there: 0.2 under a shade of 0.08 at cover 0.5 becomes 0.14.
            c.at(x, y) += (top * shade - c.at(x, y)) * cover;
        }
}

bool initArt(std::string& error) { return loadFonts(error); }

PngPicture drawAsset(const AssetEntry& entry, const SharedPalette& shared)
{
    using Drawer = std::function<PngPicture(const AssetEntry&)>;
    static const std::map<std::string, Drawer> kDrawers = {
        {"texBlocks", drawBlocks},
        {"texMottled", drawMottled},
        {"imgLogo", drawLogo},
        {"imgTextStrip1",
         [](const AssetEntry& s) { return drawTextStrip(s, "ZARNI PRESENTS A REAL-TIME PIECE", 320.0f); }},
        // Drawn at x = 5: centred on the screen, not on the picture.
        {"imgTextStrip2",
         [](const AssetEntry& s) { return drawTextStrip(s, "SIXTY-FOUR SHADES AND ONE SONG", 315.0f); }},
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
        {"imgGreetings1", [](const AssetEntry& s) { return drawGreetings(s, true); }},
        {"imgGreetings2", [](const AssetEntry& s) { return drawGreetings(s, false); }},
        {"imgTextPanel1",
         [](const AssetEntry& s) { return drawTextPanel(s, "CODE", "written in C++", "no shaders were harmed"); }},
        {"imgTextPanel2",
         [](const AssetEntry& s) {
             return drawTextPanel(s, "MUSIC", "composed by a program", "played by libopenmpt");
         }},
        {"imgTextPanel3",
         [](const AssetEntry& s) { return drawTextPanel(s, "PICTURES", "drawn by numbers", "sixty-four at a time"); }},
        {"rawCornerLabel", drawCornerLabel},
        {"rawCornerLogo", drawCornerLogo},
    };
    // Sprites branch off before the table because they need the shared palette, which the Drawer
    // signature does not carry.
    if (entry.rule == ValueRule::Sprite)
        return drawSprite(entry, shared);
    // at() throws std::out_of_range for a name without a row, so a new grey entry needs one in
    // kDrawers.
    return kDrawers.at(entry.name)(entry);
}
