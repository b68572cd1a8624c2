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
// at most 65,280. The line is cut in two halves that go side by side, one in each half of a
// 16-lane vector, so that the two running totals do not wait on each other; each half is done
// in chunks whose totals fit a small table: a prefix scan of 8 bytes per half at a time, then
// the outputs as the table minus itself shifted by 2R.
typedef uint16_t U16x8 __attribute__((vector_size(16)));
typedef uint16_t U16x16 __attribute__((vector_size(32)));
typedef uint8_t U8x8 __attribute__((vector_size(8)));
typedef uint8_t U8x16 __attribute__((vector_size(16)));

constexpr int kBlurOutputs = kPictureBytes - 2 * kPictureWidth;  // 254,720: rows 398, 399 stay
constexpr int kBlurHalf = kBlurOutputs / 2;                      // outputs of each half
constexpr int kBlurChunk = 2048;                                 // outputs per chunk and half
static_assert(kBlurChunk % 16 == 0 && kBlurHalf % 16 == 0, "chunks are whole blocks of 16");
constexpr int kMaxWindow = 256;                                  // 2R of level 7
// Running totals of one chunk: P[0] = 0 and one per input byte, rounded up to whole steps.
constexpr int kTotalsRoom = kBlurChunk + kMaxWindow + 16;

// The prefix sums of lanes 0..7 and of lanes 8..15, each half on its own (shifts within the
// two 128-bit halves, single instructions with AVX2).
QO_LOOP_BODY void prefixOfHalves(U16x16& x)
{
    const U16x16 zero = {};
    x += __builtin_shufflevector(zero, x, 0, 16, 17, 18, 19, 20, 21, 22, 0, 24, 25, 26, 27, 28, 29, 30);
    x += __builtin_shufflevector(zero, x, 0, 1, 16, 17, 18, 19, 20, 21, 0, 1, 24, 25, 26, 27, 28, 29);
    x += __builtin_shufflevector(zero, x, 0, 1, 2, 3, 16, 17, 18, 19, 0, 1, 2, 3, 24, 25, 26, 27);
}

// The same on one 8-lane vector: byte shifts of a 16-byte register for the baseline build,
// which splits 32-byte shuffles into single lanes.
QO_LOOP_BODY void prefixOf8(U16x8& x)
{
    const U16x8 zero = {};
    x += __builtin_shufflevector(zero, x, 0, 8, 9, 10, 11, 12, 13, 14);
    x += __builtin_shufflevector(zero, x, 0, 1, 8, 9, 10, 11, 12, 13);
    x += __builtin_shufflevector(zero, x, 0, 1, 2, 3, 8, 9, 10, 11);
}

QO_LOOP_BODY U16x8 widen8(const uint8_t* in)
{
    U8x8 bytes;
    std::memcpy(&bytes, in, 8);
    return __builtin_convertvector(bytes, U16x8);
}

