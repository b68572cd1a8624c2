// Clipped line drawing: shade steps, major axes, clipping, rejections and the thick line's ends.
#include "engine3d_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using LineTest = Engine3DTest;

// One byte of the work buffer, by column and row.
struct Lit {
    int x;
    int y;
    int value;
};

// The shades are not arguments of the line drawers: the test copies them into lineShadeStart and
// lineShadeEnd before the call.
struct ShadedCase {
    const char* name;
    int x0, y0, x1, y1;
    int32_t shadeStart, shadeEnd;
    std::vector<Lit> lit;  // every byte that changes, with its new value
};

// Checks that exactly the listed bytes of the whole work buffer are non-zero, with their values.
void expectExactlyLit(const std::vector<Lit>& lit, const std::string& name)
{
    // Covers the spare rows below the picture too, so a write past the last picture row fails as
    // well.
    std::vector<uint8_t> expected(kWorkBufferBytes, 0);
    for (const Lit& l : lit)
        expected[l.y * kPictureWidth + l.x] = static_cast<uint8_t>(l.value);
    // Stops at the first difference, so one misplaced line does not flood the log with a message
    // per byte.
    for (int i = 0; i < kWorkBufferBytes; ++i) {
        if (workBuffer[i] != expected[i]) {
            ADD_FAILURE() << name << ": byte (" << i % kPictureWidth << ", " << i / kPictureWidth << ") is "
                          << int(workBuffer[i]) << ", expected " << int(expected[i]);
            return;
        }
    }
}

// A line adds its shade to the pixels from its first end up to, but not including, its second;
// only a line of zero length draws its sole point. From shade 10 to 0 over 5 columns the step is
// -2, giving 10, 8, 6, 4, 2, and column 5 stays dark.
TEST_F(LineTest, ShadedLinesDrawTheExpectedPixels)
{
    // The right clip cuts at x = 640, where y is 10 and the shade 30, but the end column becomes
    // 639. That leaves 9 columns against 10 rows, so the line is y-major and column 630 is used
    // twice. The bottom clip likewise cuts at y = 400, giving x = 10, and ends on row 399. In the
    // tie case x = 0 lies halfway, so y = 2.5 and shade 2.5 both round to 2.
    const ShadedCase cases[] = {
        {"shade steps 10 to 0", 0, 10, 5, 10, 10, 0, {{0, 10, 10}, {1, 10, 8}, {2, 10, 6}, {3, 10, 4}, {4, 10, 2}}},
        {"shade 0 to 1 over 3 adds 0", 0, 0, 3, 0, 0, 1, {}},
        {"shade 1 to 0 floors", 0, 0, 3, 0, 1, 0, {{0, 0, 1}}},
        {"x-major, row 1 never reached", 0, 0, 4, 1, 5, 5, {{0, 0, 5}, {1, 0, 5}, {2, 0, 5}, {3, 0, 5}}},
        {"x-major q 43690", 0, 0, 3, 2, 5, 5, {{0, 0, 5}, {1, 0, 5}, {2, 1, 5}}},
        {"x-major backwards", 3, 2, 0, 0, 5, 5, {{3, 2, 5}, {2, 2, 5}, {1, 1, 5}}},
        {"diagonal is y-major", 10, 10, 13, 13, 5, 5, {{10, 10, 5}, {11, 11, 5}, {12, 12, 5}}},
        {"y-major upwards", 4, 13, 5, 10, 7, 4, {{4, 13, 7}, {4, 12, 6}, {4, 11, 5}}},
        {"one point", 7, 7, 7, 7, 5, 9, {{7, 7, 5}}},
        {"one diagonal step: end 0 alone", 7, 7, 8, 6, 5, 9, {{7, 7, 5}}},
        {"one step off the left edge clips to one point", 0, 9, -1, 9, 5, 9, {{0, 9, 5}}},
        {"two steps take the end shade's share", 7, 7, 9, 8, 5, 9, {{7, 7, 5}, {8, 7, 7}}},
        {"left clip",
         -10,
         0,
         10,
         20,
         0,
         20,
         {{0, 10, 10},
          {1, 11, 11},
          {2, 12, 12},
          {3, 13, 13},
          {4, 14, 14},
          {5, 15, 15},
          {6, 16, 16},
          {7, 17, 17},
          {8, 18, 18},
          {9, 19, 19}}},
        {"right clip measured to 640",
         630,
         0,
         650,
         20,
         20,
         40,
         {{630, 0, 20},
          {630, 1, 21},
          {631, 2, 22},
          {632, 3, 23},
          {633, 4, 24},
          {634, 5, 25},
          {635, 6, 26},
          {636, 7, 27},
          {637, 8, 28},
          {638, 9, 29}}},
        {"bottom clip measured to 400",
         5,
         395,
         15,
         405,
         9,
         9,
         {{5, 395, 9}, {6, 395, 9}, {7, 396, 9}, {8, 397, 9}, {9, 398, 9}}},
        {"clip rounds ties to even", -1, 2, 1, 3, 0, 5, {{0, 2, 2}}},
        {"passes outside the top-left corner", -10, 5, 5, -10, 30, 30, {}},
        {"clip to a zero denominator", -10, 399, 0, 400, 30, 30, {}},
        {"wholly left", -5, 0, -1, 300, 30, 30, {}},
        {"wholly below", 0, 400, 600, 900, 30, 30, {}},
        {"hidden start", 0, 0, 10, 0, kHiddenShade, 30, {}},
        {"hidden end", 0, 0, 10, 0, 30, kHiddenShade, {}},
        {"both shades 0", 0, 0, 10, 0, 0, 0, {}},
    };
    // Both shades are set anew for each case because clipping overwrites them.
    for (const ShadedCase& c : cases) {
        std::memset(workBuffer, 0, kWorkBufferBytes);
        lineShadeStart = c.shadeStart;
        lineShadeEnd = c.shadeEnd;
        drawShadedLine(c.x0, c.y0, c.x1, c.y1);
        expectExactlyLit(c.lit, c.name);
    }
}

