// Lettering for the art: the DejaVu Sans family rendered with FreeType into coverage masks.
#pragma once
#include <string>

#include "canvas.h"

// ---- Typefaces ----
enum class Face {
    Regular,  // DejaVuSans.ttf
    Bold,     // DejaVuSans-Bold.ttf
};

struct TextStyle {
    Face face = Face::Regular;  // which cut of the family
    float size = 24.0f;         // pixels per em
    float tracking = 0.0f;      // extra pixels after every letter
    bool oblique = false;       // slanted by 12 degrees (the family's regular cut, sheared)
    bool hard = false;          // hinted one-bit glyphs at whole pixels (text images); else anti-aliased
};

// Which end or point of the text the x of drawText names.
enum class Align { Left, Centre, Right };

// Opens the typefaces from /usr/share/fonts/truetype/dejavu/; false with a message if missing.
bool loadFonts(std::string& error);
void closeFonts();

// ---- Setting text ----
// Width of the text as set (advances, kerning and tracking, less the last tracking), in pixels.
float textWidth(const std::string& text, const TextStyle& style);
// Height of the capital H above the baseline, in pixels.
float capHeight(const TextStyle& style);
// Adds the coverage of `text` into `mask` (keeping the larger value); x is the left end, the
// centre or the right end of the text by `align`, baseline the row of the baseline.
void drawText(Canvas& mask, const std::string& text, const TextStyle& style, float x, float baseline,
              Align align = Align::Left);
