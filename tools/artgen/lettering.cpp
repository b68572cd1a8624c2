// Text images (strips and panels: 0 shadow, 32 transparent, 63 ink) and the two corner marks.
#include "pictures.h"

namespace {

constexpr uint8_t kShadow = 0;  // darkens the picture under it by 15
constexpr uint8_t kClear = 32;  // leaves the picture alone
constexpr uint8_t kInk = 63;    // added, after the blit's right shift

// Ink where the hard mask is set; a shadow one pixel around it and two down and to the right;
// shadow too wherever `band` covers.
std::vector<uint8_t> textImage(const Canvas& ink, const Canvas* band)
{
    Canvas around = dilated(ink, 1);
    Canvas drop = shifted(ink, 2, 2);
    std::vector<uint8_t> out(ink.v.size(), kClear);
    for (size_t i = 0; i < out.size(); ++i) {
        if ((band && band->v[i] >= 0.5f) || around.v[i] >= 0.5f || drop.v[i] >= 0.5f)
            out[i] = kShadow;
        if (ink.v[i] >= 0.5f)
            out[i] = kInk;
    }
    return out;
}

}  // namespace

PngPicture drawTextStrip(const AssetEntry& entry, const char* line, float centre)
{
    // One tracked line of capitals on a dark band, between two hairlines.
    const float w = static_cast<float>(entry.width);
    Canvas ink = makeCanvas(entry.width, entry.height);
    drawText(ink, line, TextStyle{Face::Bold, 18.0f, 5.0f, false, true}, centre, 34.0f, Align::Centre);
    Canvas band = rectMask(entry.width, entry.height, 0.0f, 11.0f, w, 45.0f);
    lighten(ink, rectMask(entry.width, entry.height, 24.0f, 14.0f, w - 24.0f, 15.0f), 1.0f);
    lighten(ink, rectMask(entry.width, entry.height, 24.0f, 41.0f, w - 24.0f, 42.0f), 1.0f);
    return greyPicture(entry, textImage(ink, &band));
}

PngPicture drawTextPanel(const AssetEntry& entry, const char* heading, const char* first, const char* second)
{
    // A credit: a bar on the left, the heading in tracked bold capitals, two lines below.
    Canvas ink = makeCanvas(entry.width, entry.height);
    drawText(ink, heading, TextStyle{Face::Bold, 24.0f, 4.0f, false, true}, 20.0f, 32.0f);
    lighten(ink, rectMask(entry.width, entry.height, 4.0f, 10.0f, 7.0f, entry.height - 10.0f), 1.0f);
    TextStyle body{Face::Regular, 20.0f, 0.0f, false, true};
    drawText(ink, first, body, 20.0f, 72.0f);
    drawText(ink, second, body, 20.0f, 100.0f);
    return greyPicture(entry, textImage(ink, nullptr));
}

PngPicture drawCornerLabel(const AssetEntry& entry)
{
    Canvas c = makeCanvas(entry.width, entry.height);
    // Centred on the letters, not on the tracking after the last one.
    drawText(c, "ZARNI", TextStyle{Face::Bold, 15.0f, 7.0f}, entry.width / 2.0f, 19.0f, Align::Centre);
    lighten(c, rectMask(entry.width, entry.height, 36.0f, 24.0f, 84.0f, 25.0f), 0.5f);
    return greyPicture(entry, quantise(c, entry.maxValue));
}

PngPicture drawCornerLogo(const AssetEntry& entry)
{
    // The production's mark: a moon low over a horizon, inside a ring.
    Canvas c = makeCanvas(entry.width, entry.height);
    const float cx = 60.0f, cy = 26.0f, r = 21.0f;
    lighten(c, ringMask(entry.width, entry.height, cx, cy, r, 1.5f), 0.7f);
    lighten(c, rectMask(entry.width, entry.height, cx - 38.0f, cy + 6.0f, cx + 38.0f, cy + 7.5f), 0.85f);
    Canvas moon = makeCanvas(entry.width, entry.height);
    shadeSphere(moon, cx - 2.0f, cy - 4.0f, 7.5f, 1.0f);
    lighten(c, moon, 1.0f);
    return greyPicture(entry, quantise(c, entry.maxValue));
}