TEST_F(LineTest, ShadedLinesSaturateAt63)
{
    // With 60 underneath, the sums are 61, 62, 63 and 64; the last is held at 63. Column 4 is the
    // excluded end and keeps its 60.
    std::memset(workBuffer, 60, kPictureBytes);
    lineShadeStart = 1;
    lineShadeEnd = 5;
    drawShadedLine(0, 0, 4, 0);  // shades 1, 2, 3, 4
    EXPECT_EQ(pixel(0, 0), 61);
    EXPECT_EQ(pixel(1, 0), 62);
    EXPECT_EQ(pixel(2, 0), 63);
    EXPECT_EQ(pixel(3, 0), 63);
    EXPECT_EQ(pixel(4, 0), 60);
}

TEST_F(LineTest, ExtrapolatedClipShadeNeverWrapsAPixel)
{
    // Both ends are clipped onto (639, 399) through a line that lies right of the picture; the
    // shade extrapolated there is -1. It is added as such, but never below 0.
    struct Case {
        uint8_t before;
        uint8_t after;
    };
    // Over 0 the shade of -1 must not wrap to 255; over 10 it must really be subtracted, which
    // shows that negative shades are not simply skipped.
    for (const Case& c : {Case{0, 0}, Case{10, 9}}) {
        std::memset(workBuffer, 0, kWorkBufferBytes);
        workBuffer[399 * kPictureWidth + 639] = c.before;
        lineShadeStart = 6;
        lineShadeEnd = 37;
        drawShadedLine(699, 86, 639, 969);
        // Makes sure that these end points still produce the negative shade this test depends on.
        EXPECT_EQ(lineShadeStart, -1);
        EXPECT_EQ(pixel(639, 399), c.after);
        // No other byte may be lit: the whole line collapses onto the corner pixel, and a result
        // of 0 leaves the buffer dark.
        EXPECT_EQ(litBytes(), c.after != 0 ? 1 : 0);
    }
}

