// The assets as the program embeds them: blob layout, record fields, value classes, palettes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "png_io.h"

namespace {

// Compares the embedded assets in memory with a table of expected sizes and values and with the
// PNG pictures they come from. Most tests walk kExpected and let a row's kind decide what applies:
// an image record has 1028 bytes ahead of its pixels, a texture or mark is pixels alone, and a
// palette has no pixels to test. The small helpers turn a row into bytes, pixels or little-endian
// numbers. Further tests pin palette colours, the textures' wrap and one caption's black area. The
// tests only read constant data, so they can run in any order, but the gap test relies on the
// order of the table's rows.
enum class Kind { Image, Texture, Mark, Palette };
// Selects the pixel test in EveryPixelIsInItsValueClass. None belongs to the palettes, which that
// test skips; without the skip they would fall into its last branch, the sprite limit of 191.
enum class Values { Upto, Text, ZeroOrFifteen, Sprite, None };

// For an image, bytes covers the record's 1028-byte front part as well: imgLogo is 1028 + 320 *
// 142 = 46468. For a texture or mark it is width * height alone, so rawCornerLabel is 120 * 28 =
// 3360.
struct Expected {
    const char* name;
    const void* data;
    Kind kind;
    int width, height;
    uint32_t bytes;  // the byte count of the catalogue table
    Values values;
    // Read for Upto rows only. The 63 and 191 in the Text and Sprite rows decide nothing, since
    // the pixel test writes those limits out itself.
    int top;  // highest value for Upto
};

// The catalogue of the 31 blocks and the four palette files, with the byte counts it gives.
const Expected kExpected[] = {
    {"texBlocks", texBlocks, Kind::Texture, 256, 256, 65536, Values::ZeroOrFifteen, 15},
    {"texMottled", texMottled, Kind::Texture, 256, 256, 65536, Values::Upto, 15},
    {"imgLogo", imgLogo, Kind::Image, 320, 142, 46468, Values::Upto, 31},
    {"imgTextStrip1", imgTextStrip1, Kind::Image, 640, 55, 36228, Values::Text, 63},
    {"imgTextStrip2", imgTextStrip2, Kind::Image, 640, 55, 36228, Values::Text, 63},
    {"imgBackdropA", imgBackdropA, Kind::Image, 640, 200, 129028, Values::Upto, 15},
    {"imgBackdropB", imgBackdropB, Kind::Image, 640, 200, 129028, Values::Upto, 15},
    {"imgBackdropC", imgBackdropC, Kind::Image, 640, 200, 129028, Values::Upto, 15},
    {"imgBackdropD", imgBackdropD, Kind::Image, 640, 200, 129028, Values::Upto, 14},
    {"imgCaption01", imgCaption01, Kind::Image, 640, 400, 257028, Values::Upto, 15},
    {"imgCaption02", imgCaption02, Kind::Image, 640, 400, 257028, Values::Upto, 15},
    {"imgCaption03", imgCaption03, Kind::Image, 640, 400, 257028, Values::Upto, 15},
    {"imgCaption04", imgCaption04, Kind::Image, 640, 400, 257028, Values::Upto, 15},
    {"imgCaption05", imgCaption05, Kind::Image, 640, 400, 257028, Values::Upto, 15},
    {"imgCaption06", imgCaption06, Kind::Image, 640, 400, 257028, Values::Upto, 15},
    {"imgCaption07", imgCaption07, Kind::Image, 640, 400, 257028, Values::Upto, 7},
    {"imgCaption08", imgCaption08, Kind::Image, 640, 400, 257028, Values::Upto, 15},
    {"imgCaption09", imgCaption09, Kind::Image, 640, 400, 257028, Values::Upto, 15},
    {"imgGreetings1", imgGreetings1, Kind::Image, 640, 400, 257028, Values::Upto, 15},
    {"imgGreetings2", imgGreetings2, Kind::Image, 640, 400, 257028, Values::Upto, 15},
    {"imgCaption10", imgCaption10, Kind::Image, 640, 400, 257028, Values::Upto, 15},
    {"imgCaption11", imgCaption11, Kind::Image, 320, 400, 129028, Values::Upto, 15},
    {"imgCaption12", imgCaption12, Kind::Image, 320, 200, 65028, Values::Upto, 15},
    {"imgTextPanel1", imgTextPanel1, Kind::Image, 378, 117, 45254, Values::Text, 63},
    {"imgTextPanel2", imgTextPanel2, Kind::Image, 283, 118, 34422, Values::Text, 63},
    {"imgTextPanel3", imgTextPanel3, Kind::Image, 322, 117, 38702, Values::Text, 63},
    {"imgSprite1", imgSprite1, Kind::Image, 200, 312, 63428, Values::Sprite, 191},
    {"imgSprite2", imgSprite2, Kind::Image, 160, 160, 26628, Values::Sprite, 191},
    {"imgSprite3", imgSprite3, Kind::Image, 160, 160, 26628, Values::Sprite, 191},
    {"rawCornerLabel", rawCornerLabel, Kind::Mark, 120, 28, 3360, Values::Upto, 11},
    {"rawCornerLogo", rawCornerLogo, Kind::Mark, 120, 53, 6360, Values::Upto, 11},
    {"palRampA", &palRampA, Kind::Palette, 0, 0, 768, Values::None, 0},
    {"palRampB", &palRampB, Kind::Palette, 0, 0, 768, Values::None, 0},
    {"palRampC", &palRampC, Kind::Palette, 0, 0, 768, Values::None, 0},
    {"palShared", &palShared, Kind::Palette, 0, 0, 768, Values::None, 0},
};

const uint8_t* bytesOf(const Expected& e) { return static_cast<const uint8_t*>(e.data); }

// Builds the number byte by byte, lowest first, so neither alignment nor the host's byte order
// matters. The cast on the last byte keeps a value of 128 or more from being shifted into the sign
// bit of an int.
uint32_t u32At(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// For a palette row this gives the start of the entries, so callers skip palettes before they
// treat the result as pixels.
const uint8_t* pixelsOf(const Expected& e) { return e.kind == Kind::Image ? imagePixels(bytesOf(e)) : bytesOf(e); }

bool isSprite(const Expected& e) { return e.values == Values::Sprite; }

TEST(EmbeddedAssets, EveryBlobHasItsHeaderAndAlignment)
{
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.name);
        const uint8_t* data = bytesOf(e);
        // The data and so the header 8 bytes before it start on 8-byte boundaries.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 8, 0u);
        // The header lies in front of the pointer the program uses: the length at -8, a zero word
        // at -4. The length counts the data alone, without the header or the gap behind it.
        EXPECT_EQ(u32At(data - 8), e.bytes);
        EXPECT_EQ(u32At(data - 4), 0u);
    }
}

