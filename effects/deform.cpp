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

// The low 16 bits of the even (parity 0) or odd (1) lanes of a, then of b. The vectors go by
// reference, as a 32-byte vector by value would change the calling convention between builds.
template <typename I>
QO_LOOP_BODY auto lowHalves(const I& a, const I& b, int parity)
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
// From here to the end of the file, where the templates are compiled: the wide loops' bodies
// give 32-byte vectors by value and take them by reference, always inlined into the AVX2
// compilations (see lanes.h).
#pragma GCC diagnostic ignored "-Wpsabi"
// The combinations work on 16 pixels at a time in byte lanes (32, two blocks, in the wide loops):
// an amount is capped at 63 before it is added, and so is the picture byte (a line colour above
// 63 gives 63 either way), so that no byte sum can wrap.
constexpr int kRenderBlock = 16;  // pixels combined at a time
static_assert(kPictureBytes % kRenderBlock == 0, "the picture is whole blocks");

template <typename V>
QO_LOOP_BODY V addCapped(const V& d, const V& amount)  // amount <= 63
{
    return capped(capped(d) + amount);
}
template <typename V>
QO_LOOP_BODY V floorDifference(const V& t, const V& s)  // max(0, t - s)
{
    return (t > s ? t : s) - s;
}

// Each formula for 16 bytes (U8x16) or, in the wide loops, 32 (U8x32).
struct AddTexel {
    template <typename V>
    [[gnu::always_inline]] V operator()(const V& d, const V& t, const V&) const
    {
        return addCapped(d, capped(t));
    }
};
struct LitTexel {
    // min(63, t + s) as the capped sum of the capped terms (at most 126, no wrap).
    template <typename V>
    [[gnu::always_inline]] V operator()(const V& d, const V& t, const V& s) const
    {
        return addCapped(d, capped(capped(t) + capped(s)) >> 2);
    }
};
struct FogTexel {
    template <typename V>
    [[gnu::always_inline]] V operator()(const V& d, const V& t, const V& s) const
    {
        return addCapped(d, capped(floorDifference(t, s)));
    }
};
struct FogShiftTexel {
    int shift;  // 0..8
    template <typename V>
    [[gnu::always_inline]] V operator()(const V& d, const V& t, const V& s) const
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
// shuffles where the block's texels lie in a window of 16 columns and 2, 4 or 8 rows, as they
// do over most of the picture: a tunnel or plane rarely moves by more than a texel per pixel
// along a row, though it may drift by a few rows of the texture across 16 pixels (a tunnel's
// blocks nearly all span 2 rows, a plane's near the horizon 4 to 8). The window's corner is the
// block's first or last texel, whichever comes first going forward round the 256 columns (and
// rows); blocks whose texels spread further are fetched texel by texel. The windows read a
// copy of the texture with the offsets applied and room for windows across the wrap: each row
// goes on for 16 more columns from its own start, and rows 256..262 repeat rows 0..6.
constexpr int kWindowColumns = 16;                             // columns of a window: one 16-byte load
constexpr int kWindowHeight = 8;                               // rows of the tallest window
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

// The texels of a window of kRows rows (2, 4 or 8), row r loaded by loadRow(r): each row's
// bytes picked by across, then the rows chosen by the bits of down, the lowest first.
template <int kRows, typename V, typename LoadRow>
QO_LOOP_BODY V pickWindow(LoadRow loadRow, const V& across, const V& down)
{
    V level[kRows];
    for (int r = 0; r < kRows; ++r)
        shuffleOrZero(loadRow(r), across, level[r]);
    // The selects read the top bit of each byte, into which a shift of the 16-bit lanes moves
    // the bit of down that chooses.
    typedef int8_t Signed __attribute__((vector_size(sizeof(V))));
    typedef uint16_t Pairs __attribute__((vector_size(sizeof(V))));
    for (int shift = 7, n = kRows; n > 1; --shift, n /= 2) {
        const Signed choose = reinterpret_cast<Signed>(reinterpret_cast<Pairs>(down) << shift);
        for (int m = 0; m < n / 2; ++m)
            level[m] = choose < 0 ? level[2 * m + 1] : level[2 * m];
    }
    return level[0];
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
    const U8x16 down = vs - row;       // 0..7 inside the window
    const U8x16 columnsOutside = across & 0xF0;
    const uint8_t* corner = windowTexture + row * kWindowPitch + column;
    const auto loadRow = [corner](int r) {
        U8x16 bytes;
        std::memcpy(&bytes, corner + r * kWindowPitch, sizeof bytes);
        return bytes;
    };
    // Two rows, as nearly every block of a tunnel has them; 4 or 8, as planes have them.
    if (allBytesZero(columnsOutside | (down & 0xFE)))
        return pickWindow<2>(loadRow, across, down);
    if (allBytesZero(columnsOutside | (down & 0xFC)))
        return pickWindow<4>(loadRow, across, down);
    if (allBytesZero(columnsOutside | (down & 0xF8)))
        return pickWindow<8>(loadRow, across, down);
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

// The wide loops take two blocks at a time, one in each 16-byte half of a 32-byte vector: where
// both blocks' texels lie in windows of 16 columns and 2, 4 or 8 rows (the taller block's), the
// window rows of the two blocks go side by side into the halves and one byte shuffle within the
// halves picks both blocks' texels from each row. Each half's corner is found as fetchBlock
// finds it, from its first and last texel, within the half; a pair that does not fit is
// fetched block by block as the v2 loop does it.
QO_LOOP_BODY U8x32 halfStarts(const U8x32& a)  // each half's forwardStart of its bytes 0 and 15
{
    U8x32 first, last;
    shuffleOrZero(a, U8x32{}, first);
    shuffleOrZero(a, U8x32{} + 15, last);
    const I8x32 forward = reinterpret_cast<I8x32>(last - first);
    return first + reinterpret_cast<U8x32>(forward < 0 ? forward : I8x32{});
}

QO_LOOP_BODY U8x32 twoRows(const uint8_t* low, const uint8_t* high)  // 16 bytes from each
{
    U8x16 a, b;
    std::memcpy(&a, low, sizeof a);
    std::memcpy(&b, high, sizeof b);
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                   22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
}

// DeformTest.RenderersOverTwoRowWindows and RenderersOverSmoothTablesAndAcrossTheWrap pin this
// loop to the per-pixel formulas.
template <typename Combine>
QO_LOOP_BODY void renderPairBody(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset, Combine combine)
{
    copyWindowTexture(texture, uOffset, vOffset);
    const uint8_t* uTable = deformTables[kLayerU];
    const uint8_t* vTable = deformTables[kLayerV];
    const uint8_t* shadeTable = deformTables[kLayerShade];
    for (int i = 0; i < kPictureBytes; i += 2 * kRenderBlock) {
        U8x32 us, vs;
        std::memcpy(&us, uTable + i, sizeof us);
        std::memcpy(&vs, vTable + i, sizeof vs);
        const U8x32 columns = halfStarts(us);
        const U8x32 rows = halfStarts(vs);
        const U8x32 across = us - columns;  // 0..15 inside the window
        const U8x32 down = vs - rows;       // 0..7 inside the window
        const U8x32 columnsOutside = across & 0xF0;
        // Each half's corner offset v * 272 + u in every 32-bit lane of the half.
        typedef uint32_t U32x8 __attribute__((vector_size(32)));
        const U32x8 offsets =
            (reinterpret_cast<U32x8>(rows) & 255) * kWindowPitch + (reinterpret_cast<U32x8>(columns) & 255);
        const uint8_t* low = windowTexture + offsets[0];
        const uint8_t* high = windowTexture + offsets[4];
        const auto loadRows = [low, high](int r) { return twoRows(low + r * kWindowPitch, high + r * kWindowPitch); };
        U8x32 t;
        if (allBytesZero(columnsOutside | (down & 0xFE))) {
            t = pickWindow<2>(loadRows, across, down);
        } else if (allBytesZero(columnsOutside | (down & 0xFC))) {
            t = pickWindow<4>(loadRows, across, down);
        } else if (allBytesZero(columnsOutside | (down & 0xF8))) {
            t = pickWindow<8>(loadRows, across, down);
        } else {
            const U8x16 a = fetchBlock(texture, uOffset, vOffset, uTable + i, vTable + i);
            const U8x16 b = fetchBlock(texture, uOffset, vOffset, uTable + i + kRenderBlock, vTable + i + kRenderBlock);
            t = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                        21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
        }
        U8x32 d, s;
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
template <typename Combine>
QO_LOOP_BODY void renderPairs(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset)
{
    renderPairBody(texture, uOffset, vOffset, Combine{});
}
QO_LOOP_BODY void renderFogShiftPairs(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset, int shift)
{
    renderPairBody(texture, uOffset, vOffset, FogShiftTexel{shift});
}

void checkTexture(const uint8_t* texture)
{
    if (texture == nullptr)
        fatalError("a deformation renderer was given no texture");
}

}  // namespace

const ExpandPass expandBuilds[] = {plainBuild<expandBody<I32x4>>, v2Build<expandBody<I32x4>>,
                                   wideBuild<expandBody<I32x8>>};
const RenderPass renderAddBuilds[] = {plainBuild<renderFetch<AddTexel>>, v2Build<renderWindows<AddTexel>>,
                                      wideBuild<renderPairs<AddTexel>>};
const RenderPass renderLitBuilds[] = {plainBuild<renderFetch<LitTexel>>, v2Build<renderWindows<LitTexel>>,
                                      wideBuild<renderPairs<LitTexel>>};
const RenderPass renderFogBuilds[] = {plainBuild<renderFetch<FogTexel>>, v2Build<renderWindows<FogTexel>>,
                                      wideBuild<renderPairs<FogTexel>>};
const RenderShiftPass renderFogShiftBuilds[] = {plainBuild<renderFogShiftFetch>, v2Build<renderFogShiftWindows>,
                                                wideBuild<renderFogShiftPairs>};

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
