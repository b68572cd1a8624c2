// The feedback zoom: its map of source addresses, the map planned as tiles, and the loops that resample through it.
#include "effects/effects.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/debug.h"
#include "effects/lanes.h"
#include "engine3d/engine3d.h"

const uint8_t** zoomMap = nullptr;
const uint8_t zoomZeroByte = 0;

namespace {

// The copy is dimmed as it is taken, with the formula of scaleTable90 (kDimFactor, lanes.h), the
// bytes two to a 16-bit lane, each product taken in place, so that no instruction has to widen
// or narrow them. Then every picture byte takes its mapped byte of the dimmed copy (the zero byte
// dims to itself), which the ScratchBuffer keeps (CONVENTIONS.md says why).
// ZoomTest.ZoomFeedbackDimsEveryByteValue pins this loop to scaleTable90 of all 256 byte values.
QO_LOOP_BODY void dimBytes(const uint8_t* source, uint8_t* out, int count)
{
    // Unrolled: with 16-byte vectors the loop's own instructions, not memory, bound the copy.
#pragma GCC unroll 8
    for (int i = 0; i < count; i += 2) {
        uint16_t pair;
        std::memcpy(&pair, source + i, 2);
        const uint16_t low = static_cast<uint16_t>(((pair & 255u) * kDimFactor) >> 16);
        const uint16_t high = static_cast<uint16_t>((((pair >> 8) * kDimFactor) >> 16) << 8);
        const uint16_t dimmed = static_cast<uint16_t>(low | high);
        std::memcpy(out + i, &dimmed, 2);
    }
}
QO_LOOP_BODY void dimCopy() { dimBytes(workBuffer, scratchBuffer, kPictureBytes); }

// The plain build fetches every byte through zoomMap, one by one: without a byte shuffle by a
// register (SSSE3) the tiles below cost more than the pointer loads.
// ZoomTest.ZoomFeedbackFollowsAnyMap pins this loop to scaleTable90 of each pixel's mapped byte.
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
        fatalError("planZoomTiles: a zoom map entry lies outside the picture in the ScratchBuffer");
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

// ZoomTest.ZoomFeedbackFollowsAnyMap pins this loop to scaleTable90 of each pixel's mapped byte.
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
// ZoomTest.ZoomFeedbackFollowsAnyMap pins this loop to scaleTable90 of each pixel's mapped byte,
// and ZoomTest.ZoomFeedbackDimsEveryByteValue its dimming to scaleTable90 of all 256 values.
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

const ZoomPass zoomBuilds[] = {plainBuild<zoomMapBody>, v2Build<zoomBlocksBody>, wideBuild<zoomPairsBody>};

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
    planZoomTiles();
}

void planZoomTiles()
{
    planTiles(zoomBlocks);
    planTiles(zoomPairs);
}

void applyZoomFeedback() { zoomLoop(); }
