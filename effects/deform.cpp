// The deformation grid and tables: bilinear expansion, the polar start-up tables and the four renderers.
#include "effects/effects.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "core/debug.h"
#include "effects/lanes.h"

DeformGrid deformGrid;
int32_t gridRows[kGridRows][kPictureWidth];
uint8_t deformTables[kDeformLayers][kPictureBytes];

namespace {

// The difference modulo 65,536 read as -32,768..32,767: the short way round the circle.
int32_t shortDifference(int32_t from, int32_t to)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from)));
}

constexpr int kExpandLanes = 32;  // columns per block of the vertical pass
static_assert(kPictureWidth % kExpandLanes == 0, "rows are whole blocks");
// The low 16 bits of gridRows, each block of 32 columns as its 16 even columns, then its 16 odd
// ones: word 32b + i is column 32b + 2i, word 32b + 16 + i column 32b + 2i + 1.
uint16_t splitRows[kGridRows][kPictureWidth];

typedef int16_t I16x16 __attribute__((vector_size(32)));  // signed view of U16x16, for arithmetic shifts
typedef uint16_t U16x4 __attribute__((vector_size(8)));   // the low halves of I32x4

// The low 16 bits of the even (parity 0) or odd (1) lanes of a, then of b.
template <typename I>
QO_LOOP_BODY auto lowHalves(I a, I b, int parity)
{
    if constexpr (sizeof(I) == 16) {
        const I lanes =
            parity == 0 ? __builtin_shufflevector(a, b, 0, 2, 4, 6) : __builtin_shufflevector(a, b, 1, 3, 5, 7);
        return __builtin_convertvector(lanes, U16x4);
    } else {
        const I lanes = parity == 0 ? __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14)
                                    : __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
        return __builtin_convertvector(lanes, U16x8);
    }
}

// The horizontal pass a cell at a time: the cell's 16 values p0 + floor(k d / 16) in 32-bit
// lanes (I: 4 or 8 of them), k d formed once and then stepped on, the sums wrapping as unsigned
// lanes do. k d stays within 2^19 in size and the shift is arithmetic: floor(k d / 16). Their
// low 16 bits go to splitRows too, for the vertical pass.
// DeformTest.ExpansionIsTheBilinearInterpolationOfTheGrid pins this pass to the 64-bit expansion.
template <typename I>
QO_LOOP_BODY void expandRows(const int32_t* layer)
{
    typedef uint32_t Unsigned __attribute__((vector_size(sizeof(I))));
    constexpr int kLanes = sizeof(I) / sizeof(int32_t);
    I k;
    for (int i = 0; i < kLanes; ++i)
        k[i] = i;
    for (int j = 0; j < kGridRows; ++j) {
        const int32_t* points = layer + j * kGridColumns;
        int32_t* row = gridRows[j];
        for (int n = 0; n + 1 < kGridColumns; ++n) {
            const int32_t p0 = points[n];
            const int32_t d = shortDifference(p0, points[n + 1]);
            // The cell's even columns from word 32 (n / 2) + 8 (n % 2) on, its odd ones 16 words on.
            uint16_t* even = splitRows[j] + kExpandLanes * (n / 2) + kGridCell / 2 * (n % 2);
            I kd = k * d;
            for (int i = 0; i < kGridCell; i += 2 * kLanes) {
                // Unsigned sums wrap; the signed view keeps the same bits.
                const I first = reinterpret_cast<I>(reinterpret_cast<Unsigned>(kd >> 4) + static_cast<uint32_t>(p0));
                kd += kLanes * d;
                const I second = reinterpret_cast<I>(reinterpret_cast<Unsigned>(kd >> 4) + static_cast<uint32_t>(p0));
                kd += kLanes * d;
                std::memcpy(row + kGridCell * n + i, &first, sizeof first);
                std::memcpy(row + kGridCell * n + i + kLanes, &second, sizeof second);
                // The even lanes of first then second, and the odd ones, in their low halves.
                const auto evenWords = lowHalves<I>(first, second, 0);
                const auto oddWords = lowHalves<I>(first, second, 1);
                std::memcpy(even + i / 2, &evenWords, sizeof evenWords);
                std::memcpy(even + kGridCell + i / 2, &oddWords, sizeof oddWords);
            }
        }
    }
}