TEST_F(LineTest, ClippingLeavesTheClippedShades)
{
    // The cut at x = 0 is 10 of the 20 columns along, so the start shade becomes 0 + 20 / 2 = 10.
    // The other end lies inside the picture and keeps its 20.
    lineShadeStart = 0;
    lineShadeEnd = 20;
    drawShadedLine(-10, 0, 10, 20);
    EXPECT_EQ(lineShadeStart, 10);
    EXPECT_EQ(lineShadeEnd, 20);
}

// Each step stores the bytes before, at and after its pixel, and the second end is again left out.
// Steps at columns 10 to 13 therefore cover 9 to 14.
TEST_F(LineTest, ThickLinesStoreThreeBytesPerStepAndNothingOutsideThePicture)
{
    // Here the shades only matter when one is kHiddenShade, which suppresses the line; two shades
    // of 0 still draw, unlike in a shaded line.
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        int32_t shadeStart, shadeEnd;
        std::vector<std::pair<int, int>> lit;  // every byte (x, y) that changes; all get the colour
    };
    // Neighbours are counted in the linear buffer, not within a row: right of (639, 5) comes (0,
    // 6). Only the two ends of the picture cut them off, so (0, 0) stores two bytes instead of
    // three, and (639, 399) must not touch the first spare row.
    const Case cases[] = {
        {"run along a row", 10, 10, 14, 10, 0, 0, {{9, 10}, {10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}}},
        {"column", 5, 5, 5, 8, 3, 3, {{4, 5}, {5, 5}, {6, 5}, {4, 6}, {5, 6}, {6, 6}, {4, 7}, {5, 7}, {6, 7}}},
        {"first byte of the picture", 0, 0, 0, 0, 6, 6, {{0, 0}, {1, 0}}},
        {"one diagonal step from the first byte", 0, 0, 1, 1, 6, 6, {{0, 0}, {1, 0}}},
        {"one step left from the last byte", 639, 399, 638, 399, 6, 6, {{638, 399}, {639, 399}}},
        {"last byte of the picture", 639, 399, 639, 399, 6, 6, {{638, 399}, {639, 399}}},
        {"right edge wraps to the next row", 639, 5, 639, 5, 6, 6, {{638, 5}, {639, 5}, {0, 6}}},
        {"left edge wraps to the row above", 0, 6, 0, 6, 6, 6, {{639, 5}, {0, 6}, {1, 6}}},
        {"starts at the last byte, runs left",
         639,
         399,
         636,
         399,
         6,
         6,
         {{636, 399}, {637, 399}, {638, 399}, {639, 399}}},
        {"hidden end", 0, 0, 10, 0, 6, kHiddenShade, {}},
        {"hidden start", 0, 0, 10, 0, kHiddenShade, 0, {}},
        {"passes outside the top-left corner", -10, 5, 5, -10, 6, 6, {}},
    };
    for (const Case& c : cases) {
        std::memset(workBuffer, 0, kWorkBufferBytes);
        lineShadeStart = c.shadeStart;
        lineShadeEnd = c.shadeEnd;
        // A colour of 255 lies above the 63 at which shaded pixels saturate, so it also shows that
        // thick lines store without that limit.
        drawThickLine(c.x0, c.y0, c.x1, c.y1, 255);
        std::vector<Lit> lit;
        for (const auto& [x, y] : c.lit)
            lit.push_back({x, y, 255});
        expectExactlyLit(lit, c.name);
    }
}

TEST_F(LineTest, ThickLinesStoreTheColourUnchanged)
{
    // Over a background of 50, both 0 and 40 are darker, so adding or keeping the brighter value
    // would fail here.
    std::memset(workBuffer, 50, kPictureBytes);
    lineShadeStart = lineShadeEnd = 0;
    drawThickLine(100, 100, 104, 100, 0);
    for (int x = 99; x <= 104; ++x)
        EXPECT_EQ(pixel(x, 100), 0);
    drawThickLine(100, 100, 104, 100, 40);
    for (int x = 99; x <= 104; ++x)
        EXPECT_EQ(pixel(x, 100), 40);
    // The bytes just outside the run of 99 to 104 keep the background.
    EXPECT_EQ(pixel(98, 100), 50);
    EXPECT_EQ(pixel(105, 100), 50);
}