TEST(EmbeddedAssets, GapsAfterOddSizedBlobsAreZero)
{
    // The converted assets are laid out one after another in catalogue order; where a blob's
    // size is no multiple of 8, the next header starts at the next boundary and the gap is zero.
    constexpr size_t kImages = 31;
    size_t checked = 0;
    // Compares each block with its successor, so it stops one short of the last block. The palette
    // rows follow in the table but take no part in this layout.
    for (size_t i = 0; i + 1 < kImages; ++i) {
        const Expected& e = kExpected[i];
        const Expected& next = kExpected[i + 1];
        const uint8_t* end = bytesOf(e) + e.bytes;
        const uint8_t* nextHeader = bytesOf(next) - 8;
        // Rounds the end up to the next multiple of 8. imgTextPanel1 has 45254 bytes, 6 past a
        // multiple of 8, so the next header must start 2 bytes later; an end already on a boundary
        // stays where it is.
        uintptr_t boundary = (reinterpret_cast<uintptr_t>(end) + 7) & ~uintptr_t{7};
        // Must stop the test on a mismatch: the loop below reads from end to nextHeader, and with
        // another layout that range could cover unrelated memory.
        ASSERT_EQ(reinterpret_cast<uintptr_t>(nextHeader), boundary) << e.name << " -> " << next.name;
        for (const uint8_t* p = end; p < nextHeader; ++p)
            EXPECT_EQ(*p, 0) << "gap after " << e.name;
        checked += static_cast<size_t>(nextHeader - end);
    }
    // The panels (45,254, 34,422, 38,702 bytes) and others leave real gaps to check.
    EXPECT_GT(checked, 0u);
}