// The vertical pass in 16-bit lanes. With d = 16q + r (q = d >> 4, r = d & 15) the value at
// row k is t0 + floor(k d / 16) = t0 + k q + ((k r) >> 4), and k r stays below 256: so the lanes
// carry A = t0 + k q and F = k r, each growing by a constant per row, and the table byte is
// ((A + (F >> 4)) >> 8) & 255. Only the low 16 bits of a value matter, and 16-bit lanes keep
// exactly those. The columns go 32 at a time down all 16 rows of a band, the even columns in
// one set of lanes and the odd in another (splitRows): the byte of an even column is the high
// byte of its lane shifted down, that of an odd column the high byte of its lane kept where it
// is, so that one OR of the two gives the 32 bytes in order, without a pack.
// DeformTest.ExpansionIsTheBilinearInterpolationOfTheGrid pins this pass to the 64-bit expansion.
QO_LOOP_BODY void expandColumns(uint8_t* table)
{
    for (int j = 0; j + 1 < kGridRows; ++j) {
        uint8_t* band = table + j * kGridCell * kPictureWidth;
        for (int x0 = 0; x0 < kPictureWidth; x0 += kExpandLanes) {
            U16x16 evenValue, oddValue, evenStep, oddStep;
            std::memcpy(&evenValue, splitRows[j] + x0, sizeof evenValue);
            std::memcpy(&oddValue, splitRows[j] + x0 + kExpandLanes / 2, sizeof oddValue);
            std::memcpy(&evenStep, splitRows[j + 1] + x0, sizeof evenStep);
            std::memcpy(&oddStep, splitRows[j + 1] + x0 + kExpandLanes / 2, sizeof oddStep);
            // The short difference modulo 65,536, then its arithmetic shift and its low 4 bits.
            evenStep -= evenValue;
            oddStep -= oddValue;
            const U16x16 evenQuotient = reinterpret_cast<U16x16>(reinterpret_cast<I16x16>(evenStep) >> 4);
            const U16x16 oddQuotient = reinterpret_cast<U16x16>(reinterpret_cast<I16x16>(oddStep) >> 4);
            const U16x16 evenRemainder = evenStep & 15;
            const U16x16 oddRemainder = oddStep & 15;
            U16x16 evenFraction = {}, oddFraction = {};
            uint8_t* out = band + x0;
            for (int k = 0; k < kGridCell; ++k) {
                const U16x16 even = (evenValue + (evenFraction >> 4)) >> 8;
                const U16x16 odd = (oddValue + (oddFraction >> 4)) & 0xFF00;
                const U16x16 bytes = even | odd;
                std::memcpy(out + k * kPictureWidth, &bytes, kExpandLanes);
                evenValue += evenQuotient;
                oddValue += oddQuotient;
                evenFraction += evenRemainder;
                oddFraction += oddRemainder;
            }
        }
    }
}

template <typename I>
QO_LOOP_BODY void expandBody(const int32_t* layer, uint8_t* table)
{
    expandRows<I>(layer);
    expandColumns(table);
}

// ---- Renderers ----
// The combinations work on 16 pixels at a time in byte lanes: an amount is capped at 63 before
// it is added, and so is the picture byte (a line colour above 63 gives 63 either way), so that
// no byte sum can wrap.
constexpr int kRenderBlock = 16;  // pixels combined at a time
static_assert(kPictureBytes % kRenderBlock == 0, "the picture is whole blocks");

QO_LOOP_BODY U8x16 addCapped(U8x16 d, U8x16 amount) { return capped(capped(d) + amount); }  // amount <= 63
QO_LOOP_BODY U8x16 floorDifference(U8x16 t, U8x16 s) { return (t > s ? t : s) - s; }        // max(0, t - s)

struct AddTexel {
    [[gnu::always_inline]] U8x16 operator()(U8x16 d, U8x16 t, U8x16) const { return addCapped(d, capped(t)); }
};
struct LitTexel {
    // min(63, t + s) as the capped sum of the capped terms (at most 126, no wrap).
    [[gnu::always_inline]] U8x16 operator()(U8x16 d, U8x16 t, U8x16 s) const
    {
        return addCapped(d, capped(capped(t) + capped(s)) >> 2);
    }
};
struct FogTexel {
    [[gnu::always_inline]] U8x16 operator()(U8x16 d, U8x16 t, U8x16 s) const
    {
        return addCapped(d, capped(floorDifference(t, s)));
    }
};
struct FogShiftTexel {
    int shift;  // 0..8
    [[gnu::always_inline]] U8x16 operator()(U8x16 d, U8x16 t, U8x16 s) const
    {
        return addCapped(d, capped(shiftBytesRight(floorDifference(t, s), shift)));
    }
};

