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
// Output p is min(63, W[p] >> shift), W[p] the sum of the window s[p - R] .. s[p + R - 1]. With
// P(y) the sum of the bytes before position y, taken modulo 65,536 (samples before the picture
// count 0), W[p] = P(p + R) - P(p - R) exactly, since a window of 256 bytes sums to at most
// 65,280. The bytes go in pairs, one pair to a 16-bit lane (lane j holds positions 2j and
// 2j + 1), so that no step widens or narrows them: a scan of the pair sums across the lanes gives
// P at the even positions after each pair, and taking away each pair's second byte gives P at the
// odd positions inside it. The window sums of the even and of the odd outputs are then each one
// difference of two loads of those sums, R lanes apart, and the two means go back into the low
// and high bytes of one lane.
//
// The line goes in blocks whose sums stay in the L1 cache. One loop takes the copy into the
// ScratchBuffer as it reads the bytes, forms their sums kBlurLead pairs ahead of what the window
// needs (so that no load of the sums waits for a store just made), and writes the outputs.
constexpr int kBlurOutputs = kPictureBytes - 2 * kPictureWidth;  // 254,720: rows 398, 399 stay
constexpr int kBlurBlock = 8192;                                 // outputs per block, but the last (768)
constexpr int kBlurKeep = 80;                   // pairs kept before a block's first: R / 2 + 1 at most, in vectors
constexpr int kBlurLead = 64;                   // pairs summed beyond what the window needs
constexpr int kBlurAheadRoom = 64 + kBlurLead;  // pairs summed past a block's own: R / 2 in vectors, and the lead
constexpr int kBlurRoom = kBlurKeep + kBlurBlock / 2 + kBlurAheadRoom;  // entries of each sum table

// Entry i holds pair k = b / 2 - kBlurKeep + i of the line, b the block's first output.
alignas(64) uint16_t pairEnds[kBlurRoom];  // P(2k + 2): the bytes 0 .. 2k + 1 summed, modulo 65,536
alignas(64) uint16_t pairMids[kBlurRoom];  // P(2k + 1): the bytes 0 .. 2k summed, modulo 65,536

// The byte lanes of a vector the size of V.
template <typename V>
using BytesOf = std::conditional_t<sizeof(V) == 16, U8x16, U8x32>;

// Inclusive scan across the lanes of each 128-bit half of x: lane i gains the lanes below it,
// by moves of 1, 2 and 4 lanes that take zeros in from below (one byte alignment each). The
// vectors go by reference: a 32-byte vector by value would change the calling convention
// between the builds.
QO_LOOP_BODY void scanHalves(U16x8& x)
{
    const U16x8 zero{};
    x += __builtin_shufflevector(zero, x, 7, 8, 9, 10, 11, 12, 13, 14);
    x += __builtin_shufflevector(zero, x, 6, 7, 8, 9, 10, 11, 12, 13);
    x += __builtin_shufflevector(zero, x, 4, 5, 6, 7, 8, 9, 10, 11);
}
QO_LOOP_BODY void scanHalves(U16x16& x)
{
    const U16x16 zero{};
    x += __builtin_shufflevector(zero, x, 7, 16, 17, 18, 19, 20, 21, 22, 15, 24, 25, 26, 27, 28, 29, 30);
    x += __builtin_shufflevector(zero, x, 6, 7, 16, 17, 18, 19, 20, 21, 14, 15, 24, 25, 26, 27, 28, 29);
    x += __builtin_shufflevector(zero, x, 4, 5, 6, 7, 16, 17, 18, 19, 12, 13, 14, 15, 24, 25, 26, 27);
}

// The last lane of each half of x (its total, after the scan) spread over that half.
QO_LOOP_BODY void spreadLastOfHalves(const U16x8& x, U16x8& out)
{
    out = __builtin_shufflevector(x, x, 7, 7, 7, 7, 7, 7, 7, 7);
}
QO_LOOP_BODY void spreadLastOfHalves(const U16x16& x, U16x16& out)
{
    out = __builtin_shufflevector(x, x, 7, 7, 7, 7, 7, 7, 7, 7, 15, 15, 15, 15, 15, 15, 15, 15);
}