// totalsA[k] = inA[0] + ... + inA[k - 1] mod 65,536 for k = 0 .. 8 * steps, and the same for B.
template <bool Wide>
QO_LOOP_BODY void runningTotals(const uint8_t* inA, const uint8_t* inB, int steps, uint16_t* totalsA, uint16_t* totalsB)
{
    totalsA[0] = 0;
    totalsB[0] = 0;
    if constexpr (Wide) {
        U16x16 carry = {};
        for (int s = 0; s < steps; ++s) {
            U8x8 bytesA, bytesB;
            std::memcpy(&bytesA, inA + 8 * s, 8);
            std::memcpy(&bytesB, inB + 8 * s, 8);
            const U8x16 bytes = __builtin_shufflevector(bytesA, bytesB, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
            U16x16 sums = __builtin_convertvector(bytes, U16x16);
            prefixOfHalves(sums);
            sums += carry;
            carry = __builtin_shufflevector(sums, sums, 7, 7, 7, 7, 7, 7, 7, 7, 15, 15, 15, 15, 15, 15, 15, 15);
            std::memcpy(totalsA + 1 + 8 * s, &sums, 16);
            std::memcpy(totalsB + 1 + 8 * s, reinterpret_cast<const uint8_t*>(&sums) + 16, 16);
        }
    } else {
        U16x8 carryA = {}, carryB = {};
        for (int s = 0; s < steps; ++s) {
            U16x8 sumsA = widen8(inA + 8 * s);
            U16x8 sumsB = widen8(inB + 8 * s);
            prefixOf8(sumsA);
            prefixOf8(sumsB);
            sumsA += carryA;
            sumsB += carryB;
            carryA = __builtin_shufflevector(sumsA, sumsA, 7, 7, 7, 7, 7, 7, 7, 7);
            carryB = __builtin_shufflevector(sumsB, sumsB, 7, 7, 7, 7, 7, 7, 7, 7);
            std::memcpy(totalsA + 1 + 8 * s, &sumsA, 16);
            std::memcpy(totalsB + 1 + 8 * s, &sumsB, 16);
        }
    }
}

// out[i] = min(63, (totals[i + window] - totals[i]) >> shift), count a multiple of 16.
QO_LOOP_BODY void windowMeans(const uint16_t* totals, int window, int shift, int count, uint8_t* out)
{
    const U16x16 top = {63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};
    for (int i = 0; i < count; i += 16) {
        U16x16 ahead, behind;
        std::memcpy(&ahead, totals + i + window, 32);
        std::memcpy(&behind, totals + i, 32);
        U16x16 mean = (ahead - behind) >> shift;
        mean = mean > top ? top : mean;
        const U8x16 bytes = __builtin_convertvector(mean, U8x16);
        std::memcpy(out + i, &bytes, 16);
    }
}

template <bool Wide>
QO_LOOP_BODY void boxBlurLoop(int radius, int shift)
{
    const uint8_t* line = scratchBuffer;
    const int window = 2 * radius;
    // The first chunk's window starts R bytes before the picture: those count 0.
    alignas(32) uint8_t head[kMaxWindow / 2 + kTotalsRoom];
    alignas(32) uint16_t totalsA[kTotalsRoom];
    alignas(32) uint16_t totalsB[kTotalsRoom];
    for (int first = 0; first < kBlurHalf; first += kBlurChunk) {
        const int count = kBlurHalf - first < kBlurChunk ? kBlurHalf - first : kBlurChunk;
        // Inputs first - R .. first + count + R - 2 give totals[0 .. count + 2R - 1].
        const int steps = (count + window + 7) / 8;
        const uint8_t* inA = head;
        if (first >= radius) {
            inA = line + (first - radius);
        } else {
            std::memset(head, 0, radius - first);
            std::memcpy(head + (radius - first), line, 8 * steps - (radius - first));
        }
        const uint8_t* inB = line + (kBlurHalf + first - radius);
        runningTotals<Wide>(inA, inB, steps, totalsA, totalsB);
        windowMeans(totalsA, window, shift, count, workBuffer + first);
        windowMeans(totalsB, window, shift, count, workBuffer + kBlurHalf + first);
    }
}

void boxBlurBase(int radius, int shift) { boxBlurLoop<false>(radius, shift); }
QO_WIDE_TARGET void boxBlurWide(int radius, int shift) { boxBlurLoop<true>(radius, shift); }

// ---- Vertical blur ----
constexpr int kVerticalFirstRow = 5;    // first row written
constexpr int kVerticalLastRow = 394;   // last row written
constexpr int kVerticalAbove = 8;       // window rows above row y: y - 8 .. y - 1
constexpr int kVerticalBelow = 7;       // window rows below row y: y + 1 .. y + 7

// Row y of the copy, or nothing for rows off the picture (they count 0).
const uint8_t* copiedRow(int y)
{
    return y >= 0 && y < kPictureHeight ? scratchBuffer + y * kPictureWidth : nullptr;
}

// ---- Zoom feedback ----
// Both loops dim with the formula of scaleTable90: floor(9v / 10) = (v * 58983) >> 16 for every
// byte v (58983 exceeds 0.9 * 65536 by 0.6, too little to lift any v to the next whole number;
// the tests compare all 256 values with the table). The bytes go two to a 16-bit lane, each
// product taken in place, so that no instruction has to widen or narrow them.
QO_LOOP_BODY void dimBytes(const uint8_t* source, uint8_t* out, int count)
{
    for (int i = 0; i < count; i += 2) {
        uint16_t pair;
        std::memcpy(&pair, source + i, 2);
        const uint16_t low = static_cast<uint16_t>(((pair & 255u) * 58983u) >> 16);
        const uint16_t high = static_cast<uint16_t>((((pair >> 8) * 58983u) >> 16) << 8);
        const uint16_t dimmed = static_cast<uint16_t>(low | high);
        std::memcpy(out + i, &dimmed, 2);
    }
}

// The plain loop fetches every source byte through zoomMap, one by one.
constexpr int kZoomChunk = 1024;  // pixels per chunk of the plain loop
static_assert(kPictureBytes % kZoomChunk == 0, "the picture is whole chunks");

void zoomBase()
{
    alignas(32) uint8_t source[kZoomChunk];
    for (int first = 0; first < kPictureBytes; first += kZoomChunk) {
        const uint8_t* const* map = zoomMap + first;
        for (int i = 0; i < kZoomChunk; ++i)
            source[i] = *map[i];
        dimBytes(source, workBuffer + first, kZoomChunk);
    }
}

// The wide loop reads the map in runs: neighbouring pixels of a picture row take neighbouring
// source bytes (the map scales by 0.9 and turns by 8.4 degrees, so a row's source moves on by
// 0 or 1 byte per pixel and changes row every 7 or 8 pixels). A run is up to 16 pixels of one
// picture row whose sources lie in two windows of 16 bytes, A and B (for the built-in map,
// mostly one source row and the next one up); two 16-byte loads and one byte shuffle by the
// run's pattern deliver all of them. The patterns repeat (279 distinct ones for the built-in
// map), so each run names its pattern by index. Entries of zoomZeroByte take their bytes from
// the zeros allocated after the ScratchBuffer.
struct ZoomRun {
    uint32_t windowA;   // offset of window A in the ScratchBuffer allocation
    uint32_t windowB;   // offset of window B
    uint32_t pattern;   // index into zoomPatterns
    uint32_t position;  // offset of the run's first pixel in its band of rows
};
constexpr int kRunMaxLength = 16;                  // pixels per run, and bytes per window
constexpr int kZoomPatternRoom = 1024;             // patterns the table holds
constexpr int kZoomBandRows = 16;                  // picture rows per band, shuffled into one buffer, then dimmed
constexpr int kZoomBands = kPictureHeight / kZoomBandRows;
constexpr int kZoomZeroOffset = kWorkBufferBytes;  // the zeros after the ScratchBuffer's 500 rows
static_assert(kPictureHeight % kZoomBandRows == 0, "the picture is whole bands");
static_assert(kScratchZeroBytes >= kRunMaxLength, "the zero window is whole");

ZoomRun zoomRuns[kPictureBytes];       // the runs of rows 0..399 in order; at most one per pixel
int zoomBandRuns[kZoomBands + 1];      // index of the first run of each band; the last: the run count
U8x16 zoomPatterns[kZoomPatternRoom];  // byte k of a run = byte p[k] of A (p < 16) or p[k] - 16 of B
int zoomPatternCount = 0;              // patterns in use; pattern 0 is all zeros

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

// Offset in the ScratchBuffer allocation of the byte an entry delivers.
long sourceOffset(const uint8_t* entry)
{
    if (entry == &zoomZeroByte)
        return kZoomZeroOffset;
    const long offset = entry - scratchBuffer;
    if (offset < 0 || offset >= kPictureBytes)
        fatalError("packZoomRuns: a zoom map entry lies outside the picture in the ScratchBuffer");
    return offset;
}

QO_LOOP_BODY void zoomRunsLoop()
{
    // Each run stores all 16 shuffled bytes and the next run overwrites what lies beyond its
    // length; the band's last run spills into the spare 16 bytes.
    alignas(32) uint8_t band[kZoomBandRows * kPictureWidth + kRunMaxLength];
    for (int j = 0; j < kZoomBands; ++j) {
        for (int i = zoomBandRuns[j]; i < zoomBandRuns[j + 1]; ++i) {
            const ZoomRun& run = zoomRuns[i];
            U8x16 a, b;
            std::memcpy(&a, scratchBuffer + run.windowA, sizeof a);
            std::memcpy(&b, scratchBuffer + run.windowB, sizeof b);
            const U8x16 bytes = __builtin_shuffle(a, b, zoomPatterns[run.pattern]);
            std::memcpy(band + run.position, &bytes, sizeof bytes);
        }
        dimBytes(band, workBuffer + j * kZoomBandRows * kPictureWidth, kZoomBandRows * kPictureWidth);
    }
}

QO_WIDE_TARGET void zoomWide() { zoomRunsLoop(); }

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
    packZoomRuns();
}

