// Deformation tables and renderers: expansion examples across the wrap in both passes, oracles, formulas, polar tables.
#include "effects_fixture.h"

#include <string>

namespace {

using DeformTest = EffectsTest;

// The step from one grid value to the next the short way round the 65536 circle: the masked
// difference lies in 0..65535 and its upper half counts as negative, so the result is in
// -32768..32767. From 65280 to 256 gives 512, not -65024. Exactly half a turn, 32768, comes out as
// -32768, so a tie always goes backward.
int64_t shortDifference(int64_t from, int64_t to)
{
    const int64_t d = (to - from) & 0xFFFF;
    return d >= 32768 ? d - 65536 : d;
}

// Division by 16 that rounds down for either sign, where C++ division rounds toward zero. -1 gives
// -((1 + 15) / 16) = -1, -16 also gives -1 and -17 gives -2. It stands for an arithmetic right
// shift by 4.
int64_t floorSixteenth(int64_t v) { return v >= 0 ? v / 16 : -((-v + 15) / 16); }

// The expansion as the Part's two passes in 64-bit arithmetic with explicit floors.
void plainExpand(int layer, std::vector<int64_t>& rows, std::vector<uint8_t>& table)
{
    rows.assign(kGridRows * kPictureWidth, 0);
    table.assign(kPictureBytes, 0);
    // Horizontal pass, over every grid row including the last, which the vertical pass needs as
    // the lower neighbour of its final cells. The last grid column only ends the cell before it
    // and starts none of its own.
    for (int j = 0; j < kGridRows; ++j)
        for (int n = 0; n < kGridColumns - 1; ++n) {
            const int64_t p0 = deformGrid[layer][j * kGridColumns + n];
            const int64_t d = shortDifference(p0, deformGrid[layer][j * kGridColumns + n + 1]);
            // k stops at 15, so a cell never writes its right end: that value is the k = 0 of the
            // next cell. The sum is kept unreduced, so it may run past 65535, below 0 or past the
            // 32-bit range.
            for (int k = 0; k < 16; ++k)
                rows[j * kPictureWidth + 16 * n + k] = p0 + floorSixteenth(k * d);
        }
    // Vertical pass over the values the first pass has already floored. The order counts: each
    // pass rounds down for itself, so going down before across could give other low bits.
    for (int j = 0; j < kGridRows - 1; ++j)
        for (int x = 0; x < kPictureWidth; ++x) {
            const int64_t t0 = rows[j * kPictureWidth + x];
            // The short way is taken afresh between the two interpolated values, as neighbours in
            // a column can be more than half a turn apart even where the grid points above and
            // below them were not.
            const int64_t d = shortDifference(t0, rows[(j + 1) * kPictureWidth + x]);
            // Bits 8 to 15 are the texel coordinate and the low 8 bits its fraction, dropped only
            // here at the end. Masking with 255 brings sums outside 0..65535 back onto the circle.
            for (int k = 0; k < 16; ++k)
                table[(16 * j + k) * kPictureWidth + x] =
                    static_cast<uint8_t>(((t0 + floorSixteenth(k * d)) >> 8) & 255);
        }
}

// Sets every grid point of one layer, the last row and column included, so that a test can then
// overwrite just the points it wants different.
void fillLayer(int layer, int32_t value)
{
    for (int i = 0; i < kGridPoints; ++i)
        deformGrid[layer][i] = value;
}

TEST_F(DeformTest, ExpansionOfOneCellInEitherPass)
{
    // One step between two neighbouring grid values and the 16 table bytes it must give. From
    // 65280 to 256 the step is 512, or 32 a pixel: k = 7 reaches 65504, still 255, and k = 8
    // reaches 65536, which is 0.
    struct Case {
        const char* name;
        int32_t from, to;
        uint8_t expected[16];
    };
    // The floor case steps by -1: at k = 1 the exact value is 255.9375, which floors to 255 and so
    // to texel 0, while truncation would leave 256 and texel 1 all through the cell. The case
    // across the 32-bit end has the same low 16 bits as the forward wrap, and so the same bytes.
    const Case cases[] = {
        {"16 texels forward", 0, 4096, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"forward across the wrap", 65280, 256, {255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"backward", 4096, 0, {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"floor, not truncation", 256, 255, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"across the 32-bit end",
         0x7FFFFF00,
         INT32_MIN + 0x100,
         {255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"short way back across the wrap", 256, 65280, {1, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forEveryLoopBuild(
            [&] {
                // Horizontal: grid column 0 holds from, the rest to; all rows alike.
                fillLayer(kLayerV, c.to);
                for (int j = 0; j < kGridRows; ++j)
                    deformGrid[kLayerV][j * kGridColumns] = c.from;
            },
            [&] {
                expandGridLayer(kLayerV);
                for (int k = 0; k < 16; ++k) {
                    // With all grid rows alike the vertical step is 0, so these bytes show the
                    // horizontal pass alone. Row 5 lies inside the first row of cells, row 399 at
                    // the very end of the last.
                    EXPECT_EQ(deformTables[kLayerV][5 * kPictureWidth + k], c.expected[k]) << "column " << k;
                    EXPECT_EQ(deformTables[kLayerV][399 * kPictureWidth + k], c.expected[k]) << "column " << k;
                }
            });
        forEveryLoopBuild(
            [&] {
                // Vertical: grid row 0 holds from, the rest to; all columns alike.
                fillLayer(kLayerU, c.to);
                for (int n = 0; n < kGridColumns; ++n)
                    deformGrid[kLayerU][n] = c.from;
            },
            [&] {
                expandGridLayer(kLayerU);
                for (int k = 0; k < 16; ++k) {
                    // With all grid columns alike the horizontal step is 0 and only the vertical
                    // pass changes anything. Columns 3 and 639 look at both ends of a picture row,
                    // where a loop that works in blocks starts and finishes.
                    EXPECT_EQ(deformTables[kLayerU][k * kPictureWidth + 3], c.expected[k]) << "row " << k;
                    EXPECT_EQ(deformTables[kLayerU][k * kPictureWidth + 639], c.expected[k]) << "row " << k;
                }
            });
    }
}

TEST_F(DeformTest, FlatLayerGivesItsIntegerPartEverywhere)
{
    fillLayer(kLayerShade, 0x1234);
    expandGridLayer(kLayerShade);
    for (int i = 0; i < kPictureBytes; ++i)
        ASSERT_EQ(deformTables[kLayerShade][i], 0x12) << "byte " << i;
    // Grid point (n, j) is pixel (16n, 16j) exactly.
    std::mt19937 random(4);
    // Random values put arbitrary steps between the points, yet at a cell's corner k is 0 in both
    // passes and the step drops out. The byte there must be the grid value's own bits 8 to 15.
    for (int i = 0; i < kGridPoints; ++i)
        deformGrid[kLayerU][i] = static_cast<int32_t>(random());
    expandGridLayer(kLayerU);
    for (int j = 0; j < kGridRows - 1; ++j)
        for (int n = 0; n < kGridColumns - 1; ++n)
            ASSERT_EQ(deformTables[kLayerU][16 * j * kPictureWidth + 16 * n],
                      (deformGrid[kLayerU][j * kGridColumns + n] >> 8) & 255)
                << n << ", " << j;
}

TEST_F(DeformTest, ExpansionIsTheBilinearInterpolationOfTheGrid)
{
    // Values over the whole 32-bit range, steps of any size in both directions.
    std::mt19937 random(8);
    for (int layer = 0; layer < kDeformLayers; ++layer) {
        SCOPED_TRACE("layer " + std::to_string(layer));
        for (int i = 0; i < kGridPoints; ++i)
            deformGrid[layer][i] = static_cast<int32_t>(random());
        std::vector<int64_t> rows;
        std::vector<uint8_t> table;
        // The reference is worked out once per layer, before the loop builds run, so all of them
        // are held to the same result.
        plainExpand(layer, rows, table);
        forEveryLoopBuild([] {},
                          [&] {
                              expandGridLayer(layer);
                              EXPECT_EQ(std::memcmp(deformTables[layer], table.data(), kPictureBytes), 0);
                              // The intermediate rows are compared too, which tells a fault in the
                              // horizontal pass from one in the vertical. Only the low 32 bits
                              // count: the 64-bit reference may pass the int32 range where the
                              // 32-bit rows wrap.
                              for (int i = 0; i < kGridRows * kPictureWidth; ++i)
                                  ASSERT_EQ(static_cast<uint32_t>(gridRows[i / kPictureWidth][i % kPictureWidth]),
                                            static_cast<uint32_t>(rows[i]))
                                      << "grid row value " << i;
                          });
    }
}

TEST_F(DeformTest, LayerOutsideTheGridEndsWithAMessage)
{
    // 3 is the first index past the last layer. The call runs in a child process, so its exit does
    // not end the test program.
    EXPECT_EXIT(expandGridLayer(3), ::testing::ExitedWithCode(1), "layer 3 is outside 0..2");
}

// The renderer a test case selects. Failure traces print it as a number, 0 to 3 in this order.
enum class Renderer { kAdd, kLit, kFog, kFogShift };

// Gives the four renderers one signature so that tables of cases can drive them. The shift reaches
// only the fog shift renderer; for the others its value makes no difference.
void render(Renderer renderer, const uint8_t* texture, uint8_t uOffset, uint8_t vOffset, uint8_t shift)
{
    switch (renderer) {
    case Renderer::kAdd:
        renderDeformAdd(texture, uOffset, vOffset);
        break;
    case Renderer::kLit:
        renderDeformLit(texture, uOffset, vOffset);
        break;
    case Renderer::kFog:
        renderDeformFog(texture, uOffset, vOffset);
        break;
    case Renderer::kFogShift:
        renderDeformFogShift(texture, uOffset, vOffset, shift);
        break;
    }
}

// The renderers' formulas, in int arithmetic.
uint8_t plainRender(Renderer renderer, int d, int t, int s, int shift)
{
    // d is the picture's byte, t the texel and s the shade. Lit brightens the texel by the shade
    // and caps the sum before dividing by 4, so it adds at most 15; fog takes the shade away and
    // stops at 0.
    int amount = 0;
    switch (renderer) {
    case Renderer::kAdd:
        amount = t;
        break;
    case Renderer::kLit:
        amount = std::min(63, t + s) >> 2;
        break;
    case Renderer::kFog:
        amount = std::max(0, t - s);
        break;
    case Renderer::kFogShift:
        // A byte shifted by 8 is already 0, so capping the shift there changes no result and keeps
        // large shifts such as 255 defined for an int.
        amount = std::max(0, t - s) >> std::min(shift, 8);
        break;
    }
    // The cap applies to the sum even when the amount is 0, so a picture byte of 255 comes out as
    // 63.
    return static_cast<uint8_t>(std::min(63, d + amount));
}

TEST_F(DeformTest, RendererFormulas)
{
    struct Case {
        const char* name;
        Renderer renderer;
        uint8_t d, t, s, shift, expected;
    };
    const Case cases[] = {
        {"lit (15 + 3) / 4 over 10", Renderer::kLit, 10, 15, 3, 0, 14},
        {"fog 15 - 3 over 10", Renderer::kFog, 10, 15, 3, 0, 22},
        {"fog shift 1", Renderer::kFogShift, 10, 15, 3, 1, 16},
        {"fog darker than the shade adds nothing", Renderer::kFog, 10, 15, 20, 0, 10},
        {"add saturates", Renderer::kAdd, 60, 15, 0, 0, 63},
        {"lit caps texel plus shade at 63", Renderer::kLit, 0, 15, 63, 0, 15},
        {"a line colour above 63 comes down", Renderer::kFog, 255, 0, 0, 0, 63},
        {"fog shift by 8 or more adds nothing", Renderer::kFogShift, 10, 200, 0, 9, 10},
    };
    static uint8_t texture[kTextureSize * kTextureSize];
    for (const Case& c : cases) {
        // Every pixel reads texel (4, 3): U 250 and V 255 with offsets 10 and 4.
        std::memset(texture, 0, sizeof texture);
        // The offsets wrap within a byte: (250 + 10) & 255 = 4 and (255 + 4) & 255 = 3. All other
        // texels are 0, so a wrong address shows where the texel counts: the add case would stay
        // at 60 instead of reaching 63.
        texture[3 * 256 + 4] = c.t;
        std::memset(deformTables[kLayerU], 250, kPictureBytes);
        std::memset(deformTables[kLayerV], 255, kPictureBytes);
        std::memset(deformTables[kLayerShade], c.s, kPictureBytes);
        std::memset(workBuffer, c.d, kPictureBytes);
        render(c.renderer, texture, 10, 4, c.shift);
        EXPECT_EQ(pixel(0, 0), c.expected) << c.name;
        EXPECT_EQ(pixel(639, 399), c.expected) << c.name;
    }
}

TEST_F(DeformTest, RenderersAddTheTexelOfEveryPixel)
{
    std::mt19937 random(21);
    static uint8_t texture[kTextureSize * kTextureSize];
    // Three texels in four are small, so that many sums stay below 63 and show the exact amount;
    // the rest use the full byte range and reach the caps. The shades below are mixed in the same
    // way.
    for (uint8_t& texel : texture)
        texel = static_cast<uint8_t>(random() % 4 == 0 ? random() : random() % 16);
    for (int i = 0; i < kPictureBytes; ++i) {
        deformTables[kLayerU][i] = static_cast<uint8_t>(random());
        deformTables[kLayerV][i] = static_cast<uint8_t>(random());
        deformTables[kLayerShade][i] = static_cast<uint8_t>(random() % 8 == 0 ? random() : random() % 64);
    }
    fillRandomPicture(22);
    const std::vector<uint8_t> before = snapshot();
    struct Case {
        Renderer renderer;
        uint8_t uOffset, vOffset, shift;
    };
    // The cases include offsets that wrap and the edges of the shift: 0 leaves the fog whole, 7
    // still lets a difference of 128 or more add 1, and 255 must add nothing.
    const Case cases[] = {
        {Renderer::kAdd, 0, 0, 0},      {Renderer::kLit, 0, 0, 0},        {Renderer::kFog, 0, 0, 0},
        {Renderer::kFogShift, 0, 0, 1}, {Renderer::kLit, 17, 250, 0},     {Renderer::kFogShift, 3, 9, 0},
        {Renderer::kFogShift, 0, 0, 7}, {Renderer::kFogShift, 0, 0, 255}, {Renderer::kAdd, 255, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("renderer " + std::to_string(int(c.renderer)) + ", offsets " + std::to_string(c.uOffset) + " " +
                     std::to_string(c.vOffset) + ", shift " + std::to_string(c.shift));
        // Starting from the whole snapshot keeps the spare rows in the expected result, so a write
        // past the picture fails the comparison as well.
        std::vector<uint8_t> expected = before;
        for (int i = 0; i < kPictureBytes; ++i) {
            const int u = (deformTables[kLayerU][i] + c.uOffset) & 255;
            const int v = (deformTables[kLayerV][i] + c.vOffset) & 255;
            expected[i] =
                plainRender(c.renderer, before[i], texture[v * 256 + u], deformTables[kLayerShade][i], c.shift);
        }
        // The renderers add to what the buffer holds, so each loop build needs the untouched
        // picture back; otherwise the second would add to the first one's output.
        forEveryLoopBuild([&] { std::memcpy(workBuffer, before.data(), kWorkBufferBytes); },
                          [&] {
                              render(c.renderer, texture, c.uOffset, c.vOffset, c.shift);
                              EXPECT_TRUE(snapshot() == expected);
                          });
    }
}

// Tables that move smoothly, as a tunnel or plane gives them: blocks of 16 pixels whose texels
// lie in 16 columns and 4, 6 or 8 rows (going forward, going back, across the wrap of either),
// next to blocks that spread one column or one row too far and are fetched texel by texel. The
// period of 7 blocks puts every kind beside two others in the pairs of blocks that the wide
// loops take together.
TEST_F(DeformTest, RenderersOverSmoothTablesAndAcrossTheWrap)
{
    std::mt19937 random(31);
    static uint8_t texture[kTextureSize * kTextureSize];
    // Texels over the full byte range make neighbours differ almost everywhere, so a fetch one
    // column or row off is very likely to change a pixel.
    for (uint8_t& texel : texture)
        texel = static_cast<uint8_t>(random());
    for (int i = 0; i < kPictureBytes; ++i) {
        const int block = i / 16, k = i % 16;
        // 37 and 11 are odd, so each coordinate's corners pass through all 256 values. At block
        // 567, a forward one, u starts at 243 and its 16 columns run 243 to 255 and then 0 to 2,
        // across the wrap.
        int u = block * 37, v = block * 11;  // corners all round both circles
        switch (block % 7) {
        case 0:
            u += k;
            v += k / 4;
            break;  // 16 columns, 4 rows, forward
        case 1:
            u -= k;
            v -= k / 4;
            break;  // back: the last texel is the corner
        case 2:
            // k / 15 is 1 only at the last pixel, so u steps 0 to 14 and then 16: a span of 17
            // columns that only the final texel gives away.
            u += k + k / 15;
            break;  // 17 columns
        case 3:
            v += k / 3;
            break;  // 6 rows
        case 4:
            u -= k / 2;
            v -= k / 2;
            break;  // 8 rows, back
        case 5:
            // k * 8 / 15 reaches 8 only at k = 15, so the ninth row too is touched by the last
            // pixel alone.
            v += k * 8 / 15;
            break;  // 9 rows
        default:
            break;  // one texel
        }
        deformTables[kLayerU][i] = static_cast<uint8_t>(u);
        deformTables[kLayerV][i] = static_cast<uint8_t>(v);
        deformTables[kLayerShade][i] = static_cast<uint8_t>(random() % 64);
    }
    fillRandomPicture(32);
    const std::vector<uint8_t> before = snapshot();
    struct Case {
        Renderer renderer;
        uint8_t uOffset, vOffset, shift;
    };
    // The offsets move every block by the same amount round the circle: spans keep their size, but
    // different blocks now cross the wrap. A fit judged from the table bytes without the offset
    // would meet other corners here.
    const Case cases[] = {
        {Renderer::kAdd, 0, 0, 0},      {Renderer::kLit, 0, 0, 0},     {Renderer::kFog, 0, 0, 0},
        {Renderer::kFogShift, 0, 0, 1}, {Renderer::kLit, 200, 100, 0}, {Renderer::kFog, 1, 255, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("renderer " + std::to_string(int(c.renderer)) + ", offsets " + std::to_string(c.uOffset) + " " +
                     std::to_string(c.vOffset));
        std::vector<uint8_t> expected = before;
        for (int i = 0; i < kPictureBytes; ++i) {
            const int u = (deformTables[kLayerU][i] + c.uOffset) & 255;
            const int v = (deformTables[kLayerV][i] + c.vOffset) & 255;
            expected[i] =
                plainRender(c.renderer, before[i], texture[v * 256 + u], deformTables[kLayerShade][i], c.shift);
        }
        forEveryLoopBuild([&] { std::memcpy(workBuffer, before.data(), kWorkBufferBytes); },
                          [&] {
                              render(c.renderer, texture, c.uOffset, c.vOffset, c.shift);
                              EXPECT_TRUE(snapshot() == expected);
                          });
    }
}

// Blocks whose texels lie in 16 columns and 2 rows, as a tunnel's do: going forward, going back,
// across the wrap of either circle, beside blocks one row or one column too wide for them.
TEST_F(DeformTest, RenderersOverTwoRowWindows)
{
    std::mt19937 random(33);
    static uint8_t texture[kTextureSize * kTextureSize];
    for (uint8_t& texel : texture)
        texel = static_cast<uint8_t>(random());
    for (int i = 0; i < kPictureBytes; ++i) {
        const int block = i / 16, k = i % 16;
        int u = block * 53, v = block * 29;  // corners all round both circles
        // The two kinds that fit, 0 and 1, are neighbours and run in opposite directions; the two
        // that do not fit follow them. k / 8 changes row once, halfway through the block.
        switch (block % 4) {
        case 0:
            u += k;
            v += k / 8;
            break;  // 16 columns, 2 rows, forward
        case 1:
            u -= k;
            v -= k / 8;
            break;  // back
        case 2:
            // Only 8 columns but rows 0 to 2, so the row count alone makes this block too large.
            u += k / 2;
            v += k / 6;
            break;  // 3 rows
        default:
            // The reverse of the case before: v swaps between two rows at every pixel, which fits,
            // but the last texel lies in a 17th column.
            u += k + k / 15;
            v += k & 1;
            break;  // 17 columns
        }
        deformTables[kLayerU][i] = static_cast<uint8_t>(u);
        deformTables[kLayerV][i] = static_cast<uint8_t>(v);
        deformTables[kLayerShade][i] = static_cast<uint8_t>(random() % 64);
    }
    fillRandomPicture(34);
    const std::vector<uint8_t> before = snapshot();
    for (const Renderer renderer : {Renderer::kAdd, Renderer::kLit, Renderer::kFog, Renderer::kFogShift}) {
        SCOPED_TRACE("renderer " + std::to_string(int(renderer)));
        std::vector<uint8_t> expected = before;
        for (int i = 0; i < kPictureBytes; ++i) {
            // Only u has an offset here; v is used as the table holds it. The shift of 2 passed to
            // plainRender and render matters to the fog shift renderer alone.
            const int u = (deformTables[kLayerU][i] + 5) & 255;
            const int v = deformTables[kLayerV][i];
            expected[i] = plainRender(renderer, before[i], texture[v * 256 + u], deformTables[kLayerShade][i], 2);
        }
        forEveryLoopBuild([&] { std::memcpy(workBuffer, before.data(), kWorkBufferBytes); },
                          [&] {
                              render(renderer, texture, 5, 0, 2);
                              EXPECT_TRUE(snapshot() == expected);
                          });
    }
}

TEST_F(DeformTest, RendererWithoutATextureEndsWithAMessage)
{
    // A null texture must end the program with exit code 1 and this message, again in a child
    // process so that the remaining tests still run.
    EXPECT_EXIT(renderDeformLit(nullptr, 0, 0), ::testing::ExitedWithCode(1), "given no texture");
}

TEST_F(DeformTest, PolarTablesHoldDistanceAndAngleFromTheCentre)
{
    struct Case {
        int px, py;
        uint8_t u, v;
    };
    // u is the distance and v the angle, with half a turn counted as 256, both kept as bytes. The
    // angle takes the horizontal distance first: for 3 across and 4 down that gives 52, where
    // atan2(4, 3) would give 75.
    const Case cases[] = {
        {320, 200, 0, 0},     // the centre: atan2(0, 0) = 0
        {323, 204, 5, 52},    // 3-4-5; 256 atan2(3, 4) / pi = 52.4
        {320, 399, 199, 0},   // straight down is angle 0
        {320, 0, 200, 0},     // straight up: 256 & 255
        {0, 200, 64, 128},    // 320 & 255; -128 & 255
        {639, 200, 63, 128},  // 319; +128
        {0, 0, 121, 82},      // distance 377.4; 256 atan2(-320, -200) / pi = -174.0, & 255
    };
    // Other tests write to these same U and V tables, so they are built again here instead of
    // counting on the ones from the suite's start-up.
    buildPolarTables();
    for (const Case& c : cases) {
        EXPECT_EQ(deformTables[kLayerU][c.py * kPictureWidth + c.px], c.u) << c.px << ", " << c.py;
        EXPECT_EQ(deformTables[kLayerV][c.py * kPictureWidth + c.px], c.v) << c.px << ", " << c.py;
    }
}

}  // namespace
