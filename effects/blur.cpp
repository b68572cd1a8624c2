// The box blur, the vertical blur and the feedback zoom with its map of source addresses.
#include "effects/effects.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "engine3d/engine3d.h"
#include "core/debug.h"
#include "effects/lanes.h"

const uint8_t** zoomMap = nullptr;
const uint8_t zoomZeroByte = 0;

namespace {

// ---- Box blur ----
// Output p is min(63, W[p] >> shift), W[p] the sum of the window s[p - R] .. s[p + R - 1]. The
// window moves on along the line: W[p + 1] = W[p] + s[p + R] - s[p - R], and over two
// positions W[p + 2] = W[p] + s[p + R] + s[p + R + 1] - s[p - R] - s[p - R + 1]. The bytes go
// in pairs, one pair to a 16-bit lane (lane j of a run holds positions p + 2j and p + 2j + 1),
// so that no step widens or narrows them: a scan across the lanes of the pair differences F
// (entering pair minus leaving pair) gives the even sums, adding the even differences E gives
// the odd ones, and the two means go back into the low and high bytes of one lane. The sums
// are exact in 16 bits: a window of 256 bytes sums to at most 65,280.
//
// The line is cut in two halves that go side by side, one in each half of the vector, so that
// every shuffle stays inside a half and the two running sums do not wait on each other. The
// bytes entering and leaving the window are read from the copy in the ScratchBuffer; where the
// window reaches before the picture, from a copy of the line's start behind zeros.
constexpr int kBlurOutputs = kPictureBytes - 2 * kPictureWidth;  // 254,720: rows 398, 399 stay
constexpr int kBlurHalf = kBlurOutputs / 2;                      // 127,360 outputs in each half
constexpr int kBlurHead = 128;                                   // zeros before the line: the largest R

// The byte lanes of a vector the size of V.
template <typename V>
using BytesOf = std::conditional_t<sizeof(V) == 16, U8x16, U8x32>;

// Inclusive scan across the lanes of each half of x, and each half's last lane (its total)
// spread over that half. Within each 64-bit word by shifts of whole words; with 128-bit halves,
// then lane 3 onto lanes 4..7 (the word's top lane spread, then moved up a word). The vectors
// go by reference: a 32-byte vector by value would change the calling convention between the
// builds.
template <typename V>
QO_LOOP_BODY void scanHalves(V& x, V& totals)
{
    typedef uint64_t Words __attribute__((vector_size(sizeof(V))));
    x += reinterpret_cast<V>(reinterpret_cast<Words>(x) << 16);
    x += reinterpret_cast<V>(reinterpret_cast<Words>(x) << 32);
    if constexpr (sizeof(V) == 16) {
        totals = __builtin_shufflevector(x, x, 3, 3, 3, 3, 7, 7, 7, 7);
    } else {
        const V spread = __builtin_shufflevector(x, x, 3, 3, 3, 3, 4, 5, 6, 7, 11, 11, 11, 11, 12, 13, 14, 15);
        x += __builtin_shufflevector(V{}, spread, 0, 1, 2, 3, 16, 17, 18, 19, 8, 9, 10, 11, 24, 25, 26, 27);
        const V high = __builtin_shufflevector(x, x, 0, 1, 2, 3, 7, 7, 7, 7, 8, 9, 10, 11, 15, 15, 15, 15);
        totals = __builtin_shufflevector(high, high, 4, 5, 6, 7, 4, 5, 6, 7, 12, 13, 14, 15, 12, 13, 14, 15);
    }
}

// The bytes at a and at b side by side, half a vector from each; and back.
QO_LOOP_BODY void loadHalves(const uint8_t* a, const uint8_t* b, U8x16& out)
{
    uint64_t low, high;
    std::memcpy(&low, a, 8);
    std::memcpy(&high, b, 8);
    out = reinterpret_cast<U8x16>(U64x2{low, high});
}
QO_LOOP_BODY void loadHalves(const uint8_t* a, const uint8_t* b, U8x32& out)
{
    U8x16 low, high;
    std::memcpy(&low, a, 16);
    std::memcpy(&high, b, 16);
    out = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                  21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
}
QO_LOOP_BODY void storeHalves(const U8x16& in, uint8_t* a, uint8_t* b)
{
    const U64x2 words = reinterpret_cast<U64x2>(in);
    const uint64_t low = words[0], high = words[1];
    std::memcpy(a, &low, 8);
    std::memcpy(b, &high, 8);
}
QO_LOOP_BODY void storeHalves(const U8x32& in, uint8_t* a, uint8_t* b)
{
    const U8x16 low = __builtin_shufflevector(in, in, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const U8x16 high = __builtin_shufflevector(in, in, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    std::memcpy(a, &low, 16);
    std::memcpy(b, &high, 16);
}

// Every bit of the vector's low half.
template <typename V>
constexpr V kLowHalf = sizeof(V) == 16 ? V{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}
                                       : V{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

// Level 0, R = 1: the floor mean of s[p - 1] and s[p], formed in bytes, s[-1] counting 0.
// BlurTest.BoxBlurIsTheRunningMeanAtEveryLevel pins this loop to the plain running sum.
template <typename V>
QO_LOOP_BODY void blurNeighbours()
{
    using Bytes = BytesOf<V>;
    constexpr int kBlock = sizeof(V);
    const Bytes top = Bytes{} + kIntensityMax;
    std::memcpy(scratchBuffer, workBuffer, kPictureBytes);
    alignas(32) uint8_t head[2 * kBlock] = {};
    std::memcpy(head + 1, scratchBuffer, kBlock);
    for (int p = 0; p < kBlurOutputs; p += kBlock) {
        Bytes current, before;
        std::memcpy(&current, scratchBuffer + p, kBlock);
        std::memcpy(&before, p == 0 ? head : scratchBuffer + p - 1, kBlock);
        const Bytes halfDifference = reinterpret_cast<Bytes>(reinterpret_cast<V>(before ^ current) >> 1) & 127;
        Bytes mean = (before & current) + halfDifference;
        mean = mean > top ? top : mean;
        std::memcpy(workBuffer + p, &mean, kBlock);
    }
}

// Levels 1..7: the running window of radius R, 2R = 2^shift.
// BlurTest.BoxBlurIsTheRunningMeanAtEveryLevel pins this loop to the plain running sum.
template <int R, int shift, typename V>
QO_LOOP_BODY void blurWindow()
{
    using Bytes = BytesOf<V>;
    constexpr int kStep = sizeof(V) / 2;  // outputs per step in each half
    const Bytes top = Bytes{} + kIntensityMax;
    std::memcpy(scratchBuffer, workBuffer, kPictureBytes);
    const uint8_t* line = scratchBuffer;
    // The line's start behind R zeros, for the steps whose leaving bytes lie before it.
    alignas(32) uint8_t head[kBlurHead + R + kStep] = {};
    std::memcpy(head + kBlurHead, line, R + kStep);
    // The windows of positions 0 and kBlurHalf, the samples before the picture counting 0.
    uint16_t firstSums[2] = {0, 0};
    for (int q = 0; q < R; ++q)
        firstSums[0] = static_cast<uint16_t>(firstSums[0] + line[q]);
    for (int q = kBlurHalf - R; q < kBlurHalf + R; ++q)
        firstSums[1] = static_cast<uint16_t>(firstSums[1] + line[q]);
    // W of the step's first position in each half, in every lane of that half.
    V sum = (V{} + firstSums[0]) & kLowHalf<V>;
    sum |= (V{} + firstSums[1]) & ~kLowHalf<V>;
    for (int p = 0; p < kBlurHalf; p += kStep) {
        Bytes entering, leaving;
        loadHalves(line + p + R, line + kBlurHalf + p + R, entering);
        loadHalves(p >= R ? line + p - R : head + kBlurHead + p - R, line + kBlurHalf + p - R, leaving);
        const V in = reinterpret_cast<V>(entering);
        const V out = reinterpret_cast<V>(leaving);
        const V evenDifference = (in & 255) - (out & 255);                 // E
        const V pairDifference = evenDifference + (in >> 8) - (out >> 8);  // F
        V scan = pairDifference, totals;
        scanHalves(scan, totals);
        const V even = sum + scan - pairDifference;  // W[p + 2j]
        const V odd = even + evenDifference;         // W[p + 2j + 1]
        sum += totals;
        // Each mean is below 256 (the sum of 2R bytes over 2R), so it fits its byte.
        Bytes mean = reinterpret_cast<Bytes>((even >> shift) | (odd >> shift) << 8);
        mean = mean > top ? top : mean;
        storeHalves(mean, workBuffer + p, workBuffer + kBlurHalf + p);
    }
}

// The level's loop, its radius and shift fixed.
template <typename V>
QO_LOOP_BODY void boxBlurBody(int level)
{
    switch (level) {
    case 0:
        blurNeighbours<V>();
        break;
    case 1:
        blurWindow<blurLevels[1].radius, blurLevels[1].shift, V>();
        break;
    case 2:
        blurWindow<blurLevels[2].radius, blurLevels[2].shift, V>();
        break;
    case 3:
        blurWindow<blurLevels[3].radius, blurLevels[3].shift, V>();
        break;
    case 4:
        blurWindow<blurLevels[4].radius, blurLevels[4].shift, V>();
        break;
    case 5:
        blurWindow<blurLevels[5].radius, blurLevels[5].shift, V>();
        break;
    case 6:
        blurWindow<blurLevels[6].radius, blurLevels[6].shift, V>();
        break;
    default:
        blurWindow<blurLevels[7].radius, blurLevels[7].shift, V>();
        break;
    }
}

// ---- Vertical blur ----
constexpr int kVerticalFirstRow = 5;   // first row written
constexpr int kVerticalLastRow = 394;  // last row written
constexpr int kVerticalAbove = 8;      // window rows above row y: y - 8 .. y - 1
constexpr int kVerticalBelow = 7;      // window rows below row y: y + 1 .. y + 7

// Row y of the copy, or nothing for rows off the picture (they count 0).
const uint8_t* copiedRow(int y) { return y >= 0 && y < kPictureHeight ? scratchBuffer + y * kPictureWidth : nullptr; }

// ---- Zoom feedback ----
// The copy is dimmed as it is taken, with the formula of scaleTable90: floor(9v / 10) =
// (v * 58983) >> 16 for every byte v (58983 exceeds 0.9 * 65536 by 0.6, too little to lift any
// v to the next whole number; the tests compare all 256 values with the table). The bytes go two
// to a 16-bit lane, each product taken in place, so that no instruction has to widen or narrow
// them. Then every picture byte takes its mapped byte of the dimmed copy (the zero byte dims to
// itself), which the ScratchBuffer keeps.
// BlurTest.ZoomFeedbackDimsEveryByteValue pins this loop to scaleTable90 of all 256 byte values.
QO_LOOP_BODY void dimBytes(const uint8_t* source, uint8_t* out)
{
    for (int i = 0; i < kPictureBytes; i += 2) {
        uint16_t pair;
        std::memcpy(&pair, source + i, 2);
        const uint16_t low = static_cast<uint16_t>(((pair & 255u) * 58983u) >> 16);
        const uint16_t high = static_cast<uint16_t>((((pair >> 8) * 58983u) >> 16) << 8);
        const uint16_t dimmed = static_cast<uint16_t>(low | high);
        std::memcpy(out + i, &dimmed, 2);
    }
}
QO_LOOP_BODY void dimCopy() { dimBytes(workBuffer, scratchBuffer); }

// The plain build fetches every byte through zoomMap, one by one: without a byte shuffle by a
// register (SSSE3) the runs below cost more than the pointer loads.
// BlurTest.ZoomFeedbackFollowsAnyMap pins this loop to scaleTable90 of each pixel's mapped byte.
QO_LOOP_BODY void zoomMapBody()
{
    dimCopy();
    const uint8_t* const* map = zoomMap;
    uint8_t* out = workBuffer;
    for (int i = 0; i < kPictureBytes; i += 4) {
        const uint32_t four = static_cast<uint32_t>(*map[i]) | static_cast<uint32_t>(*map[i + 1]) << 8 |
                              static_cast<uint32_t>(*map[i + 2]) << 16 | static_cast<uint32_t>(*map[i + 3]) << 24;
        std::memcpy(out + i, &four, 4);
    }
}

// The v2 and wide loops take the picture in blocks of 16 pixels. The map scales by 0.9 and
// turns by 8.4 degrees, so the sources of a block lie within 15 neighbouring columns of three
// neighbouring rows (a row's source moves on by 0 or 1 column per pixel and changes row every 7
// or 8 pixels). A block loads its three windows of 16 bytes, one per row, shuffles each by the
// block's pattern and keeps, byte by byte, the shuffle of the row that the pattern names. A
// pattern byte is c + 64 * (j >= 1) + 32 * (j >= 2) for column c of the window of row j, or 128
// for the zero byte, which the shuffle delivers as 0 from every row. The patterns repeat (299
// distinct ones for the built-in map), so each block names its pattern by index. A block whose
// sources fit no such windows, or whose pattern finds the table full, is a fix-up: its bytes are
// fetched one by one through zoomMap after the blocks.
constexpr int kZoomBlockPixels = 16;                               // pixels per block, and bytes per window
constexpr int kZoomBlockCount = kPictureBytes / kZoomBlockPixels;  // 16,000 blocks
constexpr int kZoomWindowRows = 3;                                 // windows per block: rows top, top + 1, top + 2
constexpr int kZoomPatternBits = 10;                               // low bits of a block's plan: its pattern
constexpr int kZoomPatternRoom = 1 << kZoomPatternBits;            // patterns the table holds
constexpr uint8_t kZoomZeroLane = 128;                             // pattern byte of a zero-byte entry
static_assert(kPictureBytes % (2 * kZoomBlockPixels) == 0, "the wide loop takes whole pairs of blocks");
static_assert((kPictureHeight + kZoomWindowRows - 1) * kPictureWidth <= kWorkBufferBytes,
              "the windows lie inside the allocation");

uint32_t zoomBlocks[kZoomBlockCount];  // plan of block b (pixels 16b..16b+15): window offset << 10 | pattern index
U8x16 zoomPatterns[kZoomPatternRoom];  // lane k: 128 (zero), or c + 64 * (j >= 1) + 32 * (j >= 2)
int zoomPatternCount = 0;              // patterns in use; pattern 0 delivers zeros
int32_t zoomFixups[kZoomBlockCount];   // the blocks fetched byte by byte, in order
int zoomFixupCount = 0;                // fix-ups in use

// Index of a pattern, added to the table if it is new; -1 when the table is full.
int findPattern(const U8x16& pattern)
{
    for (int i = 0; i < zoomPatternCount; ++i)
        if (std::memcmp(&zoomPatterns[i], &pattern, sizeof pattern) == 0)
            return i;
    if (zoomPatternCount == kZoomPatternRoom)
        return -1;
    zoomPatterns[zoomPatternCount] = pattern;
    return zoomPatternCount++;
}

// Offset in the picture of the byte an entry delivers, or -1 for the zero byte.
long sourceOffset(const uint8_t* entry)
{
    if (entry == &zoomZeroByte)
        return -1;
    const long offset = entry - scratchBuffer;
    if (offset < 0 || offset >= kPictureBytes)
        fatalError("packZoomRuns: a zoom map entry lies outside the picture in the ScratchBuffer");
    return offset;
}

// The plan of the block of pixels first..first + 15, or -1 when its sources fit no windows.
long planBlock(int first)
{
    long top = kPictureHeight, left = kPictureWidth;
    for (int k = 0; k < kZoomBlockPixels; ++k) {
        const long source = sourceOffset(zoomMap[first + k]);
        if (source >= 0) {
            top = source / kPictureWidth < top ? source / kPictureWidth : top;
            left = source % kPictureWidth < left ? source % kPictureWidth : left;
        }
    }
    U8x16 pattern;
    for (int k = 0; k < kZoomBlockPixels; ++k) {
        const long source = sourceOffset(zoomMap[first + k]);
        const long row = source / kPictureWidth - top, column = source % kPictureWidth - left;
        if (source < 0)
            pattern[k] = kZoomZeroLane;
        else if (row < kZoomWindowRows && column < kZoomBlockPixels)
            pattern[k] = static_cast<uint8_t>(column + (row >= 1 ? 64 : 0) + (row >= 2 ? 32 : 0));
        else
            return -1;
    }
    const int index = findPattern(pattern);
    const long window = top == kPictureHeight ? 0 : top * kPictureWidth + left;
    return index < 0 ? -1 : window << kZoomPatternBits | index;
}

// The window of row j of a block's plan, and its pattern.
QO_LOOP_BODY void loadPlan(uint32_t plan, int j, U8x16& window, U8x16& pattern)
{
    std::memcpy(&window, scratchBuffer + (plan >> kZoomPatternBits) + j * kPictureWidth, sizeof window);
    pattern = zoomPatterns[plan & (kZoomPatternRoom - 1)];
}

// The windows of block b, one per row, and its pattern; or those of blocks b and b + 1 side by side.
QO_LOOP_BODY void loadBlocks(int b, U8x16 (&rows)[kZoomWindowRows], U8x16& pattern)
{
    for (int j = 0; j < kZoomWindowRows; ++j)
        loadPlan(zoomBlocks[b], j, rows[j], pattern);
}
QO_LOOP_BODY void loadBlocks(int b, U8x32 (&rows)[kZoomWindowRows], U8x32& pattern)
{
    for (int j = 0; j < kZoomWindowRows; ++j) {
        U8x16 low, high, lowPattern, highPattern;
        loadPlan(zoomBlocks[b], j, low, lowPattern);
        loadPlan(zoomBlocks[b + 1], j, high, highPattern);
        joinHalves(low, high, rows[j]);
        joinHalves(lowPattern, highPattern, pattern);
    }
}

// BlurTest.ZoomFeedbackFollowsAnyMap pins this loop to scaleTable90 of each pixel's mapped byte.
template <typename Lanes>
QO_LOOP_BODY void zoomBlocksBody()
{
    dimCopy();
    constexpr int blocks = sizeof(Lanes) / kZoomBlockPixels;  // blocks per vector
    for (int b = 0; b < kZoomBlockCount; b += blocks) {
        Lanes rows[kZoomWindowRows], pattern;
        loadBlocks(b, rows, pattern);
        const Lanes second = pattern + pattern;  // top bit: the byte comes from row 1 or 2
        const Lanes third = second + second;     // top bit: the byte comes from row 2
        Lanes row0, row1, row2, bytes;
        shuffleOrZero(rows[0], pattern, row0);
        shuffleOrZero(rows[1], pattern, row1);
        shuffleOrZero(rows[2], pattern, row2);
        selectByTopBit(second, row0, row1, bytes);
        selectByTopBit(third, bytes, row2, bytes);
        std::memcpy(workBuffer + b * kZoomBlockPixels, &bytes, sizeof bytes);
    }
    for (int f = 0; f < zoomFixupCount; ++f) {
        const int first = zoomFixups[f] * kZoomBlockPixels;
        for (int i = first; i < first + kZoomBlockPixels; ++i)
            workBuffer[i] = *zoomMap[i];
    }
}

// Allocated before the program's entry, so that the start-up never meets an empty map.
const bool zoomMapAllocatedEarly = (allocateZoomMap(), true);

}  // namespace

const BoxBlurPass boxBlurBuilds[] = {plainBuild<boxBlurBody<U16x8>>, v2Build<boxBlurBody<U16x8>>,
                                     wideBuild<boxBlurBody<U16x16>>};
const ZoomPass zoomBuilds[] = {plainBuild<zoomMapBody>, v2Build<zoomBlocksBody<U8x16>>,
                               wideBuild<zoomBlocksBody<U8x32>>};

void boxBlur(int level)
{
    if (level < 0 || level >= kBlurLevelCount) {
        static char message[64];
        std::snprintf(message, sizeof message, "boxBlur: blur level %d is outside 0..7", level);
        fatalError(message);
    }
    boxBlurLoop(level);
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
    packZoomRuns();
}

void packZoomRuns()
{
    zoomPatternCount = 0;
    findPattern(U8x16{} + kZoomZeroLane);
    zoomFixupCount = 0;
    for (int b = 0; b < kZoomBlockCount; ++b) {
        const long plan = planBlock(b * kZoomBlockPixels);
        zoomBlocks[b] = plan < 0 ? 0 : static_cast<uint32_t>(plan);
        if (plan < 0)
            zoomFixups[zoomFixupCount++] = b;
    }
}

void applyZoomFeedback() { zoomLoop(); }
