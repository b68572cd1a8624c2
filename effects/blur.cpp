// The box blur, the vertical blur and the feedback zoom with its map of source addresses.
#include "effects/effects.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine3d/engine3d.h"
#include "core/debug.h"
#include "effects/lanes.h"

const uint8_t** zoomMap = nullptr;
const uint8_t zoomZeroByte = 0;

namespace {

// ---- Box blur ----
// The window sum of position p is T[p + R] - T[p - R], T being the running total of the line;
// the totals are kept modulo 65,536, which loses nothing since a window of 256 bytes sums to
// at most 65,280. The line is cut in two halves that go side by side, one in each 128-bit half
// of a 16-lane vector, so that the two running totals do not wait on each other; each half is
// done in chunks whose totals fit small tables.
//
// The bytes go in pairs, one pair to a 16-bit lane, so that no step has to widen or narrow
// them: lane j holds positions 2j and 2j + 1, and the scan of the pair sums gives the totals
// at the even positions, TE[j] = T[2j]; adding the even byte gives TO[j] = T[2j + 1]. An even
// output takes its two totals from the same one of the tables, an odd output from the other,
// and the two means go back into the low and high bytes of one lane.
constexpr int kBlurOutputs = kPictureBytes - 2 * kPictureWidth;  // 254,720: rows 398, 399 stay
constexpr int kBlurHalf = kBlurOutputs / 2;                      // outputs of each half
constexpr int kBlurChunk = 2048;                                 // outputs per chunk and half
constexpr int kBlurStep = 16;                                    // input bytes per half and scan step
static_assert(kBlurChunk % 32 == 0 && kBlurHalf % 32 == 0, "chunks are whole blocks of 32");
constexpr int kMaxRadius = 128;  // R of level 7
// Pair totals of one chunk and half: one per output pair, R + 1 more ahead, rounded up to whole
// steps, and room for the last block's reads past the end.
constexpr int kPairRoom = kBlurChunk / 2 + kMaxRadius + 1 + kBlurStep / 2 + 16;

// The wide loop scans both halves in one 16-lane vector (lanes 0..7 and 8..15, each 128-bit
// half on its own, so that every shuffle stays a single instruction); the plain and v2 loops
// scan them in two 8-lane vectors, which their instruction sets shuffle more cheaply.
// (Vectors go by reference: a 32-byte vector by value would change the calling convention
// between the builds.)
QO_LOOP_BODY void addSpreadLane3(U16x8& x) { x += __builtin_shufflevector(x, U16x8{}, 8, 8, 8, 8, 3, 3, 3, 3); }
QO_LOOP_BODY void addSpreadLane3(U16x16& x)
{
    x += __builtin_shufflevector(x, U16x16{}, 16, 16, 16, 16, 3, 3, 3, 3, 16, 16, 16, 16, 11, 11, 11, 11);
}
QO_LOOP_BODY void addSpreadLane7(U16x8& x, const U16x8& from)
{
    x += __builtin_shufflevector(from, from, 7, 7, 7, 7, 7, 7, 7, 7);
}
QO_LOOP_BODY void addSpreadLane7(U16x16& x, const U16x16& from)
{
    x += __builtin_shufflevector(from, from, 7, 7, 7, 7, 7, 7, 7, 7, 15, 15, 15, 15, 15, 15, 15, 15);
}
template <typename V>
QO_LOOP_BODY void addShiftedWithin64(V& x, int bits)
{
    typedef uint64_t Words __attribute__((vector_size(sizeof(V))));
    x += reinterpret_cast<V>(reinterpret_cast<Words>(x) << bits);
}

// One scan step of 8 byte pairs per half: the totals TE and TO of the 8 pairs, the carry moved
// on past them.
template <typename V>
QO_LOOP_BODY void scanPairs(const V& pairs, V& carry, V& evenTotals, V& oddTotals)
{
    const V even = pairs & 255;
    const V sums = even + (pairs >> 8);
    // Inclusive scan of the 8 pair sums of each half: within 64 bits by shifts of whole 64-bit
    // lanes, then lane 3 onto lanes 4..7.
    V scan = sums;
    addShiftedWithin64(scan, 16);
    addShiftedWithin64(scan, 32);
    addSpreadLane3(scan);
    evenTotals = carry + scan - sums;
    oddTotals = evenTotals + even;
    addSpreadLane7(carry, scan);
}

// BlurTest.BoxBlurIsTheRunningMeanAtEveryLevel pins this loop to the plain running sum.
template <bool Wide>
QO_LOOP_BODY void boxBlurBody(int radius, int shift)
{
    const uint8_t* line = scratchBuffer;
    // The first chunk's totals start before the picture: those samples count 0.
    alignas(32) uint8_t head[2 * kPairRoom];
    alignas(32) uint16_t evenA[kPairRoom], oddA[kPairRoom], evenB[kPairRoom], oddB[kPairRoom];
    // The totals start at an even position "lead" bytes before the chunk: R for an even R, so
    // that output 2m takes TE[m + R] - TE[m] and output 2m + 1 takes TO[m + R] - TO[m]; R + 1
    // for R = 1, so that output 2m takes TO[m + 1] - TO[m] and output 2m + 1 takes TE[m + 2] - TE[m + 1].
    const bool oddRadius = (radius & 1) != 0;
    const int lead = oddRadius ? radius + 1 : radius;
    const int oddAhead = oddRadius ? radius + 1 : radius;
    const int oddBehind = oddRadius ? 1 : 0;
    const U16x16 top = U16x16{} + kIntensityMax;
    for (int first = 0; first < kBlurHalf; first += kBlurChunk) {
        const int count = kBlurHalf - first < kBlurChunk ? kBlurHalf - first : kBlurChunk;
        const int steps = (count / 2 + radius + 2 + kBlurStep / 2 - 1) / (kBlurStep / 2);
        const uint8_t* inA = head;
        if (first >= lead) {
            inA = line + (first - lead);
        } else {
            std::memset(head, 0, lead - first);
            std::memcpy(head + (lead - first), line, kBlurStep * steps - (lead - first));
        }
        const uint8_t* inB = line + (kBlurHalf + first - lead);
        U16x16 carry = {};
        U16x8 carryA = {}, carryB = {};
        for (int k = 0; k < steps; ++k) {
            U8x16 bytesA, bytesB;
            std::memcpy(&bytesA, inA + kBlurStep * k, sizeof bytesA);
            std::memcpy(&bytesB, inB + kBlurStep * k, sizeof bytesB);
            const int at = kBlurStep / 2 * k;
            if constexpr (Wide) {
                const U16x16 pairs = reinterpret_cast<U16x16>(
                    __builtin_shufflevector(bytesA, bytesB, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                            17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31));
                U16x16 evenTotals, oddTotals;
                scanPairs(pairs, carry, evenTotals, oddTotals);
                std::memcpy(evenA + at, &evenTotals, 16);
                std::memcpy(evenB + at, reinterpret_cast<const uint8_t*>(&evenTotals) + 16, 16);
                std::memcpy(oddA + at, &oddTotals, 16);
                std::memcpy(oddB + at, reinterpret_cast<const uint8_t*>(&oddTotals) + 16, 16);
            } else {
                U16x8 evenTotalsA, oddTotalsA, evenTotalsB, oddTotalsB;
                scanPairs(reinterpret_cast<U16x8>(bytesA), carryA, evenTotalsA, oddTotalsA);
                scanPairs(reinterpret_cast<U16x8>(bytesB), carryB, evenTotalsB, oddTotalsB);
                std::memcpy(evenA + at, &evenTotalsA, 16);
                std::memcpy(evenB + at, &evenTotalsB, 16);
                std::memcpy(oddA + at, &oddTotalsA, 16);
                std::memcpy(oddB + at, &oddTotalsB, 16);
            }
        }
        for (int half = 0; half < 2; ++half) {
            const uint16_t* evenTable = half == 0 ? (oddRadius ? oddA : evenA) : (oddRadius ? oddB : evenB);
            const uint16_t* oddTable = half == 0 ? (oddRadius ? evenA : oddA) : (oddRadius ? evenB : oddB);
            uint8_t* out = workBuffer + first + half * kBlurHalf;
            for (int m = 0; m < count / 2; m += 16) {
                U16x16 evenAhead, evenBehind, oddAheadSum, oddBehindSum;
                std::memcpy(&evenAhead, evenTable + m + radius, 32);
                std::memcpy(&evenBehind, evenTable + m, 32);
                std::memcpy(&oddAheadSum, oddTable + m + oddAhead, 32);
                std::memcpy(&oddBehindSum, oddTable + m + oddBehind, 32);
                U16x16 evenMean = (evenAhead - evenBehind) >> shift;
                U16x16 oddMean = (oddAheadSum - oddBehindSum) >> shift;
                evenMean = evenMean > top ? top : evenMean;
                oddMean = oddMean > top ? top : oddMean;
                const U16x16 both = evenMean | oddMean << 8;
                std::memcpy(out + 2 * m, &both, 32);
            }
        }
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

// The plain build fetches every source byte through zoomMap, one by one: without a byte
// shuffle by a register (SSSE3) the runs below cost more than the pointer loads.
constexpr int kZoomChunk = 1024;  // pixels per chunk of the plain loop
static_assert(kPictureBytes % kZoomChunk == 0, "the picture is whole chunks");

// BlurTest.ZoomFeedbackFollowsAnyMap pins this loop to scaleTable90 of each pixel's mapped byte.
QO_LOOP_BODY void zoomMapBody()
{
    alignas(32) uint8_t source[kZoomChunk];
    for (int first = 0; first < kPictureBytes; first += kZoomChunk) {
        const uint8_t* const* map = zoomMap + first;
        for (int i = 0; i < kZoomChunk; ++i)
            source[i] = *map[i];
        dimBytes(source, workBuffer + first, kZoomChunk);
    }
}

// The v2 and wide loops read the map in runs: neighbouring pixels of a picture row take
// neighbouring source bytes (the map scales by 0.9 and turns by 8.4 degrees, so a row's source
// moves on by 0 or 1 byte per pixel and changes row every 7 or 8 pixels). A run is up to 16 pixels of one
// picture row whose sources lie in two windows of 16 bytes, A and B (for the built-in map,
// mostly one source row and the next one up); two 16-byte loads and one byte shuffle by the
// run's pattern deliver all of them. The patterns repeat (279 distinct ones for the built-in
// map), so each run names its pattern by index. Entries of zoomZeroByte take their bytes from
// the zeros allocated after the ScratchBuffer. The fields are whole 32-bit words: narrower
// ones made the loop slower.
struct ZoomRun {
    uint32_t windowA;   // offset of window A in the ScratchBuffer allocation
    uint32_t windowB;   // offset of window B
    uint32_t pattern;   // index into zoomPatterns
    uint32_t position;  // offset of the run's first pixel in its band of rows
};
constexpr int kRunMaxLength = 16;       // pixels per run, and bytes per window
constexpr int kZoomPatternRoom = 1024;  // patterns the table holds
constexpr int kZoomBandRows = 16;       // picture rows per band, shuffled into one buffer, then dimmed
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

// BlurTest.ZoomFeedbackFollowsAnyMap pins this loop to scaleTable90 of each pixel's mapped byte.
QO_LOOP_BODY void zoomRunsBody()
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

// Allocated before the program's entry, so that the start-up never meets an empty map.
const bool zoomMapAllocatedEarly = (allocateZoomMap(), true);

}  // namespace

const BoxBlurPass boxBlurBuilds[] = {plainBuild<boxBlurBody<false>>, v2Build<boxBlurBody<false>>,
                                     wideBuild<boxBlurBody<true>>};
const ZoomPass zoomBuilds[] = {plainBuild<zoomMapBody>, v2Build<zoomRunsBody>, wideBuild<zoomRunsBody>};

void boxBlur(int level)
{
    if (level < 0 || level >= kBlurLevelCount) {
        static char message[64];
        std::snprintf(message, sizeof message, "boxBlur: blur level %d is outside 0..7", level);
        fatalError(message);
    }
    std::memcpy(scratchBuffer, workBuffer, kPictureBytes);
    boxBlurLoop(blurLevels[level].radius, blurLevels[level].shift);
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
    zoomLoop();
}
