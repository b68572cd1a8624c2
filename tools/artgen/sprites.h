// The colour sprites and the shared palette they are painted in.
#pragma once

#include "../imgconv/convert.h"

// ---- Shared palette ----
// palShared: entry 0 black (the ground around every sprite), then ramps from black to a pale
// tint, each used for one material; 189..191 the fixed colours; 192..255 zero.
struct Ramp {
    int first;  // first palette entry
    int count;  // entries, darkest first
};
constexpr Ramp kSteel = {1, 47};    // cold blue-grey metal
constexpr Ramp kAmber = {48, 48};   // lit glass and wax
constexpr Ramp kViolet = {96, 32};  // the sphere
constexpr Ramp kTeal = {128, 32};   // the orbit and its moon
constexpr Ramp kEmber = {160, 29};  // flame, copper
constexpr int kWarm = 189;          // (61, 32, 20)
constexpr int kRed = 190;           // (55, 10, 2)
constexpr int kWhite = 191;         // (63, 63, 63)

SharedPalette makeSharedPalette();

// ---- Sprites ----
// Draws imgSprite1..3 as paletted pictures whose palette is palShared in 8-bit components.
PngPicture drawSprite(const AssetEntry& entry, const SharedPalette& shared);
