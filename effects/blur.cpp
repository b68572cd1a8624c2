// The box blur, the vertical blur and the feedback zoom with its map of source addresses.
#include "effects/effects.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine3d/engine3d.h"
#include "shell/debug.h"

const uint8_t** zoomMap = nullptr;
const uint8_t zoomZeroByte = 0;

namespace {

// ---- Box blur ----
// The window sum of position p is P[p + R] - P[p - R], P being the running total of the line;
// both totals are kept modulo 65,536, which loses nothing since a window of 256 bytes sums to
// at most 65,280. The line is done in chunks whose totals fit a small table; each chunk's
// totals come from a prefix scan of 16 bytes at a time, and the outputs from a subtraction of
// the table against itself shifted by 2R.
typedef uint16_t U16x8 __attribute__((vector_size(16)));
typedef uint8_t U8x16 __attribute__((vector_size(16)));

constexpr int kBlurOutputs = kPictureBytes - 2 * kPictureWidth;  // 254,720: rows 398, 399 stay
constexpr int kBlurChunk = 2048;                                 // outputs per chunk
static_assert(kBlurChunk % 16 == 0 && kBlurOutputs % 16 == 0, "chunks are whole blocks of 16");
constexpr int kMaxWindow = 256;                                  // 2R of level 7
// Running totals of one chunk: P[0] = 0 and one per input byte, rounded up to whole blocks.
constexpr int kTotalsRoom = kBlurChunk + kMaxWindow + 32;

QO_LOOP_BODY U16x8 prefixOf8(U16x8 x)
{
    const U16x8 zero = {};
    x += __builtin_shufflevector(zero, x, 0, 8, 9, 10, 11, 12, 13, 14);
    x += __builtin_shufflevector(zero, x, 0, 1, 8, 9, 10, 11, 12, 13);
    x += __builtin_shufflevector(zero, x, 0, 1, 2, 3, 8, 9, 10, 11);
    return x;
}

// totals[k] = in[0] + ... + in[k - 1] mod 65,536 for k = 0 .. 16 * blocks.
QO_LOOP_BODY void runningTotals(const uint8_t* in, int blocks, uint16_t* totals)
{
    const U8x16 zeroBytes = {};
    U16x8 carry = {};
    totals[0] = 0;
    for (int b = 0; b < blocks; ++b) {
        U8x16 bytes;
        std::memcpy(&bytes, in + 16 * b, 16);
        U16x8 low = reinterpret_cast<U16x8>(__builtin_shufflevector(
            bytes, zeroBytes, 0, 16, 1, 16, 2, 16, 3, 16, 4, 16, 5, 16, 6, 16, 7, 16));
        U16x8 high = reinterpret_cast<U16x8>(__builtin_shufflevector(
            bytes, zeroBytes, 8, 16, 9, 16, 10, 16, 11, 16, 12, 16, 13, 16, 14, 16, 15, 16));
        low = prefixOf8(low) + carry;
        high = prefixOf8(high) + __builtin_shufflevector(low, low, 7, 7, 7, 7, 7, 7, 7, 7);
        carry = __builtin_shufflevector(high, high, 7, 7, 7, 7, 7, 7, 7, 7);
        std::memcpy(totals + 1 + 16 * b, &low, 16);
        std::memcpy(totals + 9 + 16 * b, &high, 16);
    }
}

// out[i] = min(63, (totals[i + window] - totals[i]) >> shift), count a multiple of 16.
QO_LOOP_BODY void windowMeans(const uint16_t* totals, int window, int shift, int count, uint8_t* out)
{
    const U16x8 top = {63, 63, 63, 63, 63, 63, 63, 63};
    for (int i = 0; i < count; i += 16) {
        U16x8 a0, a1, b0, b1;
        std::memcpy(&a0, totals + i + window, 16);
        std::memcpy(&a1, totals + i + 8 + window, 16);
        std::memcpy(&b0, totals + i, 16);
        std::memcpy(&b1, totals + i + 8, 16);
        U16x8 m0 = (a0 - b0) >> shift;
        U16x8 m1 = (a1 - b1) >> shift;
        m0 = m0 > top ? top : m0;
        m1 = m1 > top ? top : m1;
        const U8x16 packed = __builtin_shufflevector(reinterpret_cast<U8x16>(m0), reinterpret_cast<U8x16>(m1),
                                                     0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
        std::memcpy(out + i, &packed, 16);
    }
}

QO_LOOP_BODY void boxBlurLoop(int radius, int shift)
{
    const uint8_t* line = scratchBuffer;
    const int window = 2 * radius;
    // The first chunk's window starts R bytes before the picture: those count 0.
    alignas(16) uint8_t head[kMaxWindow / 2 + kBlurChunk + kMaxWindow + 32];
    alignas(16) uint16_t totals[kTotalsRoom];
    for (int first = 0; first < kBlurOutputs; first += kBlurChunk) {
        const int count = kBlurOutputs - first < kBlurChunk ? kBlurOutputs - first : kBlurChunk;
        // Inputs first - R .. first + count + R - 2 give totals[0 .. count + 2R - 1].
        const int blocks = (count + window + 15) / 16;
        const uint8_t* in = head;
        if (first >= radius) {
            in = line + (first - radius);
        } else {
            std::memset(head, 0, radius - first);
            std::memcpy(head + (radius - first), line, 16 * blocks - (radius - first));
        }
        runningTotals(in, blocks, totals);
        windowMeans(totals, window, shift, count, workBuffer + first);
    }
}

void boxBlurBase(int radius, int shift) { boxBlurLoop(radius, shift); }
QO_WIDE_TARGET void boxBlurWide(int radius, int shift) { boxBlurLoop(radius, shift); }

// ---- Vertical blur ----
constexpr int kVerticalFirstRow = 5;    // first row written
constexpr int kVerticalLastRow = 394;   // last row written
constexpr int kVerticalAbove = 8;       // window rows y - 8 .. y + 7
constexpr int kVerticalBelow = 7;

// Row y of the copy, or nothing for rows off the picture (they count 0).
const uint8_t* copiedRow(int y)
{
    return y >= 0 && y < kPictureHeight ? scratchBuffer + y * kPictureWidth : nullptr;
}

// ---- Zoom feedback ----
// Each chunk fetches its source bytes through the map one by one (the part that cannot be
// vectorised), then dims them all at once with the formula of scaleTable90: floor(9v / 10) =
// (v * 58983) >> 16 for every byte v (58983 exceeds 0.9 * 65536 by 0.6, too little to lift
// any v to the next whole number; the tests compare all 256 values with the table).
constexpr int kZoomChunk = 1024;  // pixels per chunk
static_assert(kPictureBytes % kZoomChunk == 0, "the picture is whole chunks");

QO_LOOP_BODY void zoomLoop()
{
    alignas(32) uint8_t source[kZoomChunk];
    for (int first = 0; first < kPictureBytes; first += kZoomChunk) {
        const uint8_t* const* map = zoomMap + first;
        for (int i = 0; i < kZoomChunk; ++i)
            source[i] = *map[i];
        uint8_t* out = workBuffer + first;
        for (int i = 0; i < kZoomChunk; ++i)
            out[i] = static_cast<uint8_t>((static_cast<uint32_t>(source[i]) * 58983u) >> 16);
    }
}

void zoomBase() { zoomLoop(); }
QO_WIDE_TARGET void zoomWide() { zoomLoop(); }

// Allocated before the program's entry, so that the start-up never meets an empty map.
const bool zoomMapAllocatedEarly = (allocateZoomMap(), true);

}  // namespace

void boxBlur(int level)
{
    if (level < 0 || level >= kBlurLevelCount) {
        static char message[64];
        std::snprintf(message, sizeof message, "boxBlur: blur level %d is outside 0..7", level);
        fatalError(message);
    }
    std::memcpy(scratchBuffer, workBuffer, kPictureBytes);
    const BlurLevel& chosen = blurLevels[level];
    if (wideLoopsAvailable())
        boxBlurWide(chosen.radius, chosen.shift);
    else
        boxBlurBase(chosen.radius, chosen.shift);
}

void verticalBlur16()
{
    std::memcpy(scratchBuffer, workBuffer, kPictureBytes);
    // Column sums of the window, carried down the picture: add the row entering below, take
    // away the row leaving above.
    uint16_t sums[kPictureWidth] = {};
    for (int y = kVerticalFirstRow - kVerticalAbove; y < kVerticalFirstRow + kVerticalBelow; ++y)
        if (const uint8_t* row = copiedRow(y))
            for (int x = 0; x < kPictureWidth; ++x)
                sums[x] = static_cast<uint16_t>(sums[x] + row[x]);
    for (int y = kVerticalFirstRow; y <= kVerticalLastRow; ++y) {
        if (const uint8_t* entering = copiedRow(y + kVerticalBelow))
            for (int x = 0; x < kPictureWidth; ++x)
                sums[x] = static_cast<uint16_t>(sums[x] + entering[x]);
        uint8_t* out = workBuffer + y * kPictureWidth;
        for (int x = 0; x < kPictureWidth; ++x)
            out[x] = static_cast<uint8_t>(sums[x] >> 4);
        if (const uint8_t* leaving = copiedRow(y - kVerticalAbove))
            for (int x = 0; x < kPictureWidth; ++x)
                sums[x] = static_cast<uint16_t>(sums[x] - leaving[x]);
    }
}

void allocateZoomMap()
{
    if (zoomMap != nullptr)
        return;
    zoomMap = new (std::nothrow) const uint8_t*[kZoomMapEntries];
    if (zoomMap == nullptr)
        fatalError("out of memory for the zoom map");
}

void buildZoomMap()
{
    if (scratchBuffer == nullptr)
        fatalError("buildZoomMap ran before the picture buffers were allocated");
    allocateZoomMap();
    deformAngleZ = kZoomAngle;
    loadDeformRotation();
    int i = 0;
    for (int y = -kPictureHeight / 2; y < kPictureHeight / 2; ++y) {
        for (int x = -kPictureWidth / 2; x < kPictureWidth / 2; ++x) {
            currentPoint.x = x * kZoomScale;
            currentPoint.y = y * kZoomScale;
            rotateZ();
            // |x'|, |y'| stay below 400: the conversions are exact roundings, ties to even.
            const int rx = static_cast<int>(std::nearbyint(currentPoint.x)) + kPictureWidth / 2;
            const int ry = static_cast<int>(std::nearbyint(currentPoint.y)) + kPictureHeight / 2;
            const bool inside = rx >= 0 && rx < kPictureWidth && ry >= 0 && ry < kPictureHeight;
            zoomMap[i++] = inside ? scratchBuffer + ry * kPictureWidth + rx : &zoomZeroByte;
        }
    }
}

void applyZoomFeedback()
{
    std::memcpy(scratchBuffer, workBuffer, kPictureBytes);
    if (wideLoopsAvailable())
        zoomWide();
    else
        zoomBase();
}
