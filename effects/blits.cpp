// The blit family: additive, keyed, text and sprite blits of ImageRecords with per-pixel clipping.
#include "effects/effects.h"

#include <algorithm>
#include <cstring>

#include "assets/assets.h"
#include "core/debug.h"
#include "effects/lanes.h"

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
// formed in 64 bits so that no position, however far off, overflows. drawRow(destination,
// source, count) draws one clipped row.
template <typename RowOp>
QO_LOOP_BODY void walkRows(const uint8_t* image, int32_t x, int32_t y, const BlitTarget& target, RowOp drawRow)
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
        drawRow(destination, source, endColumn - firstColumn);
    }
}

template <typename PixelOp>
void walkImage(const uint8_t* image, int32_t x, int32_t y, const BlitTarget& target, PixelOp op)
{
    walkRows(image, x, y, target, [op](uint8_t* destination, const uint8_t* source, int64_t count) {
        for (int64_t i = 0; i < count; ++i)
            destination[i] = op(destination[i], source[i]);
    });
}

int cappedShift(uint8_t shift) { return shift > 8 ? 8 : shift; }

uint8_t saturatingAdd(int d, int amount)
{
    const int sum = d + amount;
    return static_cast<uint8_t>(sum > kIntensityMax ? kIntensityMax : sum);
}

// ---- Additive members ----
// The additive members add 16 pixels at a time in byte lanes, the row's last few one by one. In
// the lanes both terms are capped at 63 before the sum (min(63, d + a) is the same then, and no
// byte sum can wrap).
constexpr int kAddBlock = 16;  // pixels added at a time

struct PlainAmount {
    [[gnu::always_inline]] int operator()(uint8_t s) const { return s; }
    [[gnu::always_inline]] U8x16 operator()(U8x16 s) const { return capped(s); }
};
struct LeftShiftedAmount {
    int count;        // 0..8
    uint8_t largest;  // 63 >> count: the largest source whose shifted value stays below 64
    [[gnu::always_inline]] int operator()(uint8_t s) const { return s << count; }
    [[gnu::always_inline]] U8x16 operator()(U8x16 s) const
    {
        return s > largest ? U8x16{} + kIntensityMax : shiftBytesLeft(s, count);
    }
};
struct RightShiftedAmount {
    int count;  // 0..8
    [[gnu::always_inline]] int operator()(uint8_t s) const { return s >> count; }
    [[gnu::always_inline]] U8x16 operator()(U8x16 s) const { return capped(shiftBytesRight(s, count)); }
};

// BlitTest.AdditiveMembersAgreeWithThePerPixelSum pins this loop to the sum of each pixel.
template <typename Amount>
QO_LOOP_BODY void addImageRows(const uint8_t* image, int32_t x, int32_t y, int64_t rowStep, Amount amount)
{
    walkRows(image, x, y, pictureTarget(rowStep), [amount](uint8_t* destination, const uint8_t* source, int64_t count) {
        int64_t i = 0;
        for (; i + kAddBlock <= count; i += kAddBlock) {
            U8x16 d, s;
            std::memcpy(&d, destination + i, sizeof d);
            std::memcpy(&s, source + i, sizeof s);
            d = capped(capped(d) + amount(s));
            std::memcpy(destination + i, &d, sizeof d);
        }
        for (; i < count; ++i)
            destination[i] = saturatingAdd(destination[i], amount(source[i]));
    });
}

QO_LOOP_BODY void addPlainBody(const uint8_t* image, int32_t x, int32_t y, int rowStep)
{
    addImageRows(image, x, y, rowStep, PlainAmount{});
}
QO_LOOP_BODY void addShlBody(const uint8_t* image, int32_t x, int32_t y, int rowStep, int count)
{
    addImageRows(image, x, y, rowStep, LeftShiftedAmount{count, static_cast<uint8_t>(kIntensityMax >> count)});
}
QO_LOOP_BODY void addShrBody(const uint8_t* image, int32_t x, int32_t y, int rowStep, int count)
{
    addImageRows(image, x, y, rowStep, RightShiftedAmount{count});
}

}  // namespace

const AddImagePass addImageBuilds[] = {plainBuild<addPlainBody>, v2Build<addPlainBody>, wideBuild<addPlainBody>};
const AddImageShiftPass addImageShlBuilds[] = {plainBuild<addShlBody>, v2Build<addShlBody>, wideBuild<addShlBody>};
const AddImageShiftPass addImageShrBuilds[] = {plainBuild<addShrBody>, v2Build<addShrBody>, wideBuild<addShrBody>};

void blitKeyed(const uint8_t* image, int32_t x, int32_t y, uint8_t key)
{
    walkImage(image, x, y, pictureTarget(1), [key](uint8_t d, uint8_t s) { return s != key ? s : d; });
}

void blitKeyedScreen(const uint8_t* image, int32_t x, int32_t y, uint8_t key)
{
    walkImage(image, x, y, screenTarget(), [key](uint8_t d, uint8_t s) { return s != key ? s : d; });
}

void blitSpriteScreen(const uint8_t* image, int32_t x, int32_t y, uint8_t key)
{
    // Sprite colours are 0..191, so the sum indexes palette entries 64..255.
    walkImage(image, x, y, screenTarget(),
              [key](uint8_t d, uint8_t s) { return s != key ? static_cast<uint8_t>(s + kSpritePaletteBase) : d; });
}

void addImageInterleaved(const uint8_t* image, int32_t x, int32_t y) { addImageLoop(image, x, y, 2); }

void addImageInterleavedShl(const uint8_t* image, int32_t x, int32_t y, uint8_t shift)
{
    addImageShlLoop(image, x, y, 2, cappedShift(shift));
}

void addImageInterleavedShr(const uint8_t* image, int32_t x, int32_t y, uint8_t shift)
{
    addImageShrLoop(image, x, y, 2, cappedShift(shift));
}

void addImageShl(const uint8_t* image, int32_t x, int32_t y, uint8_t shift)
{
    addImageShlLoop(image, x, y, 1, cappedShift(shift));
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
