// The deformation grid and tables: bilinear expansion, the polar start-up tables and the four renderers.
#include "effects/effects.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "shell/debug.h"

DeformGrid deformGrid;
int32_t gridRows[kGridRows][kPictureWidth];
uint8_t deformTables[kDeformLayers][kPictureBytes];

namespace {

// Only the low 16 bits of a grid value matter, so every sum is formed modulo 2^32 (unsigned),
// which keeps those bits exact and can never overflow.
int32_t wrappingAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The difference modulo 65,536 read as -32,768..32,767: the short way round the circle.
int32_t shortDifference(int32_t from, int32_t to)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from)));
}

void expandRows(const int32_t* layer)
{
    for (int j = 0; j < kGridRows; ++j) {
        const int32_t* points = layer + j * kGridColumns;
        int32_t* row = gridRows[j];
        for (int n = 0; n + 1 < kGridColumns; ++n) {
            const int32_t p0 = points[n];
            const int32_t d = shortDifference(p0, points[n + 1]);
            for (int k = 0; k < kGridCell; ++k)
                row[kGridCell * n + k] = wrappingAdd(p0, (k * d) >> 4);  // floor(k d / 16)
        }
    }
}

// The vertical pass in 16-bit lanes. With d = 16q + r (q = d >> 4, r = d & 15) the value at
// row k is t0 + floor(k d / 16) = t0 + k q + ((k r) >> 4), and k r stays below 256: so the lanes
// carry A = t0 + k q and F = k r, each growing by a constant per row, and the table byte is
// ((A + (F >> 4)) >> 8) & 255. Only the low 16 bits of a value matter, and 16-bit lanes keep
// exactly those. The columns go 32 at a time down all 16 rows of a band.
typedef uint16_t U16x32 __attribute__((vector_size(64)));
typedef uint8_t U8x32 __attribute__((vector_size(32)));
constexpr int kExpandLanes = 32;  // columns per block
static_assert(kPictureWidth % kExpandLanes == 0, "rows are whole blocks");

QO_LOOP_BODY void expandColumnsLoop(uint8_t* table)
{
    for (int j = 0; j + 1 < kGridRows; ++j) {
        const int32_t* top = gridRows[j];
        const int32_t* bottom = gridRows[j + 1];
        uint8_t* band = table + j * kGridCell * kPictureWidth;
        for (int x0 = 0; x0 < kPictureWidth; x0 += kExpandLanes) {
            U16x32 value, quotient, remainder;
            for (int i = 0; i < kExpandLanes; ++i) {
                const int32_t d = shortDifference(top[x0 + i], bottom[x0 + i]);
                value[i] = static_cast<uint16_t>(top[x0 + i]);
                quotient[i] = static_cast<uint16_t>(d >> 4);
                remainder[i] = static_cast<uint16_t>(d & 15);
            }
            U16x32 fraction = {};
            uint8_t* out = band + x0;
            for (int k = 0; k < kGridCell; ++k) {
                const U8x32 bytes = __builtin_convertvector((value + (fraction >> 4)) >> 8, U8x32);
                std::memcpy(out + k * kPictureWidth, &bytes, kExpandLanes);
                value += quotient;
                fraction += remainder;
            }
        }
    }
}

void expandColumnsBase(uint8_t* table) { expandColumnsLoop(table); }
QO_WIDE_TARGET void expandColumnsWide(uint8_t* table) { expandColumnsLoop(table); }

// ---- Renderers ----
// Each chunk forms the texel addresses with byte arithmetic, fetches the texels one by one
// (the only step that cannot be vectorised) and then combines texel, shade and picture.
constexpr int kRenderChunk = 1024;  // pixels per chunk

template <typename Combine>
QO_LOOP_BODY void renderLoop(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset, Combine combine)
{
    const uint8_t* uTable = deformTables[kLayerU];
    const uint8_t* vTable = deformTables[kLayerV];
    const uint8_t* shadeTable = deformTables[kLayerShade];
    uint8_t* picture = workBuffer;
    alignas(32) uint16_t address[kRenderChunk];
    alignas(32) uint8_t texel[kRenderChunk];
    for (int first = 0; first < kPictureBytes; first += kRenderChunk) {
        const uint8_t* u = uTable + first;
        const uint8_t* v = vTable + first;
        for (int i = 0; i < kRenderChunk; ++i)
            address[i] = static_cast<uint16_t>(static_cast<uint8_t>(v[i] + vOffset) << 8 |
                                               static_cast<uint8_t>(u[i] + uOffset));
        for (int i = 0; i < kRenderChunk; ++i)
            texel[i] = texture[address[i]];
        const uint8_t* shade = shadeTable + first;
        uint8_t* d = picture + first;
        for (int i = 0; i < kRenderChunk; ++i)
            d[i] = combine(d[i], texel[i], shade[i]);
    }
}
static_assert(kPictureBytes % kRenderChunk == 0, "the picture is whole chunks");