// What the sums of one vector of pairs add to those before them. With one half, carry is the
// total of all earlier vectors. With two, carry holds that total in the low half and the total
// up to the vector's own low half in the high half: from vector v - 1 to v it gains the two
// halves' totals of v - 1 in the low half, and the high total of v - 1 and the low total of v in
// the high half. previous holds the totals of v - 1, spread (zero before the first vector).
QO_LOOP_BODY void carryOn(U16x8& carry, const U16x8& previous, const U16x8&) { carry += previous; }
QO_LOOP_BODY void carryOn(U16x16& carry, const U16x16& previous, const U16x16& totals)
{
    carry += previous +
             __builtin_shufflevector(previous, totals, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23);
}

// One vector of pairs: the bytes at from go to copy, and their sums P(2k + 2) and P(2k + 1) to
// ends and mids.
template <typename V>
QO_LOOP_BODY void sumPairs(const uint8_t* from, uint8_t* copy, uint16_t* ends, uint16_t* mids, V& carry, V& previous)
{
    V pairs;
    std::memcpy(&pairs, from, sizeof pairs);
    std::memcpy(copy, &pairs, sizeof pairs);
    const V second = pairs >> 8;
    V scan = (pairs & 255) + second, totals;
    scanHalves(scan);
    spreadLastOfHalves(scan, totals);
    carryOn(carry, previous, totals);
    previous = totals;
    const V endSums = carry + scan;
    const V midSums = endSums - second;
    std::memcpy(ends, &endSums, sizeof endSums);
    std::memcpy(mids, &midSums, sizeof midSums);
}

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