// The stepping rule written out with products: pixel k at k along the major axis and
// floor(k q / 65536) along the minor one, shade floor((s0 65536 + k D) / 65536).
void referenceShadedLine(int x0, int y0, int x1, int y1, int s0, int s1, std::vector<uint8_t>& picture)
{
    // Does no clipping: both ends must lie inside the picture, or the index below leaves it.
    const int dx = std::abs(x1 - x0);
    const int dy = std::abs(y1 - y0);
    const int sx = x1 >= x0 ? 1 : -1;
    const int sy = y1 >= y0 ? 1 : -1;
    // Equal distances count as y-major, as in the line drawers.
    const bool xMajor = dx > dy;
    // At least 1, so a line of zero length divides safely and draws one pixel. An x-major line has
    // dx > dy >= 0 and needs no such guard.
    const int64_t n = xMajor ? dx : (dy == 0 ? 1 : dy);
    // Truncated 16.16 slope: 2 rows over 3 columns give 131072 / 3 = 43690, so the minor offsets
    // are 0, 0 and 1.
    const int64_t q = (xMajor ? dy : dx) * 65536LL / n;
    // The division truncates towards zero, so a falling shade stops just short of its end value:
    // from 1 to 0 over 3 the step is -21845, not -21846.
    const int64_t d = (s1 - s0) * 65536LL / n;
    for (int64_t k = 0; k < n; ++k) {
        const int64_t minor = k * q / 65536;
        const int x = x0 + sx * static_cast<int>(xMajor ? k : minor);
        const int y = y0 + sy * static_cast<int>(xMajor ? minor : k);
        // The whole sum is shifted, not the step alone. From 1 to 0 over 3, pixel 1 has 65536 -
        // 21845 = 43691, which gives shade 0.
        const int64_t shade = (s0 * 65536LL + k * d) >> 16;
        uint8_t& p = picture[y * kPictureWidth + x];
        p = static_cast<uint8_t>(std::min<int64_t>(63, p + shade));
    }
}

// Lines are laid over one another without clearing, so both pictures build up the same sums and
// many pixels reach saturation along the way.
TEST_F(LineTest, FixedPointSteppingMatchesTheProductRule)
{
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> column(0, kPictureWidth - 1);
    std::uniform_int_distribution<int> row(0, kPictureHeight - 1);
    std::uniform_int_distribution<int> shade(0, 63);
    std::uniform_int_distribution<int> shortOffset(-40, 40);
    std::vector<uint8_t> expected(kWorkBufferBytes, 0);
    for (int i = 0; i < 3000; ++i) {
        const int x0 = column(random);
        const int y0 = row(random);
        // Half long lines over the picture, half short ones like the strands'.
        int x1 = i % 2 ? column(random) : std::clamp(x0 + shortOffset(random), 0, kPictureWidth - 1);
        int y1 = i % 2 ? row(random) : std::clamp(y0 + shortOffset(random), 0, kPictureHeight - 1);
        const int s0 = shade(random);
        const int s1 = shade(random);
        lineShadeStart = s0;
        lineShadeEnd = s1;
        drawShadedLine(x0, y0, x1, y1);
        // Mirrors the drawer, which rejects a line whose shades are both 0; such a line would add
        // nothing anyway.
        if (s0 != 0 || s1 != 0)
            referenceShadedLine(x0, y0, x1, y1, s0, s1, expected);
    }
    // Compared once after all the lines: a difference shows that some line was wrong, but not
    // which one.
    EXPECT_EQ(std::memcmp(workBuffer, expected.data(), kWorkBufferBytes), 0);
}