TEST(EmbeddedAssets, ImageRecordsCarryTheirSizeAndUnpaddedRows)
{
    for (const Expected& e : kExpected) {
        if (e.kind != Kind::Image)
            continue;
        SCOPED_TRACE(e.name);
        const uint8_t* record = bytesOf(e);
        // Reads the raw bytes first, which pins the low byte first order in the record (640 is
        // stored as 128, 2). The accessors are then held to the same values.
        EXPECT_EQ(record[0] | record[1] << 8, e.width);
        EXPECT_EQ(record[2] | record[3] << 8, e.height);
        EXPECT_EQ(imageWidth(record), e.width);
        EXPECT_EQ(imageHeight(record), e.height);
        // Fails if rows were padded: imgTextPanel1 is 1028 + 378 * 117 = 45254, while rows widened
        // to 380 would give 45488.
        EXPECT_EQ(e.bytes, 1028u + static_cast<uint32_t>(e.width) * e.height);
    }
}

TEST(EmbeddedAssets, EveryPixelIsInItsValueClass)
{
    for (const Expected& e : kExpected) {
        if (e.kind == Kind::Palette)
            continue;
        SCOPED_TRACE(e.name);
        const uint8_t* p = pixelsOf(e);
        int bad = 0, firstBad = -1;
        int highest = 0;
        for (int i = 0; i < e.width * e.height; ++i) {
            int v = p[i];
            highest = std::max(highest, v);
            // The chain ends in the sprite limit, so a new value class needs its own branch here
            // or it is silently tested against 191.
            bool ok = e.values == Values::Upto            ? v <= e.top
                      : e.values == Values::Text          ? (v == 0 || v == 32 || v == 63)
                      : e.values == Values::ZeroOrFifteen ? (v == 0 || v == 15)
                                                          : v <= 191;
            // The increment runs for each bad pixel, but the index is kept only when the count was
            // still zero, so the message names the first one.
            if (!ok && bad++ == 0)
                firstBad = i;
        }
        // Turns the index back into a column and a row: index 1290 in a 640-wide picture is (10,
        // 2).
        EXPECT_EQ(bad, 0) << "first at pixel (" << firstBad % std::max(1, e.width) << ", "
                          << firstBad / std::max(1, e.width) << ") = " << (firstBad >= 0 ? p[firstBad] : 0);
        // Grey pictures use their top level (full use of the range); the logo its 31.
        if (e.values == Values::Upto) {
            // Equality, not just a limit: imgBackdropD must reach 14 and imgCaption07 must reach
            // 7, so a picture that came out too dark fails too.
            EXPECT_EQ(highest, e.top);
        }
    }
}

TEST(EmbeddedAssets, CaptionSevenIsBlackBelowItsLine)
{
    // The first two rows need at least one lit pixel, otherwise an entirely black picture would
    // pass the check of the remaining rows.
    const uint8_t* p = imagePixels(imgCaption07);
    int lit = 0;
    for (int i = 0; i < 640 * 2; ++i)
        lit += p[i] != 0;
    EXPECT_GT(lit, 0);
    for (int i = 640 * 2; i < 640 * 400; ++i)
        ASSERT_EQ(p[i], 0) << "pixel (" << i % 640 << ", " << i / 640 << ")";
}

