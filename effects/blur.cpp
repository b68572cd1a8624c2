// The box blur and the vertical blur.
#include "effects/effects.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "core/debug.h"
#include "effects/lanes.h"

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

}  // namespace

const BoxBlurPass boxBlurBuilds[] = {plainBuild<boxBlurBody<U16x8>>, v2Build<boxBlurBody<U16x8>>,
                                     wideBuild<boxBlurBody<U16x16>>};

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
