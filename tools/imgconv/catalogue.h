// The catalogue of compiled-in pictures as the art tools see it: name, stored form, size, value rule.
#pragma once

// ---- Stored forms and value rules ----
enum class AssetForm {
    Image,    // ImageRecord: width, height, 1024-byte palette, unpadded rows
    Texture,  // RawTexture: 256 x 256 texels, no header
    Mark,     // RawMark: 120-wide rows, no header
};

enum class ValueRule {
    Intensity,  // grey values 0..maxValue
    Text,       // only 0 (shadow), 32 (transparent) and 63 (ink)
    TwoLevel,   // only 0 and maxValue
    Sprite,     // colours 0..191 of palShared; 255 (the blit's key) never appears
};

struct AssetEntry {
    const char* name;  // catalogue name, also the name of the source picture <name>.png
    AssetForm form;    // how the data is stored
    int width;         // pixels
    int height;        // pixels
    ValueRule rule;    // which pixel values are allowed
    int maxValue;      // top of the range for Intensity and TwoLevel; 191 for sprites, 63 for text
    int blackFromRow;  // rows from here down must be 0 (imgCaption07); height when unused
};

// ---- Catalogue ----
constexpr int kSpriteColours = 192;  // palShared entries 0..191 are sprite colours
constexpr AssetEntry kCatalogue[] = {
    {"texBlocks", AssetForm::Texture, 256, 256, ValueRule::TwoLevel, 15,
     256},  // deformation texture, two-level rectangles
    {"texMottled", AssetForm::Texture, 256, 256, ValueRule::Intensity, 15, 256},   // deformation texture, soft cloud
    {"imgLogo", AssetForm::Image, 320, 142, ValueRule::Intensity, 31, 142},        // "QUELL OSTRIN", carved
    {"imgTextStrip1", AssetForm::Image, 640, 55, ValueRule::Text, 63, 55},         // first line of text on a band
    {"imgTextStrip2", AssetForm::Image, 640, 55, ValueRule::Text, 63, 55},         // second line of text on a band
    {"imgBackdropA", AssetForm::Image, 640, 200, ValueRule::Intensity, 15, 200},   // mountains under a pale sky
    {"imgBackdropB", AssetForm::Image, 640, 200, ValueRule::Intensity, 15, 200},   // stars and a nebula
    {"imgBackdropC", AssetForm::Image, 640, 200, ValueRule::Intensity, 15, 200},   // rings like ripples
    {"imgBackdropD", AssetForm::Image, 640, 200, ValueRule::Intensity, 14, 200},   // a city line at night
    {"imgCaption01", AssetForm::Image, 640, 400, ValueRule::Intensity, 15, 400},   // quell (v.)
    {"imgCaption02", AssetForm::Image, 640, 400, ValueRule::Intensity, 15, 400},   // ostrin (n.)
    {"imgCaption03", AssetForm::Image, 640, 400, ValueRule::Intensity, 15, 400},   // one: the long way in
    {"imgCaption04", AssetForm::Image, 640, 400, ValueRule::Intensity, 15, 400},   // two: between two planes
    {"imgCaption05", AssetForm::Image, 640, 400, ValueRule::Intensity, 15, 400},   // a circle, a triangle, the horizon
    {"imgCaption06", AssetForm::Image, 640, 400, ValueRule::Intensity, 15, 400},   // nothing here was drawn by hand
    {"imgCaption07", AssetForm::Image, 640, 400, ValueRule::Intensity, 7, 2},      // a thin bright line on rows 0 and 1
    {"imgCaption08", AssetForm::Image, 640, 400, ValueRule::Intensity, 15, 400},   // QUIET
    {"imgCaption09", AssetForm::Image, 640, 400, ValueRule::Intensity, 15, 400},   // three: the colour before dark
    {"imgGreetings1", AssetForm::Image, 640, 400, ValueRule::Intensity, 15, 400},  // greetings, first page
    {"imgGreetings2", AssetForm::Image, 640, 400, ValueRule::Intensity, 15, 400},  // greetings, second page
    {"imgCaption10", AssetForm::Image, 640, 400, ValueRule::Intensity, 15, 400},   // OSTRIN
    {"imgCaption11", AssetForm::Image, 320, 400, ValueRule::Intensity, 15, 400},   // hold / still
    {"imgCaption12", AssetForm::Image, 320, 200, ValueRule::Intensity, 15, 200},   // a low moon, "zarni 2026"
    {"imgTextPanel1", AssetForm::Image, 378, 117, ValueRule::Text, 63, 117},       // credits: CODE
    {"imgTextPanel2", AssetForm::Image, 283, 118, ValueRule::Text, 63, 118},       // credits: MUSIC
    {"imgTextPanel3", AssetForm::Image, 322, 117, ValueRule::Text, 63, 117},       // credits: PICTURES
    {"imgSprite1", AssetForm::Image, 200, 312, ValueRule::Sprite, 191, 312},       // a lantern
    {"imgSprite2", AssetForm::Image, 160, 160, ValueRule::Sprite, 191, 160},       // a sphere with an orbit
    {"imgSprite3", AssetForm::Image, 160, 160, ValueRule::Sprite, 191, 160},       // a prism in a ring
    {"rawCornerLabel", AssetForm::Mark, 120, 28, ValueRule::Intensity, 11, 28},    // "ZARNI", top right of every frame
    {"rawCornerLogo", AssetForm::Mark, 120, 53, ValueRule::Intensity, 11, 53},  // the production's mark, bottom right
};
constexpr int kCatalogueSize = sizeof(kCatalogue) / sizeof(kCatalogue[0]);  // 31 blocks

// palShared: the sprite colours, from the text file palShared.txt (256 lines "red green blue", 6-bit).
constexpr const char* kSharedPaletteName = "palShared";