TEST(EmbeddedAssets, PaletteBlocksFollowTheirRules)
{
    for (const Expected& e : kExpected) {
        if (e.kind != Kind::Image)
            continue;
        SCOPED_TRACE(e.name);
        const uint8_t* block = bytesOf(e) + kImagePaletteOffset;
        for (int i = 0; i < 256; ++i) {
            const uint8_t* entry = block + 4 * i;
            // The fourth byte must be zero in all 256 entries. For sprites it is the only thing
            // checked from entry 192 on.
            EXPECT_EQ(entry[3], 0) << "entry " << i;
            if (!isSprite(e)) {
                ASSERT_TRUE(entry[0] == i && entry[1] == i && entry[2] == i) << "grey entry " << i;
            } else if (i < 192) {
                // Blue, green, red in the record; red, green, blue in palShared.
                const PaletteEntry& s = palShared.entries[i];
                // The record holds 8-bit components and palShared 6-bit ones, so the low two bits
                // are dropped: a red of 61 matches any stored byte from 244 to 247.
                ASSERT_EQ(entry[2] >> 2, s.red) << "entry " << i;
                ASSERT_EQ(entry[1] >> 2, s.green) << "entry " << i;
                ASSERT_EQ(entry[0] >> 2, s.blue) << "entry " << i;
            }
        }
    }
}

TEST(EmbeddedAssets, SharedPaletteKeepsItsFixedEntries)
{
    const PaletteEntry* e = palShared.entries;
    EXPECT_TRUE(e[189].red == 61 && e[189].green == 32 && e[189].blue == 20);
    EXPECT_TRUE(e[190].red == 55 && e[190].green == 10 && e[190].blue == 2);
    EXPECT_TRUE(e[191].red == 63 && e[191].green == 63 && e[191].blue == 63);
    for (int i = 0; i < 256; ++i) {
        EXPECT_LE(std::max({e[i].red, e[i].green, e[i].blue}), 63) << "entry " << i;
        if (i >= 192) {
            EXPECT_TRUE(e[i].red == 0 && e[i].green == 0 && e[i].blue == 0) << "entry " << i;
        }
    }
    // The sprites are painted in more than a handful of the 192 colours.
    int distinct = 0;
    // Counts entries that differ from the one before, so a colour that returns later counts again.
    // Testing i == 0 first keeps e[-1] from being read.
    for (int i = 0; i < 192; ++i)
        distinct += i == 0 || std::memcmp(&e[i], &e[i - 1], sizeof e[i]) != 0;
    EXPECT_GT(distinct, 150);
}

struct RampCase {
    int entry;
    uint8_t a[3], b[3], c[3];  // red, green, blue of palRampA, palRampB, palRampC
};

TEST(EmbeddedAssets, RampsHoldTheirTableValues)
{
    // Entries around the ramps' bends: A's plateau from 44, C's violet band and its warm turn.
    const RampCase cases[] = {
        {0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},           {1, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}},
        {2, {0, 1, 0}, {1, 1, 2}, {0, 0, 2}},           {8, {3, 5, 3}, {8, 11, 14}, {7, 1, 11}},
        {17, {10, 11, 8}, {13, 16, 20}, {24, 13, 19}},  {32, {24, 32, 23}, {24, 29, 34}, {42, 31, 37}},
        {39, {38, 47, 34}, {32, 40, 44}, {53, 40, 44}}, {40, {40, 49, 36}, {33, 41, 45}, {53, 41, 42}},
        {44, {49, 58, 45}, {37, 45, 48}, {54, 49, 43}}, {45, {49, 57, 45}, {39, 46, 49}, {55, 51, 44}},
        {56, {53, 58, 53}, {52, 56, 57}, {61, 59, 56}}, {62, {61, 62, 61}, {61, 62, 62}, {63, 62, 61}},
        {63, {63, 63, 63}, {63, 63, 63}, {63, 63, 63}},
    };
    // Taking the array by reference keeps its length in the type, so an array of any other length
    // does not compile.
    auto same = [](const PaletteEntry& e, const uint8_t(&want)[3]) {
        return e.red == want[0] && e.green == want[1] && e.blue == want[2];
    };
    for (const RampCase& c : cases) {
        EXPECT_TRUE(same(palRampA.entries[c.entry], c.a)) << "A " << c.entry;
        EXPECT_TRUE(same(palRampB.entries[c.entry], c.b)) << "B " << c.entry;
        EXPECT_TRUE(same(palRampC.entries[c.entry], c.c)) << "C " << c.entry;
    }
    // Intensity 40 through the hardware palette (components times 4).
    EXPECT_EQ(palRampA.entries[40].red * 4, 160);
    EXPECT_EQ(palRampB.entries[40].blue * 4, 180);
    EXPECT_EQ(palRampC.entries[40].green * 4, 164);
    // The ramps are 6-bit and empty past entry 63.
    for (const PaletteFile* ramp : {&palRampA, &palRampB, &palRampC})
        for (int i = 0; i < 256; ++i) {
            const PaletteEntry& e = ramp->entries[i];
            EXPECT_LE(std::max({e.red, e.green, e.blue}), 63);
            if (i >= 64) {
                EXPECT_TRUE(e.red == 0 && e.green == 0 && e.blue == 0) << "entry " << i;
            }
        }
}

