// The blit family: additive, keyed, text and sprite blits of ImageRecords with per-pixel clipping.
#include "effects/effects.h"

#include <algorithm>
#include <cstring>

#include "assets/assets.h"
#include "shell/debug.h"
#include "shell/shell.h"

namespace {

// Where a walk draws: the first pixel, bytes per row, rows and columns of the target, and
// how many target rows one source row moves down (2 for the interleaved members).
struct BlitTarget {
    uint8_t* pixels;
    int64_t pitch;
    int64_t rows;
    int64_t columns;
    int64_t rowStep;
};

BlitTarget pictureTarget(int64_t rowStep)
{
    return {workBuffer, kPictureWidth, kPictureHeight, kPictureWidth, rowStep};
}

BlitTarget screenTarget()
{
    if (screenPixels == nullptr)
        fatalError("a screen blit ran without a locked screen surface");
    QO_ASSERT(screenPitch >= kDisplayWidth);
    return {screenPixels, screenPitch, kDisplayHeight, kDisplayWidth, 1};
}

// The common walk. Clipping each pixel against the target is the same as drawing, in every
// source row whose target row exists, the columns whose target column exists; the bounds are
// formed in 64 bits so that no position, however far off, overflows.
template <typename PixelOp>
void walkImage(const uint8_t* image, int32_t x, int32_t y, const BlitTarget& target, PixelOp op)
{
    if (image == nullptr)
        fatalError("a blit was given no image");
    const int64_t width = imageWidth(image);
    const int64_t height = imageHeight(image);
    const uint8_t* pixels = imagePixels(image);
    const int64_t firstColumn = std::max<int64_t>(0, -static_cast<int64_t>(x));
    const int64_t endColumn = std::min<int64_t>(width, target.columns - x);
    if (firstColumn >= endColumn)
        return;
    for (int64_t r = 0; r < height; ++r) {
        const int64_t ty = y + target.rowStep * r;
        if (ty < 0 || ty >= target.rows)
            continue;
        const uint8_t* source = pixels + r * width + firstColumn;
        uint8_t* destination = target.pixels + ty * target.pitch + (x + firstColumn);
        const int64_t count = endColumn - firstColumn;
        for (int64_t i = 0; i < count; ++i)
            destination[i] = op(destination[i], source[i]);
    }
}

int cappedShift(uint8_t shift) { return shift > 8 ? 8 : shift; }

uint8_t saturatingAdd(int d, int amount)
{
    const int sum = d + amount;
    return static_cast<uint8_t>(sum > kIntensityMax ? kIntensityMax : sum);
}

}  // namespace

void blitKeyed(const uint8_t* image, int32_t x, int32_t y, uint8_t key)
{
    walkImage(image, x, y, pictureTarget(1),
              [key](uint8_t d, uint8_t s) { return s != key ? s : d; });
}

void blitKeyedScreen(const uint8_t* image, int32_t x, int32_t y, uint8_t key)
{
    walkImage(image, x, y, screenTarget(),
              [key](uint8_t d, uint8_t s) { return s != key ? s : d; });
}

void blitSpriteScreen(const uint8_t* image, int32_t x, int32_t y, uint8_t key)
{
    // Sprite colours are 0..191, so the sum indexes palette entries 64..255.
    walkImage(image, x, y, screenTarget(), [key](uint8_t d, uint8_t s) {
        return s != key ? static_cast<uint8_t>(s + kSpritePaletteBase) : d;
    });
}

void addImageInterleaved(const uint8_t* image, int32_t x, int32_t y)
{
    walkImage(image, x, y, pictureTarget(2),
              [](uint8_t d, uint8_t s) { return saturatingAdd(d, s); });
}

void addImageInterleavedShl(const uint8_t* image, int32_t x, int32_t y, uint8_t shift)
{
    const int count = cappedShift(shift);
    walkImage(image, x, y, pictureTarget(2),
              [count](uint8_t d, uint8_t s) { return saturatingAdd(d, s << count); });
}

void addImageInterleavedShr(const uint8_t* image, int32_t x, int32_t y, uint8_t shift)
{
    const int count = cappedShift(shift);
    walkImage(image, x, y, pictureTarget(2),
              [count](uint8_t d, uint8_t s) { return saturatingAdd(d, s >> count); });
}

void addImageShl(const uint8_t* image, int32_t x, int32_t y, uint8_t shift)
{
    const int count = cappedShift(shift);
    walkImage(image, x, y, pictureTarget(1),
              [count](uint8_t d, uint8_t s) { return saturatingAdd(d, s << count); });
}

void addTextImage(const uint8_t* image, int32_t x, int32_t y, uint8_t key, uint8_t shift)
{
    // The key is tested first: with a key of 0 the shadow pixels are transparent too.
    const int count = cappedShift(shift);
    walkImage(image, x, y, pictureTarget(1), [key, count](uint8_t d, uint8_t s) {
        if (s == key)
            return d;
        if (s == 0)
            return static_cast<uint8_t>(d > kTextShadowStep ? d - kTextShadowStep : 0);
        return saturatingAdd(d, s >> count);
    });
}

void clearScreenBand()
{
    const BlitTarget screen = screenTarget();
    for (int row = kScreenBandFirstRow; row < kScreenBandFirstRow + kScreenBandRows; ++row)
        std::memset(screen.pixels + row * screen.pitch, 0, kDisplayWidth);
}
