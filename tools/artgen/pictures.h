// The generator's drawing routines, one per picture, and the helpers they share.
#pragma once
#include <string>
#include <vector>

#include "../imgconv/convert.h"
#include "canvas.h"
#include "text.h"

// ---- Shared look ----
constexpr float kDim = 0.34f;       // top of the dim pictures behind caption text, as a share of the range
constexpr float kLeft = 80.0f;      // left margin of left-set text in the 640-wide pictures
constexpr float kRowAspect = 2.0f;  // backdrops are shown on every other row: one source row is two

// A grey source picture of the asset from its stored values.
PngPicture greyPicture(const AssetEntry& entry, std::vector<uint8_t> values);
// Light falling from the left: 1 at x = 0, `far` at x = width.
float sideLight(float x, float width, float far);
// A caption: the dim picture scaled into the low levels, a dark margin around the letters so
// that they read anywhere, and the letters bright.
Canvas captionOf(const Canvas& picture, const Canvas& text);
// A sphere lit from the upper left, painted over c with the given top value.
void shadeSphere(Canvas& c, float cx, float cy, float r, float top);

// ---- Textures ----
PngPicture drawBlocks(const AssetEntry& entry);
PngPicture drawMottled(const AssetEntry& entry);

// ---- Logo, captions, greetings ----
PngPicture drawLogo(const AssetEntry& entry);
PngPicture drawCaption01(const AssetEntry& entry);
PngPicture drawCaption02(const AssetEntry& entry);
PngPicture drawCaption03(const AssetEntry& entry);
PngPicture drawCaption04(const AssetEntry& entry);
PngPicture drawCaption05(const AssetEntry& entry);
PngPicture drawCaption06(const AssetEntry& entry);
PngPicture drawCaption07(const AssetEntry& entry);
PngPicture drawCaption08(const AssetEntry& entry);
PngPicture drawCaption09(const AssetEntry& entry);
PngPicture drawCaption10(const AssetEntry& entry);
PngPicture drawCaption11(const AssetEntry& entry);
PngPicture drawCaption12(const AssetEntry& entry);
PngPicture drawGreetings(const AssetEntry& entry, bool firstPage);

// ---- Backdrops (640 x 200, shown on every other row) ----
PngPicture drawBackdropA(const AssetEntry& entry);
PngPicture drawBackdropB(const AssetEntry& entry);
PngPicture drawBackdropC(const AssetEntry& entry);
PngPicture drawBackdropD(const AssetEntry& entry);

// ---- Text images and corner marks ----
PngPicture drawTextStrip(const AssetEntry& entry, const char* line, float centre);
PngPicture drawTextPanel(const AssetEntry& entry, const char* heading, const char* first, const char* second);
PngPicture drawCornerLabel(const AssetEntry& entry);
PngPicture drawCornerLogo(const AssetEntry& entry);