void packZoomRuns()
{
    zoomPatternCount = 0;
    findPattern(U8x16{});
    int count = 0;
    for (int y = 0; y < kPictureHeight; ++y) {
        if (y % kZoomBandRows == 0)
            zoomBandRuns[y / kZoomBandRows] = count;
        const uint8_t* const* entries = zoomMap + y * kPictureWidth;
        for (int x = 0; x < kPictureWidth;) {
            // Window A starts at the first pixel's source and B at the first that misses A;
            // the run ends at the first pixel that misses both.
            const long windowA = sourceOffset(entries[x]);
            long windowB = -1;
            U8x16 pattern = {};
            int length = 1;
            for (; length < kRunMaxLength && x + length < kPictureWidth; ++length) {
                const long source = sourceOffset(entries[x + length]);
                if (source >= windowA && source < windowA + kRunMaxLength) {
                    pattern[length] = static_cast<uint8_t>(source - windowA);
                    continue;
                }
                if (windowB < 0)
                    windowB = source;
                if (source < windowB || source >= windowB + kRunMaxLength)
                    break;
                pattern[length] = static_cast<uint8_t>(kRunMaxLength + source - windowB);
            }
            int index = findPattern(pattern);
            if (index < 0) {
                // A full pattern table: this pixel alone, with the all-zero pattern.
                index = 0;
                length = 1;
            }
            zoomRuns[count++] = {static_cast<uint32_t>(windowA), static_cast<uint32_t>(windowB < 0 ? windowA : windowB),
                                 static_cast<uint32_t>(index),
                                 static_cast<uint32_t>(y % kZoomBandRows * kPictureWidth + x)};
            x += length;
        }
    }
    zoomBandRuns[kZoomBands] = count;
}

void applyZoomFeedback()
{
    std::memcpy(scratchBuffer, workBuffer, kPictureBytes);
    if (wideLoopsAvailable())
        zoomWide();
    else
        zoomBase();
}
