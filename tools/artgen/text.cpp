// FreeType lettering: glyphs placed at fractional positions, kerned, tracked, optionally slanted.
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace {

// Sets text one glyph at a time through a single loop, walkText, which serves both measuring and
// drawing; drawText measures first, then walks again with rendering on. The faces are shared by
// all calls and carry size and transform as state, so each call sets what it needs. loadFonts has
// to succeed before anything is measured or drawn, because the faces are used without a null
// check.
FT_Library library = nullptr;  // FreeType instance for the whole run
FT_Face faces[2] = {};         // Regular, Bold

constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kFontFiles[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
constexpr double kObliqueShear = 0.2126;  // tan(12 degrees)

FT_Face faceFor(const TextStyle& style)
{
    FT_Face face = faces[style.face == Face::Bold ? 1 : 0];
    // The size is in 26.6 fixed point, and at 72 dpi a point equals a pixel: 24.0 becomes 1536, or
    // 24 pixels per em.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(style.size * 64)), 72, 72);
    return face;
}

FT_Int32 loadFlags(const TextStyle& style) { return style.hard ? FT_LOAD_TARGET_MONO : FT_LOAD_NO_HINTING; }

// Walks the glyphs of `text`, calling `each(glyphSlot, penX)` after loading each one; returns
// the set width. With `render`, each glyph is rendered at the fractional pen position.
template <typename Each>
float walkText(const std::string& text, const TextStyle& style, float startX, bool render, Each each)
{
    FT_Face face = faceFor(style);
    float pen = startX;
    FT_UInt previous = 0;
    // Each byte is looked up as one character code, so a multi-byte UTF-8 letter would give
    // several glyphs.
    for (unsigned char c : text) {
        FT_UInt index = FT_Get_Char_Index(face, c);
        // Index 0 is the missing glyph, which takes no kerning on either side.
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            FT_Get_Kerning(face, previous, index, style.hard ? FT_KERNING_DEFAULT : FT_KERNING_UNFITTED, &kern);
            pen += kern.x / 64.0f;
        }
        if (style.hard)
            pen = std::round(pen);
        FT_Matrix matrix = {0x10000, style.oblique ? static_cast<FT_Fixed>(kObliqueShear * 0x10000) : 0, 0, 0x10000};
        // Only the fraction of the pen goes into the glyph; drawText adds the whole part. A pen of
        // 10.25 gives a delta of 16/64 here and column 10 there.
        FT_Vector delta = {style.hard ? 0 : static_cast<FT_Pos>(std::lround((pen - std::floor(pen)) * 64)), 0};
        FT_Set_Transform(face, &matrix, &delta);
        FT_Int32 flags = loadFlags(style) | (render ? FT_LOAD_RENDER : 0);
        // A glyph that fails to load is neither passed on nor advances the pen.
        if (FT_Load_Glyph(face, index, flags) == 0) {
            each(face->glyph, pen);
            pen += face->glyph->advance.x / 64.0f + style.tracking;
        }
        previous = index;
    }
    // The transform stays on the shared face, so it is cleared for the next user.
    FT_Set_Transform(face, nullptr, nullptr);
    return text.empty() ? 0.0f : pen - style.tracking - startX;
}

}  // namespace

bool loadFonts(std::string& error)
{
    if (!library && FT_Init_FreeType(&library) != 0) {
        error = "cannot start FreeType";
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        // Faces already open are kept, so a call after a failure opens just the rest.
        if (faces[i])
            continue;
        std::string path = std::string(kFontDir) + kFontFiles[i];
        if (FT_New_Face(library, path.c_str(), 0, &faces[i]) != 0) {
            error = "cannot open the typeface " + path + " (Debian package fonts-dejavu-core)";
            return false;
        }
    }
    return true;
}

void closeFonts()
{
    for (FT_Face& face : faces)
        if (face) {
            // Faces go first: FT_Done_FreeType frees any still open, which would leave these
            // pointers dangling.
            FT_Done_Face(face);
            face = nullptr;
        }
    if (library) {
        FT_Done_FreeType(library);
        library = nullptr;
    }
}

float textWidth(const std::string& text, const TextStyle& style)
{
    return walkText(text, style, 0.0f, false, [](FT_GlyphSlot, float) {});
}

float capHeight(const TextStyle& style)
{
    FT_Face face = faceFor(style);
    FT_Set_Transform(face, nullptr, nullptr);
    if (FT_Load_Char(face, 'H', loadFlags(style)) != 0)
        return style.size * 0.73f;
    return face->glyph->metrics.horiBearingY / 64.0f;
}

void drawText(Canvas& mask, const std::string& text, const TextStyle& style, float x, float baseline, Align align)
{
    float width = textWidth(text, style);
    float start = align == Align::Left ? x : align == Align::Centre ? x - width / 2 : x - width;
    int base = static_cast<int>(std::lround(baseline));
    walkText(text, style, start, true, [&](FT_GlyphSlot slot, float pen) {
        const FT_Bitmap& bitmap = slot->bitmap;
        int left = static_cast<int>(std::floor(pen)) + slot->bitmap_left;
        // bitmap_top counts upwards from the baseline, while mask rows run downwards.
        int top = base - slot->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned col = 0; col < bitmap.width; ++col) {
                int px = left + static_cast<int>(col), py = top + static_cast<int>(row);
                if (px < 0 || py < 0 || px >= mask.width || py >= mask.height)
                    continue;
                const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
                // One-bit rows pack eight pixels to a byte, leftmost in the highest bit: column 10
                // is bit 5 of byte 1.
                float coverage = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                     ? ((line[col >> 3] >> (7 - (col & 7))) & 1 ? 1.0f : 0.0f)
                                     : line[col] / 255.0f;
                mask.at(px, py) = std::max(mask.at(px, py), coverage);
            }
    });
}