TEST_F(LineTest, EveryShortLineFollowsTheProductRule)
{
    // Short lines take their pixels from a table stepped at compile time; every one of them, and
    // the first longer ones past it, against the rule, shaded (rising, falling, onto a pixel
    // near saturation) and thick.
    struct Shades {
        // Shades at the two ends.
        int s0, s1;
        uint8_t under;  // what the pixels held before
    };
    // In the last entry 50 + 20 exceeds 63, so every pixel of the line must saturate.
    const Shades shades[] = {{3, 40, 0}, {63, 1, 0}, {20, 20, 50}};
    std::vector<uint8_t> expected(kWorkBufferBytes);
    // The middle of the picture, so that no offset up to 9 reaches an edge and clipping plays no
    // part.
    constexpr int kX = 320, kY = 200;
    // Covers 19 by 19 offsets, so all directions, both major axes, the diagonals and the
    // zero-length line are included.
    for (int sy = -9; sy <= 9; ++sy) {
        for (int sx = -9; sx <= 9; ++sx) {
            for (const Shades& sh : shades) {
                std::memset(workBuffer, sh.under, kPictureBytes);
                // The spare rows are 0 in the work buffer, so only the picture part takes the
                // background value.
                std::fill(expected.begin(), expected.end(), 0);
                std::fill(expected.begin(), expected.begin() + kPictureBytes, sh.under);
                lineShadeStart = sh.s0;
                lineShadeEnd = sh.s1;
                drawShadedLine(kX, kY, kX + sx, kY + sy);
                referenceShadedLine(kX, kY, kX + sx, kY + sy, sh.s0, sh.s1, expected);
                ASSERT_EQ(std::memcmp(workBuffer, expected.data(), kWorkBufferBytes), 0)
                    << "shaded (" << sx << ", " << sy << ") from " << sh.s0 << " to " << sh.s1;
            }
            std::memset(workBuffer, 0, kWorkBufferBytes);
            std::fill(expected.begin(), expected.end(), 0);
            // Any visible shade would do here; the stored colour is the 9 passed to the call.
            lineShadeStart = lineShadeEnd = 6;
            drawThickLine(kX, kY, kX + sx, kY + sy, 9);
            // The thick line's steps are the shaded line's pixels with one shade added.
            std::vector<uint8_t> steps(kWorkBufferBytes, 0);
            // With shade 1 at both ends the step is 0, and each pixel of the line is visited once,
            // so steps holds exactly 1 at every step.
            referenceShadedLine(kX, kY, kX + sx, kY + sy, 1, 1, steps);
            // The bounds keep i - 1 and i + 1 inside the picture. Steps that overlap store the
            // same 9, so their order does not matter.
            for (int i = 1; i + 1 < kPictureBytes; ++i) {
                if (steps[i] != 0)
                    expected[i - 1] = expected[i] = expected[i + 1] = 9;
            }
            ASSERT_EQ(std::memcmp(workBuffer, expected.data(), kWorkBufferBytes), 0)
                << "thick (" << sx << ", " << sy << ")";
        }
    }
}