// Levels 1..7: the window of radius R, 2R = 2^shift, from the sums of the pairs.
// BlurTest.BoxBlurIsTheRunningMeanAtEveryLevel pins this loop to the plain running sum.
template <int R, int shift, typename V>
QO_LOOP_BODY void blurWindow()
{
    using Bytes = BytesOf<V>;
    constexpr int kLanes = sizeof(V) / 2;                                       // pairs per vector
    constexpr int kAhead = (R / 2 + kLanes - 1) / kLanes * kLanes + kBlurLead;  // pairs summed past the block's
    static_assert(R / 2 + 1 <= kBlurKeep && kAhead <= kBlurAheadRoom, "the sum tables hold every window");
    const Bytes top = Bytes{} + kIntensityMax;
    const uint8_t* line = workBuffer;  // each byte is read, 2 * kAhead bytes ahead, before its output is written
    // The pairs before the picture sum to 0; then the pairs up to kAhead.
    std::memset(pairEnds, 0, sizeof pairEnds[0] * kBlurKeep);
    std::memset(pairMids, 0, sizeof pairMids[0] * kBlurKeep);
    V carry{}, previous{};
    for (int k = 0; k < kAhead; k += kLanes)
        sumPairs(line + 2 * k, scratchBuffer + 2 * k, pairEnds + kBlurKeep + k, pairMids + kBlurKeep + k, carry,
                 previous);
    for (int b = 0; b < kBlurOutputs; b += kBlurBlock) {
        const int pairs = (kBlurOutputs - b < kBlurBlock ? kBlurOutputs - b : kBlurBlock) / 2;
        const uint16_t* ends = pairEnds + kBlurKeep;  // pair b / 2
        const uint16_t* mids = pairMids + kBlurKeep;
        for (int j = 0; j < pairs; j += kLanes) {
            const int ahead = b + 2 * (j + kAhead);
            sumPairs(line + ahead, scratchBuffer + ahead, pairEnds + kBlurKeep + kAhead + j,
                     pairMids + kBlurKeep + kAhead + j, carry, previous);
            // Outputs b + 2j + 2i (even) and b + 2j + 2i + 1 (odd), i the lane.
            V evenEnd, evenStart, oddEnd, oddStart;
            std::memcpy(&evenEnd, ends + j + R / 2 - 1, sizeof evenEnd);
            std::memcpy(&evenStart, ends + j - R / 2 - 1, sizeof evenStart);
            std::memcpy(&oddEnd, mids + j + R / 2, sizeof oddEnd);
            std::memcpy(&oddStart, mids + j - R / 2, sizeof oddStart);
            const V even = evenEnd - evenStart;
            const V odd = oddEnd - oddStart;
            // Each mean is below 256 (the sum of 2R bytes over 2R), so it fits its byte.
            Bytes mean = reinterpret_cast<Bytes>((even >> shift) | ((odd << (8 - shift)) & 0xFF00));
            mean = mean > top ? top : mean;
            std::memcpy(workBuffer + b + 2 * j, &mean, sizeof mean);
        }
        // The next block starts kBlurKeep pairs before its first, with the sums ahead of it.
        std::memcpy(pairEnds, pairEnds + pairs, sizeof pairEnds[0] * (kBlurKeep + kAhead));
        std::memcpy(pairMids, pairMids + pairs, sizeof pairMids[0] * (kBlurKeep + kAhead));
    }
    const int copied = kBlurOutputs + 2 * kAhead;
    std::memcpy(scratchBuffer + copied, workBuffer + copied, kPictureBytes - copied);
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

const uint8_t zeroRow[kPictureWidth] = {};  // what a row off the picture adds to the window: 0

// Row y of the copy, or the zero row for rows off the picture (they count 0).
const uint8_t* copiedRow(int y) { return y >= 0 && y < kPictureHeight ? scratchBuffer + y * kPictureWidth : zeroRow; }

// Row y copied into the ScratchBuffer and then that copy, or the zero row off the picture.
const uint8_t* enterRow(int y)
{
    if (y >= 0 && y < kPictureHeight)
        std::memcpy(scratchBuffer + y * kPictureWidth, workBuffer + y * kPictureWidth, kPictureWidth);
    return copiedRow(y);
}

// ---- Zoom feedback ----
// The copy is dimmed as it is taken, with the formula of scaleTable90: floor(9v / 10) =
// (v * 58983) >> 16 for every byte v (58983 exceeds 0.9 * 65536 by 0.6, too little to lift any
// v to the next whole number; the tests compare all 256 values with the table). The bytes go two
// to a 16-bit lane, each product taken in place, so that no instruction has to widen or narrow
// them. Then every picture byte takes its mapped byte of the dimmed copy (the zero byte dims to
// itself), which the ScratchBuffer keeps.
// BlurTest.ZoomFeedbackDimsEveryByteValue pins this loop to scaleTable90 of all 256 byte values.
QO_LOOP_BODY void dimBytes(const uint8_t* source, uint8_t* out, int count)
{
    // Unrolled: with 16-byte vectors the loop's own instructions, not memory, bound the copy.
#pragma GCC unroll 8
    for (int i = 0; i < count; i += 2) {
        uint16_t pair;
        std::memcpy(&pair, source + i, 2);
        const uint16_t low = static_cast<uint16_t>(((pair & 255u) * 58983u) >> 16);
        const uint16_t high = static_cast<uint16_t>((((pair >> 8) * 58983u) >> 16) << 8);
        const uint16_t dimmed = static_cast<uint16_t>(low | high);
        std::memcpy(out + i, &dimmed, 2);
    }
}
QO_LOOP_BODY void dimCopy() { dimBytes(workBuffer, scratchBuffer, kPictureBytes); }

// The plain build fetches every byte through zoomMap, one by one: without a byte shuffle by a
// register (SSSE3) the tiles below cost more than the pointer loads.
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

// The v2 and wide loops take the picture in tiles of 16 columns: a block of one row (v2) or a
// pair of blocks at the same columns of rows y and y + 1, y even (wide). The map scales by 0.9
// and turns by 8.4 degrees: along a row the source moves on by 0 or 1 column per pixel and
// changes row every 7 or 8 pixels, and from one row to the next it moves down by 0 or 1 row. So
// the sources of a block lie within 15 neighbouring columns of three neighbouring rows, and those
// of a pair within 16 columns of four rows. A tile loads one window of 16 bytes per source row,
// all at the same column, shuffles each by the tile's pattern and keeps, byte by byte, the
// shuffle of the row that the pattern names: a pattern byte is c + 64 * (j & 1) + 32 * (j >> 1)
// for column c of window j, or 128 for the zero byte, which the shuffle delivers as 0 from every
// window. A pair's windows fill both 16-byte lanes of a vector alike; the low lane shuffles
// block y's pattern and the high lane block y + 1's. The patterns repeat (299 distinct ones for
// the blocks of the built-in map, 1,010 for its pairs), so each tile names its pattern by
// offset. A tile whose sources fit no windows, or whose pattern finds the table full, is a
// fix-up: its bytes are fetched one by one through zoomMap after the tiles.
constexpr int kZoomTileWidth = 16;                                // pixels per block, and bytes per window
constexpr int kZoomTilesPerRow = kPictureWidth / kZoomTileWidth;  // 40 tiles across the picture
constexpr uint8_t kZoomZeroLane = 128;                            // pattern byte of a zero-byte entry
static_assert(kPictureHeight % 2 == 0, "the pairs cover the picture");

struct ZoomTile {
    uint32_t window;   // offset of window 0 (source row top, column left) in the ScratchBuffer allocation
    uint32_t pattern;  // offset of the tile's pattern in its plan's table, in bytes
};
// The tiles of one loop: tileRows picture rows a tile, windowRows windows, patterns of Pattern.
template <int tileRows, int windowRows, typename Pattern, int patternRoom>
struct ZoomPlan {
    static constexpr int kTileRows = tileRows;                                  // picture rows a tile
    static constexpr int kWindowRows = windowRows;                              // source rows a tile
    static constexpr int kPatternRoom = patternRoom;                            // patterns the table holds
    static constexpr int kTiles = kPictureBytes / (kZoomTileWidth * tileRows);  // tiles in the picture
    static_assert((kPictureHeight + windowRows - 1) * kPictureWidth <= kWorkBufferBytes, "windows fit");
    ZoomTile tiles[kTiles];         // tile t: rows tileRows * (t / 40).., columns 16 * (t % 40)..
    Pattern patterns[patternRoom];  // lane k: 128 (zero), or c + 64 * (j & 1) + 32 * (j >> 1)
    int patternCount;               // patterns in use; pattern 0 delivers zeros
    int32_t fixups[kTiles];         // the tiles fetched byte by byte, in order
    int fixupCount;                 // fix-ups in use
    int32_t dimLead;                // rows dimmed before the first pair, 32 bytes more before each (wide)
};
ZoomPlan<1, 3, U8x16, 1024> zoomBlocks;  // the v2 loop's blocks
ZoomPlan<2, 4, U8x32, 2048> zoomPairs;   // the wide loop's pairs of blocks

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

// First pixel of tile t of a plan.
template <typename Plan>
int tileStart(int t)
{
    return t / kZoomTilesPerRow * Plan::kTileRows * kPictureWidth + t % kZoomTilesPerRow * kZoomTileWidth;
}

// Index of a pattern in the plan's table, added if it is new; -1 when the table is full.
template <typename Plan, typename Pattern>
int findPattern(Plan& plan, const Pattern& pattern)
{
    for (int i = 0; i < plan.patternCount; ++i)
        if (std::memcmp(&plan.patterns[i], &pattern, sizeof pattern) == 0)
            return i;
    if (plan.patternCount == Plan::kPatternRoom)
        return -1;
    plan.patterns[plan.patternCount] = pattern;
    return plan.patternCount++;
}

// The windows and pattern of tile t; false when its sources fit no windows or no pattern.
template <typename Plan>
bool planTile(Plan& plan, int t)
{
    const int first = tileStart<Plan>(t);
    long top = kPictureHeight, left = kPictureWidth;
    for (int r = 0; r < Plan::kTileRows; ++r) {
        for (int k = 0; k < kZoomTileWidth; ++k) {
            const long source = sourceOffset(zoomMap[first + r * kPictureWidth + k]);
            if (source >= 0) {
                top = source / kPictureWidth < top ? source / kPictureWidth : top;
                left = source % kPictureWidth < left ? source % kPictureWidth : left;
            }
        }
    }
    decltype(plan.patterns[0] + 0) pattern;
    for (int r = 0; r < Plan::kTileRows; ++r) {
        for (int k = 0; k < kZoomTileWidth; ++k) {
            const long source = sourceOffset(zoomMap[first + r * kPictureWidth + k]);
            const long row = source / kPictureWidth - top, column = source % kPictureWidth - left;
            if (source >= 0 && (row >= Plan::kWindowRows || column >= kZoomTileWidth))
                return false;
            const int lane = source < 0 ? kZoomZeroLane : static_cast<int>(column + 64 * (row & 1) + 32 * (row >> 1));
            pattern[r * kZoomTileWidth + k] = static_cast<uint8_t>(lane);
        }
    }
    const int index = findPattern(plan, pattern);
    const long window = top == kPictureHeight ? 0 : top * kPictureWidth + left;
    // Before tile t, lead * 640 + 32 * (t + 1) bytes are dimmed: past each of its source rows.
    for (int k = 0; k < Plan::kTileRows * kZoomTileWidth; ++k) {
        const int row = (pattern[k] >> 6 & 1) + (pattern[k] >> 5 & 1) * 2;
        const int32_t need = static_cast<int32_t>(top + row + 1) - t / kZoomTilesPerRow * Plan::kTileRows;
        if (pattern[k] != kZoomZeroLane && need > plan.dimLead)
            plan.dimLead = need;
    }
    plan.tiles[t] = {static_cast<uint32_t>(window), static_cast<uint32_t>(index * sizeof pattern)};
    return index >= 0;
}

// Every tile of a plan, the table starting with the pattern of zeros.
template <typename Plan>
void planTiles(Plan& plan)
{
    plan.patternCount = 0;
    findPattern(plan, decltype(plan.patterns[0] + 0){} + kZoomZeroLane);
    plan.fixupCount = 0;
    plan.dimLead = Plan::kTileRows;
    for (int t = 0; t < Plan::kTiles; ++t) {
        if (!planTile(plan, t)) {
            plan.tiles[t] = {0, 0};
            plan.fixups[plan.fixupCount++] = t;
        }
    }
}

// The tiles that fit no windows, byte by byte.
template <typename Plan>
QO_LOOP_BODY void fetchFixups(const Plan& plan)
{
    for (int f = 0; f < plan.fixupCount; ++f) {
        const int first = tileStart<Plan>(plan.fixups[f]);
        for (int r = 0; r < Plan::kTileRows; ++r)
            for (int i = first + r * kPictureWidth; i < first + r * kPictureWidth + kZoomTileWidth; ++i)
                workBuffer[i] = *zoomMap[i];
    }
}

// BlurTest.ZoomFeedbackFollowsAnyMap pins this loop to scaleTable90 of each pixel's mapped byte.
QO_LOOP_BODY void zoomBlocksBody()
{
    dimCopy();
    const uint8_t* patterns = reinterpret_cast<const uint8_t*>(zoomBlocks.patterns);
    for (int t = 0; t < zoomBlocks.kTiles; ++t) {
        const uint8_t* window = scratchBuffer + zoomBlocks.tiles[t].window;
        U8x16 pattern, rows[3];
        std::memcpy(&pattern, patterns + zoomBlocks.tiles[t].pattern, sizeof pattern);
        for (int j = 0; j < 3; ++j) {
            std::memcpy(&rows[j], window + j * kPictureWidth, sizeof rows[j]);
            shuffleOrZero(rows[j], pattern, rows[j]);
        }
        const U8x16 odd = pattern + pattern;  // top bit: window 1 (or 3)
        const U8x16 far = odd + odd;          // top bit: window 2 (or 3)
        U8x16 bytes;
        selectByTopBit(odd, rows[0], rows[1], bytes);
        selectByTopBit(far, bytes, rows[2], bytes);
        std::memcpy(workBuffer + t * kZoomTileWidth, &bytes, sizeof bytes);
    }
    fetchFixups(zoomBlocks);
}

// The copy is dimmed as the pairs go: first the rows that the first pairs read (66 for the
// built-in map), then 32 bytes before each pair, which keeps ahead of every later pair's sources
// and of its own rows (two picture rows, 1,280 bytes, take 40 pairs). The pairs read rows dimmed
// shortly before, still near in the caches, and the dimming fills gaps between the shuffles.
// BlurTest.ZoomFeedbackFollowsAnyMap pins this loop to scaleTable90 of each pixel's mapped byte,
// and BlurTest.ZoomFeedbackDimsEveryByteValue its dimming to scaleTable90 of all 256 values.
QO_LOOP_BODY void zoomPairsBody()
{
    uint8_t* const picture = workBuffer;
    uint8_t* const copy = scratchBuffer;
    const int lead = zoomPairs.dimLead < kPictureHeight ? zoomPairs.dimLead : kPictureHeight;
    dimBytes(picture, copy, lead * kPictureWidth);
    int dimmed = lead * kPictureWidth;
    const uint8_t* patterns = reinterpret_cast<const uint8_t*>(zoomPairs.patterns);
    const ZoomTile* tile = zoomPairs.tiles;
    for (int y = 0; y < kPictureHeight; y += 2) {
        uint8_t* out = picture + y * kPictureWidth;
        for (int x = 0; x < kPictureWidth; x += kZoomTileWidth, ++tile) {
            if (dimmed < kPictureBytes) {
                U8x32 bytes;
                std::memcpy(&bytes, picture + dimmed, sizeof bytes);
                dimmedBytes(bytes, bytes);
                std::memcpy(copy + dimmed, &bytes, sizeof bytes);
                dimmed += sizeof bytes;
            }
            const uint8_t* window = copy + tile->window;
            U8x32 pattern, rows[4];
            std::memcpy(&pattern, patterns + tile->pattern, sizeof pattern);
            for (int j = 0; j < 4; ++j) {
                loadBothLanes(window + j * kPictureWidth, rows[j]);
                shuffleOrZero(rows[j], pattern, rows[j]);
            }
            const U8x32 odd = pattern + pattern;  // top bit: window 1 or 3
            const U8x32 far = odd + odd;          // top bit: window 2 or 3
            U8x32 near, bytes;
            selectByTopBit(odd, rows[0], rows[1], near);
            selectByTopBit(odd, rows[2], rows[3], bytes);
            selectByTopBit(far, near, bytes, bytes);
            storeLanes(bytes, out + x, out + kPictureWidth + x);
        }
    }
    fetchFixups(zoomPairs);
}

// Allocated before the program's entry, so that the start-up never meets an empty map.
const bool zoomMapAllocatedEarly = (allocateZoomMap(), true);

}  // namespace