// The combinations stay in bytes, which the vectoriser handles sixteen or thirty-two at a
// time: an amount a is first capped at 63, so 63 - a cannot go below 0, and d + a is formed
// only where it is at most 63 (d itself may be a line colour above 63).
QO_LOOP_BODY uint8_t capped(uint8_t a) { return a < kIntensityMax ? a : static_cast<uint8_t>(kIntensityMax); }

QO_LOOP_BODY uint8_t addSaturated(uint8_t d, uint8_t amount)
{
    const uint8_t a = capped(amount);
    const uint8_t room = static_cast<uint8_t>(kIntensityMax - a);
    return d > room ? static_cast<uint8_t>(kIntensityMax) : static_cast<uint8_t>(d + a);
}

QO_LOOP_BODY uint8_t floorDifference(uint8_t t, uint8_t s) { return t > s ? static_cast<uint8_t>(t - s) : 0; }

struct AddTexel {
    [[gnu::always_inline]] uint8_t operator()(uint8_t d, uint8_t t, uint8_t) const { return addSaturated(d, t); }
};
struct LitTexel {
    // min(63, t + s) as the saturating byte sum of the capped terms (each at most 63).
    [[gnu::always_inline]] uint8_t operator()(uint8_t d, uint8_t t, uint8_t s) const
    {
        const uint8_t lit = capped(static_cast<uint8_t>(capped(t) + capped(s)));
        return addSaturated(d, static_cast<uint8_t>(lit >> 2));
    }
};
struct FogTexel {
    [[gnu::always_inline]] uint8_t operator()(uint8_t d, uint8_t t, uint8_t s) const { return addSaturated(d, floorDifference(t, s)); }
};
// x >> shift for a byte x and a shift of 0..8 is (x * (256 >> shift)) >> 8, exactly: a shift
// by a constant, which vectorises in 16-bit lanes, where a shift by a variable count does not.
struct FogShiftTexel {
    uint16_t multiplier;  // 256 >> shift
    [[gnu::always_inline]] uint8_t operator()(uint8_t d, uint8_t t, uint8_t s) const
    {
        const uint16_t scaled = static_cast<uint16_t>(floorDifference(t, s) * multiplier);
        return addSaturated(d, static_cast<uint8_t>(scaled >> 8));
    }
};

template <typename Combine>
void renderBase(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset, Combine combine)
{
    renderLoop(texture, uOffset, vOffset, combine);
}
template <typename Combine>
QO_WIDE_TARGET void renderWide(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset, Combine combine)
{
    renderLoop(texture, uOffset, vOffset, combine);
}

template <typename Combine>
void render(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset, Combine combine)
{
    if (texture == nullptr)
        fatalError("a deformation renderer was given no texture");
    if (wideLoopsAvailable())
        renderWide(texture, uOffset, vOffset, combine);
    else
        renderBase(texture, uOffset, vOffset, combine);
}

}  // namespace

void expandGridLayer(int layer)
{
    if (layer < 0 || layer >= kDeformLayers) {
        static char message[64];
        std::snprintf(message, sizeof message, "expandGridLayer: layer %d is outside 0..2", layer);
        fatalError(message);
    }
    expandRows(deformGrid[layer]);
    if (wideLoopsAvailable())
        expandColumnsWide(deformTables[layer]);
    else
        expandColumnsBase(deformTables[layer]);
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
    render(texture, uOffset, vOffset, AddTexel{});
}

void renderDeformLit(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset)
{
    render(texture, uOffset, vOffset, LitTexel{});
}

void renderDeformFog(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset)
{
    render(texture, uOffset, vOffset, FogTexel{});
}

void renderDeformFogShift(const uint8_t* texture, uint8_t uOffset, uint8_t vOffset, uint8_t shift)
{
    render(texture, uOffset, vOffset, FogShiftTexel{static_cast<uint16_t>(256 >> (shift > 8 ? 8 : shift))});
}