TEST_F(LineTest, WildLinesStayInsideThePictureAndItsRange)
{
    // End points anywhere in int32, including the extremes: clipped lines touch only the
    // picture and a shaded pixel never leaves 0..63.
    std::mt19937 random(99);
    std::uniform_int_distribution<int> shade(0, 63);
    // Differences between these do not fit in 32 bits: INT32_MAX - INT32_MIN is 4294967295. The
    // small values sit on and just beyond the picture's edges.
    const int extremes[] = {INT32_MIN, INT32_MIN + 1, -1000000, -641, -1, 0, 639, 640, 1000000, INT32_MAX};
    std::uniform_int_distribution<int> anyInt(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<int> near(-2000, 2000);
    // Serves both as an index into the ten extremes and as the kind passed to coordinate.
    std::uniform_int_distribution<int> pick(0, 9);
    // Of ten kinds, three give an extreme, two any int and five a value near the picture. Purely
    // random ints would seldom give a line that crosses it.
    auto coordinate = [&](int kind) {
        if (kind < 3)
            return extremes[pick(random)];
        if (kind < 5)
            return anyInt(random);
        return near(random);
    };
    // Each coordinate is drawn in its own statement, because the order in which function arguments
    // are evaluated is not fixed.
    for (int i = 0; i < 20000; ++i) {
        const int x0 = coordinate(pick(random));
        const int y0 = coordinate(pick(random));
        const int x1 = coordinate(pick(random));
        const int y1 = coordinate(pick(random));
        lineShadeStart = shade(random);
        lineShadeEnd = shade(random);
        if (i % 2) {
            drawShadedLine(x0, y0, x1, y1);
        } else {
            // Colour 1 keeps the thick lines within 0..63 themselves, so a larger byte can only
            // come from the shaded ones.
            drawThickLine(x0, y0, x1, y1, 1);
        }
    }
    int outside = 0;
    int outOfRange = 0;
    int inside = 0;
    for (int i = 0; i < kWorkBufferBytes; ++i) {
        if (i >= kPictureBytes && workBuffer[i] != 0)
            ++outside;
        if (workBuffer[i] > 63)
            ++outOfRange;
        inside += i < kPictureBytes && workBuffer[i] != 0;
    }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(outOfRange, 0);
    // Without this, drawers that drew nothing would pass the two checks above.
    EXPECT_GT(inside, 1000);  // the lines that cross the picture were drawn
}

// A random walk of projected vertices: mostly short steps as along a strand, now and then a
// long jump, across the picture's edges and far outside; shades 0..63 with many 0s and some
// hidden vertices.
std::vector<ProjectedVertex> randomPath(std::mt19937& random, int count)
{
    std::uniform_int_distribution<int> percent(0, 99);
    // The same reach as the offsets in EveryShortLineFollowsTheProductRule, so these steps
    // exercise the short-line table too.
    std::uniform_int_distribution<int> shortStep(-9, 9);
    std::uniform_int_distribution<int> column(-60, kPictureWidth + 60);
    std::uniform_int_distribution<int> row(-60, kPictureHeight + 60);
    std::uniform_int_distribution<int> shade(0, 63);
    std::vector<ProjectedVertex> path;
    int x = column(random);
    int y = row(random);
    for (int i = 0; i < count; ++i) {
        const int jump = percent(random);
        // Out of 100, 8 draws jump to a new place and 2 throw only x far out. Later short steps go
        // on from there until the next jump brings the path back.
        if (jump < 8) {
            x = column(random);
            y = row(random);
        } else if (jump < 10) {
            // Room is left below INT32_MAX, so the short steps that follow cannot overflow x.
            x = jump == 8 ? -3000000 : 2000000000;
        } else {
            x += shortStep(random);
            y += shortStep(random);
        }
        // 10 in 100 vertices are hidden and 25 get shade 0, so that pairs of zeros, which a shaded
        // line rejects, come up often.
        const int kind = percent(random);
        const int32_t s = kind < 10 ? kHiddenShade : kind < 35 ? 0 : shade(random);
        path.push_back({x, y, s});
    }
    return path;
}

// The path and ring drawers test each vertex once and draw the lines between inside vertices
// without the line drawers' checks; drawing every one of their lines with drawShadedLine or
// drawThickLine is their oracle, for the pixels and for the shades the last line leaves.
TEST_F(LineTest, PathsAndRingsDrawTheirLinesOneByOne)
{
    std::mt19937 random(2024);
    std::vector<uint8_t> drawn(kWorkBufferBytes);
    // drawn holds the result of the path or ring drawer, workBuffer that of the single lines.
    auto expectSameAsOneByOne = [&](const char* what, int round) {
        EXPECT_EQ(std::memcmp(drawn.data(), workBuffer, kWorkBufferBytes), 0) << what << ", round " << round;
    };
    // Lengths run from 2 to 61 vertices, so a path has at least one line.
    for (int round = 0; round < 300; ++round) {
        const std::vector<ProjectedVertex> path = randomPath(random, 2 + round % 60);
        const int32_t count = static_cast<int32_t>(path.size());
        for (const bool thick : {false, true}) {
            // Two rounds in three start from 60, where nearly every shaded pixel saturates; the
            // others start from 0, where the plain sums can be seen.
            std::memset(workBuffer, round % 3 == 0 ? 0 : 60, kWorkBufferBytes);
            thick ? drawThickPath(path.data(), count, 200) : drawShadedPath(path.data(), count);
            std::memcpy(drawn.data(), workBuffer, kWorkBufferBytes);
            // Saved now because the single lines below write the same two globals.
            const int32_t leftStart = lineShadeStart;
            const int32_t leftEnd = lineShadeEnd;
            std::memset(workBuffer, round % 3 == 0 ? 0 : 60, kWorkBufferBytes);
            // A path of n vertices has n - 1 lines, drawn in order so that the last one leaves its
            // shades, clipped or not, for the comparison.
            for (int32_t i = 1; i < count; ++i) {
                lineShadeStart = path[i - 1].shade;
                lineShadeEnd = path[i].shade;
                thick ? drawThickLine(path[i - 1].x, path[i - 1].y, path[i].x, path[i].y, 200)
                      : drawShadedLine(path[i - 1].x, path[i - 1].y, path[i].x, path[i].y);
            }
            expectSameAsOneByOne(thick ? "thick path" : "shaded path", round);
            EXPECT_EQ(leftStart, lineShadeStart) << round;
            EXPECT_EQ(leftEnd, lineShadeEnd) << round;
        }
    }
    // Rings: strand k's samples as one random path each, 1 to 8 strands.
    for (int round = 0; round < 120; ++round) {
        // Starts at a single strand, whose ring is one line from a sample to itself.
        const int32_t strands = 1 + round % kMaxRingPoints;
        const int32_t samples = 1 + round % 40;
        for (int32_t k = 0; k < strands; ++k) {
            const std::vector<ProjectedVertex> strand = randomPath(random, samples);
            std::copy(strand.begin(), strand.end(), strandSamples[k]);
        }
        for (const bool thick : {false, true}) {
            std::memset(workBuffer, 0, kWorkBufferBytes);
            // With one sample no line is drawn and the shades stay as they were, so both runs need
            // the same starting values.
            lineShadeStart = lineShadeEnd = 5;
            thick ? drawThickRings(strands, samples, 40) : drawShadedRings(strands, samples);
            std::memcpy(drawn.data(), workBuffer, kWorkBufferBytes);
            const int32_t leftStart = lineShadeStart;
            const int32_t leftEnd = lineShadeEnd;
            std::memset(workBuffer, 0, kWorkBufferBytes);
            lineShadeStart = lineShadeEnd = 5;
            // The last sample gets no ring: 40 samples give 39 rings.
            for (int32_t s = 0; s + 1 < samples; ++s) {
                for (int32_t k = 0; k < strands; ++k) {
                    // The closing line runs from strand 0 to the last strand, not back from the
                    // last: three strands give 0-1, 1-2 and 0-2. The direction matters because the
                    // second end is not drawn. With two strands, 0-1 is drawn twice and a shaded
                    // ring adds its shade twice.
                    const ProjectedVertex& a = strandSamples[k == strands - 1 ? 0 : k][s];
                    const ProjectedVertex& b = strandSamples[k == strands - 1 ? strands - 1 : k + 1][s];
                    lineShadeStart = a.shade;
                    lineShadeEnd = b.shade;
                    thick ? drawThickLine(a.x, a.y, b.x, b.y, 40) : drawShadedLine(a.x, a.y, b.x, b.y);
                }
            }
            expectSameAsOneByOne(thick ? "thick rings" : "shaded rings", round);
            EXPECT_EQ(leftStart, lineShadeStart) << round;
            EXPECT_EQ(leftEnd, lineShadeEnd) << round;
        }
    }
}

}  // namespace