TEST(EmbeddedAssets, TexturesTileWithoutSeams)
{
    // Across the wrap (column 255 to 0, row 255 to 0) the texels change no more than between
    // neighbours inside the texture.
    for (const uint8_t* t : {texBlocks, texMottled}) {
        // Each v adds the steps along row v and down column v, which makes 2 * 256 * 255 pairs
        // inside and 2 * 256 across the wrap. The sums are divided by these counts because the
        // seam has far fewer pairs.
        double inside = 0, seam = 0;
        for (int v = 0; v < 256; ++v) {
            for (int u = 0; u < 255; ++u)
                inside +=
                    std::abs(t[v * 256 + u] - t[v * 256 + u + 1]) + std::abs(t[u * 256 + v] - t[(u + 1) * 256 + v]);
            seam += std::abs(t[v * 256 + 255] - t[v * 256]) + std::abs(t[255 * 256 + v] - t[v]);
        }
        double perInside = inside / (2 * 256 * 255), perSeam = seam / (2 * 256);
        // The limit scales with the texture's own roughness: an inside average of 0.4 allows 1.05
        // at the seam. The added 0.05 leaves some room when the texture is almost flat.
        EXPECT_LE(perSeam, 2.5 * perInside + 0.05) << (t == texBlocks ? "texBlocks" : "texMottled");
    }
}

TEST(EmbeddedAssets, PixelsAreTheSourcePicturesAsTheyAre)
{
    // Each asset holds its source picture's bytes unchanged and unpadded: pixel (i, r) at byte
    // 1028 + r * width + i of the record, e.g. pixel (0, 1) of the 283-wide panel at 1028 + 283.
    for (const Expected& e : kExpected) {
        if (e.kind == Kind::Palette)
            continue;
        SCOPED_TRACE(e.name);
        std::string art = std::string(QUELL_ART_DIR) + "/" + e.name + ".png";
        // A picture in the art folder wins over a generated one of the same name.
        std::string path =
            std::filesystem::exists(art) ? art : std::string(QUELL_ASSET_GEN_DIR) + "/" + e.name + ".png";
        PngPicture source;
        std::string error;
        ASSERT_TRUE(readPng(path, source, error)) << error;
        // Both sizes must match before the memcmp, whose length comes from the source picture: a
        // larger source would make it read past the embedded pixels.
        ASSERT_EQ(source.width, e.width);
        ASSERT_EQ(source.height, e.height);
        ASSERT_EQ(std::memcmp(source.pixels.data(), pixelsOf(e), source.pixels.size()), 0);
        // Only widths that are no multiple of 4 would move under rows padded to 4 bytes; at width
        // 283 row 1 would start one byte later. The literal 1028 also checks the offset
        // independently of imagePixels.
        if (e.kind == Kind::Image && e.width % 4 != 0) {
            for (int i = 0; i < e.width; ++i)
                ASSERT_EQ(bytesOf(e)[1028 + e.width + i], source.pixels[e.width + i]) << "row 1, pixel " << i;
        }
    }
}

}  // namespace