constexpr int kRenderChunk = 1024;  // pixels per chunk
static_assert(kPictureBytes % kRenderChunk == 0, "the picture is whole chunks");

// The picture bytes of one chunk combined with their texels and shades, 16 at a time.
template <typename Combine>
QO_LOOP_BODY void combineChunk(const uint8_t* texel, const uint8_t* shade, uint8_t* picture, Combine combine)
{
    for (int i = 0; i < kRenderChunk; i += kRenderBlock) {
        U8x16 d, t, s;
        std::memcpy(&d, picture + i, sizeof d);
        std::memcpy(&t, texel + i, sizeof t);
        std::memcpy(&s, shade + i, sizeof s);
        d = combine(d, t, s);
        std::memcpy(picture + i, &d, sizeof d);
    }
}

// The plain build's loop: each chunk forms the texel addresses with byte arithmetic, fetches the
// texels one by one and then combines texel, shade and picture.
// DeformTest.RenderersAddTheTexelOfEveryPixel pins this loop to the per-pixel formulas.
template <typename Combine>
QO_LOOP_BODY void renderFetchBody(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset, Combine combine)
{
    const uint8_t* uTable = deformTables[kLayerU];
    const uint8_t* vTable = deformTables[kLayerV];
    const uint8_t* shadeTable = deformTables[kLayerShade];
    alignas(32) uint16_t address[kRenderChunk];
    alignas(32) uint8_t texel[kRenderChunk];
    for (int first = 0; first < kPictureBytes; first += kRenderChunk) {
        const uint8_t* u = uTable + first;
        const uint8_t* v = vTable + first;
        for (int i = 0; i < kRenderChunk; ++i)
            address[i] =
                static_cast<uint16_t>(static_cast<uint8_t>(v[i] + vOffset) << 8 | static_cast<uint8_t>(u[i] + uOffset));
        // Four fetches a turn: the loop's own counting costs as much as a fetch.
        for (int i = 0; i < kRenderChunk; i += 4) {
            texel[i] = texture[address[i]];
            texel[i + 1] = texture[address[i + 1]];
            texel[i + 2] = texture[address[i + 2]];
            texel[i + 3] = texture[address[i + 3]];
        }
        combineChunk(texel, shadeTable + first, workBuffer + first, combine);
    }
}

// The v2 and wide loops take the texels of a block of 16 pixels with 16-byte loads and byte
// shuffles where the block's texels lie in a window of 16 columns and 2 or 4 rows, as they do
// over most of the picture: a tunnel or plane rarely moves by more than a texel per pixel along
// a row, though it may drift by two or three rows of the texture across 16 pixels (a tunnel's
// blocks nearly all span 2 rows, a plane's near the horizon 4). The window's corner is the
// block's first or last texel, whichever comes first going forward round the 256 columns (and
// rows); blocks whose texels spread further are fetched texel by texel. The windows read a
// copy of the texture with the offsets applied and room for windows across the wrap: each row
// goes on for 16 more columns from its own start, and rows 256..258 repeat rows 0..2.
constexpr int kWindowColumns = 16;                             // columns of a window: one 16-byte load
constexpr int kWindowHeight = 4;                               // rows of a window
constexpr int kWindowPitch = kTextureSize + kWindowColumns;    // bytes per row of the copy
constexpr int kWindowRows = kTextureSize + kWindowHeight - 1;  // rows of the copy
alignas(32) uint8_t
    windowTexture[kWindowRows * kWindowPitch];  // byte v * 272 + u: texel (u + uOffset, v + vOffset) mod 256

