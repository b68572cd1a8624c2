// The pictures of the show, drawn by numbers.
#pragma once
#include <string>

#include "../imgconv/convert.h"
#include "sprites.h"

// ---- Art ----
// Loads the typeface; false with a message if it cannot be found.
bool initArt(std::string& error);
// Draws one catalogue entry as its source picture (8-bit grey, or paletted for sprites).
PngPicture drawAsset(const AssetEntry& entry, const SharedPalette& shared);
