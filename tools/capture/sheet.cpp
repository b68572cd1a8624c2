// quell-capture's contact sheet: one labelled thumbnail per timeline entry.
#include "tools/capture/capture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace {

// Draws a grid of reduced frames with labels into one RGB image held in memory, then hands it to
// writePng. writeSheet sizes the canvas from the number of cells, paints the background, opens the
// font and then fills the cells row by row. drawThumbnail and drawText both write straight into
// the canvas's bytes: text is clipped at the edges, while a thumbnail relies on its caller for a
// place that fits. The font is opened before any drawing, so a failure there ends the sheet before
// the PNG is written.
constexpr int kColumns = 4;        // thumbnails per row
constexpr int kThumbWidth = 240;   // 640 / 8 * 3
constexpr int kThumbHeight = 180;  // 480 / 8 * 3
constexpr int kLabelHeight = 22;   // text strip under each thumbnail
constexpr int kMargin = 12;        // space around and between cells
constexpr int kTitleHeight = 40;   // heading strip
constexpr uint8_t kBackground[3] = {14, 15, 19};
constexpr uint8_t kInk[3] = {205, 210, 220};
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Rows run from the top without padding, so pixel (x, y) starts at byte (y * width + x) * 3.
struct Canvas {
    int width, height;
    std::vector<uint8_t> rgb;
};

// Box-filtered reduction of a 640 x 480 frame by 8/3 (each thumbnail pixel averages its source area).
void drawThumbnail(Canvas& c, int left, int top, const std::vector<uint8_t>& frame)
{
    for (int ty = 0; ty < kThumbHeight; ++ty) {
        // Rounding down gives boxes of 2 or 3 rows without gaps or overlap: thumbnail rows 0, 1
        // and 2 take source rows 0-1, 2-4 and 5-7.
        const int y0 = ty * kDisplayHeight / kThumbHeight, y1 = (ty + 1) * kDisplayHeight / kThumbHeight;
        for (int tx = 0; tx < kThumbWidth; ++tx) {
            const int x0 = tx * kDisplayWidth / kThumbWidth, x1 = (tx + 1) * kDisplayWidth / kThumbWidth;
            int sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int k = 0; k < 3; ++k)
                        sum[k] += frame[(static_cast<size_t>(y) * kDisplayWidth + x) * 3 + k];
            const int n = (y1 - y0) * (x1 - x0);
            uint8_t* out = &c.rgb[(static_cast<size_t>(top + ty) * c.width + left + tx) * 3];
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<uint8_t>(sum[k] / n);
        }
    }
}

void drawText(Canvas& c, FT_Face face, int left, int baseline, const std::string& text)
{
    int penX = left;
    for (unsigned char ch : text) {
        // A character that cannot be loaded is left out and takes no room.
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot g = face->glyph;
        for (unsigned row = 0; row < g->bitmap.rows; ++row) {
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                // FreeType gives offsets from the pen, with bitmap_top counted upwards from the
                // baseline; y grows downwards here, hence the subtraction.
                const int x = penX + g->bitmap_left + static_cast<int>(col);
                const int y = baseline - g->bitmap_top + static_cast<int>(row);
                if (x < 0 || y < 0 || x >= c.width || y >= c.height)
                    continue;
                const int a = g->bitmap.buffer[row * g->bitmap.pitch + col];
                uint8_t* out = &c.rgb[(static_cast<size_t>(y) * c.width + x) * 3];
                // Coverage 0 keeps the pixel and 255 gives pure ink; 128 over 14 with ink 205
                // gives 109.
                for (int k = 0; k < 3; ++k)
                    out[k] = static_cast<uint8_t>((out[k] * (255 - a) + kInk[k] * a) / 255);
            }
        }
        // The advance is in 64ths of a pixel.
        penX += static_cast<int>(g->advance.x >> 6);
    }
}

}  // namespace

bool writeSheet(OutputFile& out, const std::vector<SheetCell>& cells, std::string& error)
{
    // Rounds up: 9 cells need (9 + 3) / 4 = 3 rows. No cells give 0 rows and a sheet with just the
    // heading.
    const int rows = (static_cast<int>(cells.size()) + kColumns - 1) / kColumns;
    Canvas c;
    c.width = kColumns * kThumbWidth + (kColumns + 1) * kMargin;
    c.height = kTitleHeight + rows * (kThumbHeight + kLabelHeight) + (rows + 1) * kMargin;
    c.rgb.resize(static_cast<size_t>(c.width) * c.height * 3);
    for (size_t i = 0; i < c.rgb.size(); ++i)
        c.rgb[i] = kBackground[i % 3];

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFontPath, 0, &face) != 0) {
        error = std::string("cannot load the label font ") + kFontPath;
        if (library != nullptr)
            FT_Done_FreeType(library);
        return false;
    }

    FT_Set_Pixel_Sizes(face, 0, 20);
    drawText(c, face, kMargin, 28, "Quell Ostrin - Zarni - one thumbnail per timeline entry");
    FT_Set_Pixel_Sizes(face, 0, 13);
    for (size_t i = 0; i < cells.size(); ++i) {
        const int col = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
        const int left = kMargin + col * (kThumbWidth + kMargin);
        const int top = kTitleHeight + kMargin + row * (kThumbHeight + kLabelHeight + kMargin);
        // A cell without a frame keeps its place and its label, and shows the background.
        if (!cells[i].rgb.empty())
            drawThumbnail(c, left, top, cells[i].rgb);
        drawText(c, face, left + 2, top + kThumbHeight + 16, cells[i].label);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return writePng(out, c.rgb.data(), c.width, c.height, error);
}
