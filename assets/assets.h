// Embedded assets: the stored forms, the catalogue of pictures and textures, the palette files.
#pragma once
#include <cstdint>

// ---- Stored forms ----
// ImageRecord: width u16 LE, height u16 LE, 1024-byte palette (blue, green, red, 0), then
// width x height pixel bytes, row-major, rows unpadded. Handed around as the address of its first byte.
constexpr int kImagePaletteOffset = 4;   // bytes before the palette block
constexpr int kImagePixelOffset = 1028;  // bytes before the first pixel
constexpr int kRawTextureBytes = 65536;  // RawTexture: 256 rows of 256 texels, texel (u, v) at v * 256 + u
constexpr int kRawMarkWidth = 120;       // RawMark: headerless rows of 120 intensities 0..11

inline uint16_t imageWidth(const uint8_t* image) { return static_cast<uint16_t>(image[0] | image[1] << 8); }
inline uint16_t imageHeight(const uint8_t* image) { return static_cast<uint16_t>(image[2] | image[3] << 8); }
inline const uint8_t* imagePixels(const uint8_t* image) { return image + kImagePixelOffset; }

// One palette file entry: 6-bit components 0..63.
struct PaletteEntry {
    uint8_t red, green, blue;
};
// PaletteFile: 768 bytes, 256 entries in red, green, blue order.
struct PaletteFile {
    PaletteEntry entries[256];
};

// ---- Palette files ----
extern const PaletteFile palRampA;   // intensity ramp A: black through green-grey to white (entries 0..63)
extern const PaletteFile palRampB;   // intensity ramp B: black through blue-grey to white; shown first
extern const PaletteFile palRampC;   // intensity ramp C: black through violet and warm brown to white
extern const PaletteFile palShared;  // the 192 sprite colours (entries 0..191), 0 from 192 on

// ---- Catalogue ----
// Pictures are ImageRecords, tex* RawTextures, raw* RawMarks.
extern const uint8_t imgLogo[];         // 320 x 142, 0..31: the production's logo
extern const uint8_t imgTextStrip1[];   // 640 x 55, text 0/32/63
extern const uint8_t imgTextStrip2[];   // 640 x 55, text 0/32/63
extern const uint8_t imgBackdropA[];    // 640 x 200, 0..15, drawn on every other row
extern const uint8_t imgBackdropB[];    // 640 x 200, 0..15
extern const uint8_t imgBackdropC[];    // 640 x 200, 0..15
extern const uint8_t imgBackdropD[];    // 640 x 200, 0..14
extern const uint8_t imgCaption01[];    // 640 x 400, 0..15
extern const uint8_t imgCaption02[];    // 640 x 400, 0..15
extern const uint8_t imgCaption03[];    // 640 x 400, 0..15
extern const uint8_t imgCaption04[];    // 640 x 400, 0..15
extern const uint8_t imgCaption05[];    // 640 x 400, 0..15
extern const uint8_t imgCaption06[];    // 640 x 400, 0..15
extern const uint8_t imgCaption07[];    // 640 x 400, 0..7: black but rows 0 and 1
extern const uint8_t imgCaption08[];    // 640 x 400, 0..15
extern const uint8_t imgCaption09[];    // 640 x 400, 0..15
extern const uint8_t imgCaption10[];    // 640 x 400, 0..15
extern const uint8_t imgCaption11[];    // 320 x 400, 0..15
extern const uint8_t imgCaption12[];    // 320 x 200, 0..15
extern const uint8_t imgGreetings1[];   // 640 x 400, 0..15
extern const uint8_t imgGreetings2[];   // 640 x 400, 0..15
extern const uint8_t imgTextPanel1[];   // 378 x 117, text 0/32/63
extern const uint8_t imgTextPanel2[];   // 283 x 118, text 0/32/63
extern const uint8_t imgTextPanel3[];   // 322 x 117, text 0/32/63
extern const uint8_t imgSprite1[];      // 200 x 312, sprite colours 0..191
extern const uint8_t imgSprite2[];      // 160 x 160, sprite colours 0..191
extern const uint8_t imgSprite3[];      // 160 x 160, sprite colours 0..191
extern const uint8_t texBlocks[];       // RawTexture, 0 and 15 only
extern const uint8_t texMottled[];      // RawTexture, 0..15
extern const uint8_t rawCornerLabel[];  // RawMark 120 x 28, 0..11
extern const uint8_t rawCornerLogo[];   // RawMark 120 x 53, 0..11