const BoxBlurPass boxBlurBuilds[] = {plainBuild<boxBlurBody<U16x8>>, v2Build<boxBlurBody<U16x8>>,
                                     wideBuild<boxBlurBody<U16x16>>};
const ZoomPass zoomBuilds[] = {plainBuild<zoomMapBody>, v2Build<zoomBlocksBody>, wideBuild<zoomPairsBody>};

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
    // Column sums of the window, carried down the picture in one pass over each row: add the row
    // entering below, write the mean, take away the row leaving above. Each row is copied as it
    // enters, before any output reaches it, and leaves from the copy.
    uint16_t sums[kPictureWidth] = {};
    for (int y = kVerticalFirstRow - kVerticalAbove; y < kVerticalFirstRow + kVerticalBelow; ++y) {
        const uint8_t* row = enterRow(y);
        for (int x = 0; x < kPictureWidth; ++x)
            sums[x] = static_cast<uint16_t>(sums[x] + row[x]);
    }
    for (int y = kVerticalFirstRow; y <= kVerticalLastRow; ++y) {
        const uint8_t* __restrict entering = enterRow(y + kVerticalBelow);
        const uint8_t* __restrict leaving = copiedRow(y - kVerticalAbove);
        uint8_t* __restrict out = workBuffer + y * kPictureWidth;
        for (int x = 0; x < kPictureWidth; ++x) {
            const uint16_t sum = static_cast<uint16_t>(sums[x] + entering[x]);
            out[x] = static_cast<uint8_t>(sum >> 4);
            sums[x] = static_cast<uint16_t>(sum - leaving[x]);
        }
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
    planTiles(zoomBlocks);
    planTiles(zoomPairs);
}

void applyZoomFeedback() { zoomLoop(); }
