// The converter's rules: checks of a source picture against its catalogue entry, and stored forms.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue.h"
#include "png_io.h"

// ---- Shared sprite palette ----
constexpr int kPaletteEntries = 256;                                        // entries of every palette file
constexpr int kPaletteFileBytes = 768;                                      // 256 x (red, green, blue)
using SharedPalette = std::array<std::array<uint8_t, 3>, kPaletteEntries>;  // 6-bit red, green, blue

// Fixed entries of palShared: 189 and 190 are the two warm colours, 191 white; 192..255 zero.
constexpr int kSharedFixedFirst = 189;                  // first fixed entry
constexpr uint8_t kSharedFixed[3][3] = {{61, 32, 20},   // entry 189
                                        {55, 10, 2},    // entry 190
                                        {63, 63, 63}};  // entry 191: hardware entry 255 is white

// Parses palShared.txt: 256 lines of "red green blue" (0..63 each); '#' starts a comment, blank
// lines are skipped. Messages name the file and the line.
bool parseSharedPalette(const std::string& path, const std::string& text, SharedPalette& palette,
                        std::vector<std::string>& errors);
// The palShared rules (fixed entries, zero tail); messages name the file and the entry.
void checkSharedPalette(const std::string& path, const SharedPalette& palette, std::vector<std::string>& errors);
// The text form that parseSharedPalette reads, as the generator writes it.
std::string sharedPaletteText(const SharedPalette& palette);
// 8-bit component of a sprite's palette for a 6-bit one: v << 2 | v >> 4, so 63 gives 255 and
// shifting right by 2 gives v back.
inline uint8_t spriteComponent(uint8_t sixBit) { return static_cast<uint8_t>(sixBit << 2 | sixBit >> 4); }

// ---- Pictures ----
// Checks a decoded source picture against its entry: PNG layout, size, value rule, black rows,
// and for sprites the palette against palShared. Appends one message per broken rule, naming
// the file, the first offending pixel or entry (with a count of the others) and the rule.
void checkPicture(const AssetEntry& entry, const std::string& path, const PngPicture& picture,
                  const SharedPalette& shared, std::vector<std::string>& errors);

// The stored data of a checked picture (no AssetBlob header): an ImageRecord with its palette
// block (grey ramp i = (i, i, i, 0), or the sprite's colours), or the raw bytes of a RawTexture
// or RawMark.
std::vector<uint8_t> storedForm(const AssetEntry& entry, const PngPicture& picture);

// The stored palette file: 256 x (red, green, blue).
std::vector<uint8_t> storedPalette(const SharedPalette& palette);

// The catalogue entry of a name, or null.
const AssetEntry* findAsset(const std::string& name);