void copyWindowTexture(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset)
{
    for (int v = 0; v < kWindowRows; ++v) {
        // Row v of the copy is texture row v + vOffset from column uOffset on, round the row;
        // the show passes offsets of 0, where the row goes over in one fixed-size copy.
        const uint8_t* row = texture + ((v + vOffset) & 255) * kTextureSize;
        uint8_t* out = windowTexture + v * kWindowPitch;
        if (uOffset == 0) {
            std::memcpy(out, row, kTextureSize);
        } else {
            std::memcpy(out, row + uOffset, kTextureSize - uOffset);
            std::memcpy(out + (kTextureSize - uOffset), row, uOffset);
        }
        std::memcpy(out + kTextureSize, out, kWindowColumns);
    }
}

// The circular minimum of two bytes: a if b lies 0..127 steps forward of it, b otherwise.
QO_LOOP_BODY uint8_t forwardStart(uint8_t a, uint8_t b) { return static_cast<int8_t>(b - a) >= 0 ? a : b; }

QO_LOOP_BODY U8x16 fetchBlock(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset, const uint8_t* u,
                              const uint8_t* v)
{
    U8x16 us, vs;
    std::memcpy(&us, u, sizeof us);
    std::memcpy(&vs, v, sizeof vs);
    const uint8_t column = forwardStart(u[0], u[kRenderBlock - 1]);
    const uint8_t row = forwardStart(v[0], v[kRenderBlock - 1]);
    const U8x16 across = us - column;  // 0..15 inside the window
    const U8x16 down = vs - row;       // 0..3 inside the window
    const U8x16 columnsOutside = across & 0xF0;
    const U64x2 outsideTwoRows = reinterpret_cast<U64x2>(columnsOutside | (down & 0xFE));
    const uint8_t* corner = windowTexture + row * kWindowPitch + column;
    if ((outsideTwoRows[0] | outsideTwoRows[1]) == 0) {
        // Two rows, as nearly every block of a tunnel has them.
        U8x16 row0, row1;
        std::memcpy(&row0, corner, sizeof row0);
        std::memcpy(&row1, corner + kWindowPitch, sizeof row1);
        return (down & 1) != 0 ? pickBytes(row1, across) : pickBytes(row0, across);
    }
    const U64x2 outside = reinterpret_cast<U64x2>(columnsOutside | (down & 0xFC));
    if ((outside[0] | outside[1]) == 0) {
        U8x16 row0, row1, row2, row3;
        std::memcpy(&row0, corner, sizeof row0);
        std::memcpy(&row1, corner + kWindowPitch, sizeof row1);
        std::memcpy(&row2, corner + 2 * kWindowPitch, sizeof row2);
        std::memcpy(&row3, corner + 3 * kWindowPitch, sizeof row3);
        const U8x16 oddRow = (down & 1) != 0;
        const U8x16 upper = oddRow ? pickBytes(row1, across) : pickBytes(row0, across);
        const U8x16 lower = oddRow ? pickBytes(row3, across) : pickBytes(row2, across);
        return (down & 2) != 0 ? lower : upper;
    }
    // Texel by texel from the texture itself, the addresses v << 8 | u formed sixteen at a
    // time, in four chains of inserts that do not wait on each other (inserts rather than
    // byte stores, which go one per cycle at most).
    us += uOffset;
    vs += vOffset;
    alignas(16) uint16_t address[kRenderBlock];
    const U8x16 low = __builtin_shufflevector(us, vs, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const U8x16 high = __builtin_shufflevector(us, vs, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    std::memcpy(address, &low, sizeof low);
    std::memcpy(address + 8, &high, sizeof high);
    U8x16 t0 = {}, t1 = {}, t2 = {}, t3 = {};
    for (int k = 0; k < kRenderBlock; k += 4) {
        t0[k] = texture[address[k]];
        t1[k + 1] = texture[address[k + 1]];
        t2[k + 2] = texture[address[k + 2]];
        t3[k + 3] = texture[address[k + 3]];
    }
    return (t0 | t1) | (t2 | t3);
}

// DeformTest.RenderersOverSmoothTablesAndAcrossTheWrap pins this loop to the per-pixel formulas.
template <typename Combine>
QO_LOOP_BODY void renderWindowBody(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset, Combine combine)
{
    copyWindowTexture(texture, uOffset, vOffset);
    const uint8_t* uTable = deformTables[kLayerU];
    const uint8_t* vTable = deformTables[kLayerV];
    const uint8_t* shadeTable = deformTables[kLayerShade];
    for (int i = 0; i < kPictureBytes; i += kRenderBlock) {
        const U8x16 t = fetchBlock(texture, uOffset, vOffset, uTable + i, vTable + i);
        U8x16 d, s;
        std::memcpy(&d, workBuffer + i, sizeof d);
        std::memcpy(&s, shadeTable + i, sizeof s);
        d = combine(d, t, s);
        std::memcpy(workBuffer + i, &d, sizeof d);
    }
}

// Each renderer's body for one build, the texel formula fixed.
template <typename Combine>
QO_LOOP_BODY void renderFetch(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset)
{
    renderFetchBody(texture, uOffset, vOffset, Combine{});
}
template <typename Combine>
QO_LOOP_BODY void renderWindows(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset)
{
    renderWindowBody(texture, uOffset, vOffset, Combine{});
}
QO_LOOP_BODY void renderFogShiftFetch(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset, int shift)
{
    renderFetchBody(texture, uOffset, vOffset, FogShiftTexel{shift});
}
QO_LOOP_BODY void renderFogShiftWindows(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset, int shift)
{
    renderWindowBody(texture, uOffset, vOffset, FogShiftTexel{shift});
}

void checkTexture(const uint8_t* texture)
{
    if (texture == nullptr)
        fatalError("a deformation renderer was given no texture");
}

}  // namespace

const ExpandPass expandBuilds[] = {plainBuild<expandBody<I32x4>>, v2Build<expandBody<I32x4>>,
                                   wideBuild<expandBody<I32x8>>};
// The renderers work on 16-byte vectors only, which AVX2 does not widen; their x86-64-v2
// compilation serves the wide build too, as it runs faster there (its legacy encodings of the
// byte blends and inserts take fewer micro-operations than the AVX forms on the machines we
// measured: the shrunk planes 15x against 19x).
const RenderPass renderAddBuilds[] = {plainBuild<renderFetch<AddTexel>>, v2Build<renderWindows<AddTexel>>,
                                      v2Build<renderWindows<AddTexel>>};
const RenderPass renderLitBuilds[] = {plainBuild<renderFetch<LitTexel>>, v2Build<renderWindows<LitTexel>>,
                                      v2Build<renderWindows<LitTexel>>};
const RenderPass renderFogBuilds[] = {plainBuild<renderFetch<FogTexel>>, v2Build<renderWindows<FogTexel>>,
                                      v2Build<renderWindows<FogTexel>>};
const RenderShiftPass renderFogShiftBuilds[] = {plainBuild<renderFogShiftFetch>, v2Build<renderFogShiftWindows>,
                                                v2Build<renderFogShiftWindows>};

void expandGridLayer(int layer)
{
    if (layer < 0 || layer >= kDeformLayers) {
        static char message[64];
        std::snprintf(message, sizeof message, "expandGridLayer: layer %d is outside 0..2", layer);
        fatalError(message);
    }
    expandLoop(deformGrid[layer], deformTables[layer]);
}

void buildPolarTables()
{
    for (int py = 0; py < kPictureHeight; ++py) {
        for (int px = 0; px < kPictureWidth; ++px) {
            const double x = px - kPictureWidth / 2;
            const double y = py - kPictureHeight / 2;
            // The angle is measured from the downward y axis towards +x: atan2(x, y).
            const int distance = static_cast<int>(std::nearbyint(std::sqrt(x * x + y * y)));
            const int angle = static_cast<int>(std::nearbyint(256.0 * std::atan2(x, y) / std::numbers::pi));
            deformTables[kLayerU][py * kPictureWidth + px] = static_cast<uint8_t>(distance & 255);
            deformTables[kLayerV][py * kPictureWidth + px] = static_cast<uint8_t>(angle & 255);
        }
    }
}

void renderDeformAdd(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset)
{
    checkTexture(texture);
    renderAddLoop(texture, uOffset, vOffset);
}

void renderDeformLit(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset)
{
    checkTexture(texture);
    renderLitLoop(texture, uOffset, vOffset);
}

void renderDeformFog(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset)
{
    checkTexture(texture);
    renderFogLoop(texture, uOffset, vOffset);
}

void renderDeformFogShift(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset, uint8_t shift)
{
    checkTexture(texture);
    renderFogShiftLoop(texture, uOffset, vOffset, shift > 8 ? 8 : shift);
}
