// quell-gallery: one RGB picture of every embedded asset, read from the program's own data.
//
//   quell-gallery OUT.png
//
// Intensities are shown through palette B, raised by the largest left shift that keeps their
// top value within 0..63 (as the show's blits raise most of them); text images are drawn over a
// mid-grey field the way addTextImage draws them; sprites through palShared. The backdrops, which
// the show draws on every other row, are shown with each row twice.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "convert.h"

namespace {

struct Embedded {
    const char* name;     // catalogue name
    const uint8_t* data;  // the asset as the program reaches it
};

const Embedded kEmbedded[] = {
    {"texBlocks", texBlocks},         {"texMottled", texMottled},       {"imgLogo", imgLogo},
    {"imgTextStrip1", imgTextStrip1}, {"imgTextStrip2", imgTextStrip2}, {"imgBackdropA", imgBackdropA},
    {"imgBackdropB", imgBackdropB},   {"imgBackdropC", imgBackdropC},   {"imgBackdropD", imgBackdropD},
    {"imgCaption01", imgCaption01},   {"imgCaption02", imgCaption02},   {"imgCaption03", imgCaption03},
    {"imgCaption04", imgCaption04},   {"imgCaption05", imgCaption05},   {"imgCaption06", imgCaption06},
    {"imgCaption07", imgCaption07},   {"imgCaption08", imgCaption08},   {"imgCaption09", imgCaption09},
    {"imgGreetings1", imgGreetings1}, {"imgGreetings2", imgGreetings2}, {"imgCaption10", imgCaption10},
    {"imgCaption11", imgCaption11},   {"imgCaption12", imgCaption12},   {"imgTextPanel1", imgTextPanel1},
    {"imgTextPanel2", imgTextPanel2}, {"imgTextPanel3", imgTextPanel3}, {"imgSprite1", imgSprite1},
    {"imgSprite2", imgSprite2},       {"imgSprite3", imgSprite3},       {"rawCornerLabel", rawCornerLabel},
    {"rawCornerLogo", rawCornerLogo},
};

constexpr int kGalleryWidth = 1304;  // two 640-wide pictures with margins
constexpr int kMargin = 8;           // pixels around and between pictures
constexpr int kTextField = 20;       // WorkBuffer intensity under the text images

struct Canvas {
    int width;
    int height;
    std::vector<uint8_t> rgb;  // 3 bytes per pixel
    void put(int x, int y, const PaletteEntry& e)
    {
        uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        p[0] = static_cast<uint8_t>(e.red << 2);
        p[1] = static_cast<uint8_t>(e.green << 2);
        p[2] = static_cast<uint8_t>(e.blue << 2);
    }
};

// Shown rows per stored row.
int rowRepeat(const AssetEntry& entry) { return std::string(entry.name).rfind("imgBackdrop", 0) == 0 ? 2 : 1; }

int displayShift(int maxValue)
{
    int shift = 0;
    while ((maxValue << (shift + 1)) <= 63)
        ++shift;
    return shift;
}

// The shown colour of stored value v of an asset.
PaletteEntry shownColour(const AssetEntry& entry, int v)
{
    switch (entry.rule) {
    case ValueRule::Sprite:
        return palShared.entries[v];
    case ValueRule::Text: {
        int d = v == 32 ? kTextField : v == 0 ? std::max(0, kTextField - 15) : std::min(63, kTextField + v);
        return palRampB.entries[d];
    }
    default:
        return palRampB.entries[std::min(63, v << displayShift(entry.maxValue))];
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quell-gallery OUT.png\n");
        return 2;
    }
    // Shelf layout: pictures left to right in catalogue order, a new shelf when the row is full.
    struct Place {
        const Embedded* asset;    // what is shown
        const AssetEntry* entry;  // its catalogue entry
        int x, y;                 // top-left pixel in the gallery
    };
    std::vector<Place> places;
    int x = kMargin, y = kMargin, shelf = 0;
    for (const Embedded& asset : kEmbedded) {
        const AssetEntry* entry = findAsset(asset.name);
        if (!entry) {
            std::fprintf(stderr, "gallery: %s is not in the catalogue\n", asset.name);
            return 1;
        }
        if (x + entry->width + kMargin > kGalleryWidth) {
            x = kMargin;
            y += shelf + kMargin;
            shelf = 0;
        }
        places.push_back({&asset, entry, x, y});
        x += entry->width + kMargin;
        shelf = std::max(shelf, entry->height * rowRepeat(*entry));
    }
    Canvas canvas{kGalleryWidth, y + shelf + kMargin, {}};
    canvas.rgb.assign(static_cast<size_t>(canvas.width) * canvas.height * 3, 48);
    for (const Place& place : places) {
        const AssetEntry& entry = *place.entry;
        const uint8_t* pixels = entry.form == AssetForm::Image ? imagePixels(place.asset->data) : place.asset->data;
        int repeat = rowRepeat(entry);
        for (int r = 0; r < entry.height * repeat; ++r)
            for (int c = 0; c < entry.width; ++c)
                canvas.put(place.x + c, place.y + r, shownColour(entry, pixels[r / repeat * entry.width + c]));
    }
    PngPicture picture;
    picture.width = canvas.width;
    picture.height = canvas.height;
    picture.kind = PngKind::Rgb;
    picture.pixels = std::move(canvas.rgb);
    std::string error;
    if (!writePng(argv[1], picture, error)) {
        std::fprintf(stderr, "gallery: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
