// The blit family: per-pixel clipping on every edge, interleaved rows, saturation, text, keys, screen pitch.
#include "effects_fixture.h"

#include <algorithm>
#include <climits>
#include <string>

#include "shell/shell.h"

namespace {

using BlitTest = EffectsTest;

// A 21 x 6 image (a width that is not a multiple of 4: rows are unpadded) whose pixels
// 1..15 differ along rows and columns, so that a pixel drawn from the wrong place shows.
constexpr int kSmallWidth = 21;
// With six rows, an interleaved member spans 11 picture rows and a plain one spans 6, so the same
// position can clip the two differently.
constexpr int kSmallHeight = 6;
// The result is never 0 and stays far below 63, so over a picture of 0 every drawn pixel shows and
// none is clamped. For example, (0, 0) gives 1, (1, 0) gives 4, (0, 1) gives 6, and (4, 2) gives 1
// + 22 % 15 = 8.
uint8_t smallPixel(int i, int r) { return static_cast<uint8_t>(1 + (i * 3 + r * 5) % 15); }
std::vector<uint8_t> smallImage()
{
    std::vector<uint8_t> pixels;
    for (int r = 0; r < kSmallHeight; ++r)
        for (int i = 0; i < kSmallWidth; ++i)
            pixels.push_back(smallPixel(i, r));
    return makeImage(kSmallWidth, kSmallHeight, pixels);
}

// Over a picture of 0 every WorkBuffer member (with a key the image lacks and shift 0)
// puts each source pixel where its clipped position is; one walk decides them all.
struct WorkMember {
    const char* name;
    // The table's lambdas capture nothing, so they convert to this plain function pointer. Each
    // one fixes the extra key or shift argument of its member.
    void (*draw)(const uint8_t* image, int32_t x, int32_t y);
    // Picture rows between two successive image rows: 2 for the interleaved members, 1 for the
    // others.
    int rowStep;
};
// Keys 200 and 32 both lie outside the image's 1..15. A key inside that range would leave holes
// that the shared expectation does not model.
const WorkMember kWorkMembers[] = {
    {"blitKeyed", [](const uint8_t* m, int32_t x, int32_t y) { blitKeyed(m, x, y, 200); }, 1},
    {"addImageShl", [](const uint8_t* m, int32_t x, int32_t y) { addImageShl(m, x, y, 0); }, 1},
    {"addTextImage", [](const uint8_t* m, int32_t x, int32_t y) { addTextImage(m, x, y, 32, 0); }, 1},
    {"addImageInterleaved", [](const uint8_t* m, int32_t x, int32_t y) { addImageInterleaved(m, x, y); }, 2},
    {"addImageInterleavedShl", [](const uint8_t* m, int32_t x, int32_t y) { addImageInterleavedShl(m, x, y, 0); }, 2},
    {"addImageInterleavedShr", [](const uint8_t* m, int32_t x, int32_t y) { addImageInterleavedShr(m, x, y, 0); }, 2},
};

TEST_F(BlitTest, ClippingIsPerPixelOnEveryEdgeAndNeverWraps)
{
    struct Position {
        const char* name;
        int32_t x, y;
    };
    // At y = 392 the plain members fit completely (rows 392..397), while the interleaved ones lose
    // their last two rows at 400 and 402. At x = -21 the last column falls on -1, so the image
    // only just misses the picture, and y = -12 puts even the last interleaved row at -2.
    const Position positions[] = {
        {"inside", 300, 150},
        {"left edge", -10, 20},
        {"right edge", 630, 20},
        {"top edge", 40, -3},
        {"bottom edge", 40, 397},
        {"bottom edge, interleaved rows leave", 40, 392},
        {"top left corner", -5, -2},
        {"bottom right corner", 635, 398},
        {"beyond the right", 640, 10},
        {"beyond the left", -21, 10},
        {"below", 10, 400},
        {"above", 10, -12},
        {"far right", INT32_MAX, 0},
        {"far left and up", INT32_MIN, INT32_MIN},
        {"far down", 0, INT32_MAX},
    };
    const std::vector<uint8_t> image = smallImage();
    for (const WorkMember& member : kWorkMembers) {
        for (const Position& at : positions) {
            SCOPED_TRACE(std::string(member.name) + " at " + at.name);
            // Most members add to what is already there, so the previous position's pixels have to
            // go before each draw.
            std::memset(workBuffer, 0, kWorkBufferBytes);
            member.draw(image.data(), at.x, at.y);
            std::vector<uint8_t> expected(kWorkBufferBytes, 0);
            for (int r = 0; r < kSmallHeight; ++r) {
                for (int i = 0; i < kSmallWidth; ++i) {
                    // The sum is taken in 64 bits because INT32_MAX + 1 would overflow an int32_t.
                    // The far positions must count as outside, not wrap back in.
                    const int64_t tx = int64_t(at.x) + i;
                    const int64_t ty = int64_t(at.y) + int64_t(member.rowStep) * r;
                    // Column and row are tested separately. A test of the final index alone would
                    // accept column 640 as column 0 of the next row.
                    if (tx >= 0 && tx < kPictureWidth && ty >= 0 && ty < kPictureHeight)
                        expected[ty * kPictureWidth + tx] = smallPixel(i, r);
                }
            }
            // The snapshot includes the spare rows below the picture, so a row drawn at 400 or
            // beyond also fails the comparison.
            EXPECT_TRUE(snapshot() == expected);
        }
    }
}

TEST_F(BlitTest, InterleavedBackdropCoversEveryOtherRow)
{
    // The 200 image rows land two apart, on 0, 2, ..., 398 for y = 0 and on 1, 3, ..., 399 for y =
    // 1, so both passes fit without clipping.
    const std::vector<uint8_t> backdrop = makeFlatImage(640, 200, 5);
    for (int32_t y : {0, 1}) {
        // Refilled on each pass, because the first one leaves the even rows at 15.
        std::memset(workBuffer, 10, kPictureBytes);
        addImageInterleaved(backdrop.data(), 0, y);
        for (int row = 0; row < kPictureHeight; ++row) {
            // Covered rows hold 10 + 5 = 15, and the rows between them must keep their 10.
            const uint8_t expected = (row % 2 == y) ? 15 : 10;
            for (int x = 0; x < kPictureWidth; ++x)
                if (pixel(x, row) != expected)
                    FAIL() << "drawn at y = " << y << ": (" << x << ", " << row << ") is " << int(pixel(x, row));
        }
    }
}

TEST_F(BlitTest, AdditiveMembersSaturateAtSixtyThree)
{
    struct Case {
        const char* name;
        void (*draw)(const uint8_t* image, uint8_t shift);
        uint8_t before, source, shift, after;
    };
    auto shl = [](const uint8_t* m, uint8_t s) { addImageShl(m, 0, 0, s); };
    auto interleavedShl = [](const uint8_t* m, uint8_t s) { addImageInterleavedShl(m, 0, 0, s); };
    auto interleavedShr = [](const uint8_t* m, uint8_t s) { addImageInterleavedShr(m, 0, 0, s); };
    // This member takes no shift. The unused parameter only gives it the same signature as the
    // others in the table.
    auto interleaved = [](const uint8_t* m, uint8_t) { addImageInterleaved(m, 0, 0); };
    // The clamp applies to the finished sum, so a pixel of 255 drops to 63 even when 0 is added.
    // Shift 200 must act as 8: 1 << 8 is 256, held at 63, whereas a count masked to its low three
    // bits would be 0 and give 1.
    const Case cases[] = {
        {"60 + (15 << 1) is 63, not 90", shl, 60, 15, 1, 63},
        {"plain add below the top", shl, 20, 15, 0, 35},
        {"the logo's largest: 31 << 2", shl, 0, 31, 2, 63},
        {"a line colour above 63 comes down to 63", shl, 255, 0, 0, 63},
        {"shift counts above 8 act as 8", shl, 0, 1, 200, 63},
        {"interleaved plain add saturates", interleaved, 50, 15, 0, 63},
        {"interleaved shl", interleavedShl, 3, 15, 1, 33},
        {"interleaved shr", interleavedShr, 10, 15, 1, 17},
        {"interleaved shr of 255 by 7", interleavedShr, 10, 255, 7, 11},
        {"interleaved shr by 8 and more adds nothing", interleavedShr, 10, 255, 9, 10},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> image = makeFlatImage(1, 1, c.source);
        // The pixel is set anew for each case, since the previous case left its sum there.
        pixel(0, 0) = c.before;
        c.draw(image.data(), c.shift);
        EXPECT_EQ(pixel(0, 0), c.after) << c.name;
    }
}

// The additive members add 16 pixels at a time and a row's last few one by one: every source
// byte, shifts up to and past 8, rows cut by the left and the right edge, in every loop build,
// against the sum of each pixel; over a random picture and over a picture of 0, where each sum
// below 63 shows.
TEST_F(BlitTest, AdditiveMembersAgreeWithThePerPixelSum)
{
    // The fixed seed gives the same image and the same failures on every run.
    std::mt19937 random(51);
    // A full row of 45 is two groups of 16 plus 13 single pixels, and 45 * 7 = 315 pixels leave
    // room for all 256 byte values.
    constexpr int kWidth = 45, kHeight = 7;
    std::vector<uint8_t> pixels(kWidth * kHeight);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i < 256 ? i : random());
    const std::vector<uint8_t> image = makeImage(kWidth, kHeight, pixels);
    fillRandomPicture(52);
    // The snapshot also carries the marker that fillRandomPicture puts in the spare rows, so a
    // write below the picture breaks the comparison.
    const std::vector<uint8_t> randomPicture = snapshot();
    const std::vector<uint8_t> zeroPicture(kWorkBufferBytes, 0);
    // Tells the expected sum below how the source byte is changed before it is added: not at all,
    // shifted left or shifted right.
    enum class Kind { kPlain, kLeft, kRight };
    struct Member {
        const char* name;
        void (*draw)(const uint8_t* image, int32_t x, int32_t y, uint8_t shift);
        Kind kind;
        int rowStep;
    };
    const Member members[] = {
        {"addImageShl", [](const uint8_t* m, int32_t x, int32_t y, uint8_t s) { addImageShl(m, x, y, s); }, Kind::kLeft,
         1},
        {"addImageInterleaved", [](const uint8_t* m, int32_t x, int32_t y, uint8_t) { addImageInterleaved(m, x, y); },
         Kind::kPlain, 2},
        {"addImageInterleavedShl",
         [](const uint8_t* m, int32_t x, int32_t y, uint8_t s) { addImageInterleavedShl(m, x, y, s); }, Kind::kLeft, 2},
        {"addImageInterleavedShr",
         [](const uint8_t* m, int32_t x, int32_t y, uint8_t s) { addImageInterleavedShr(m, x, y, s); }, Kind::kRight,
         2},
    };
    // The cuts leave different row lengths: all 45 pixels, then 38 at x = -7, then 30 at x = 610.
    // From y = 390, a row step of 2 also pushes the last two image rows to 400 and 402, off the
    // picture.
    const int32_t positions[][2] = {{300, 150}, {-7, 3}, {610, 390}};
    for (const std::vector<uint8_t>* before : {&randomPicture, &zeroPicture}) {
        for (const Member& member : members) {
            for (uint8_t shift : {0, 1, 2, 5, 7, 8, 9}) {
                for (const auto& at : positions) {
                    SCOPED_TRACE(std::string(member.name) + " shift " + std::to_string(shift) + " at " +
                                 std::to_string(at[0]) + ", " + std::to_string(at[1]) +
                                 (before == &zeroPicture ? " over 0" : ""));
                    // Counts above 8 act as 8, so the expectation for shift 9 equals that for
                    // shift 8.
                    const int count = std::min<int>(shift, 8);
                    std::vector<uint8_t> expected = *before;
                    for (int r = 0; r < kHeight; ++r) {
                        for (int i = 0; i < kWidth; ++i) {
                            const int tx = at[0] + i, ty = at[1] + member.rowStep * r;
                            if (tx < 0 || tx >= kPictureWidth || ty < 0 || ty >= kPictureHeight)
                                continue;
                            const int s = pixels[r * kWidth + i];
                            // Computed as int, where the largest amount, 255 << 8 = 65,280, is
                            // still exact before the clamp.
                            const int amount = member.kind == Kind::kLeft    ? s << count
                                               : member.kind == Kind::kRight ? s >> count
                                                                             : s;
                            // Only pixels under the image are clamped. A 255 in the random picture
                            // comes down to 63 there, even if the amount is 0, and stays 255
                            // elsewhere.
                            uint8_t& d = expected[ty * kPictureWidth + tx];
                            d = static_cast<uint8_t>(std::min(63, d + amount));
                        }
                    }
                    // The picture is restored before each loop build, because drawing adds in
                    // place and a second run would otherwise start from the first one's sums.
                    forEveryLoopBuild([&] { std::memcpy(workBuffer, before->data(), kWorkBufferBytes); },
                                      [&] {
                                          member.draw(image.data(), at[0], at[1], shift);
                                          EXPECT_TRUE(snapshot() == expected);
                                      });
                }
            }
        }
    }
}

TEST_F(BlitTest, TextPixelsAreTransparentShadowOrInk)
{
    struct Case {
        const char* name;
        uint8_t before, source, key, shift, after;
    };
    // The key is tested first, then 0 counts as shadow, and any other value is added after a right
    // shift. So 63 with shift 1 gives 10 + 31 = 41, a shadow over 10 stops at 0 instead of
    // wrapping, and with key 0 no shadow is left.
    const Case cases[] = {
        {"the key leaves the picture", 10, 32, 32, 1, 10},
        {"shadow darkens by 15", 10, 0, 32, 1, 0},
        {"shadow over 20", 20, 0, 32, 0, 5},
        {"ink with shift 1", 10, 63, 32, 1, 41},
        {"ink with shift 0 saturates", 10, 63, 32, 0, 63},
        {"key 0 makes the shadow transparent", 10, 0, 0, 0, 10},
        {"with key 0, 32 is added", 10, 32, 0, 0, 42},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> image = makeFlatImage(1, 1, c.source);
        pixel(5, 7) = c.before;
        addTextImage(image.data(), 5, 7, c.key, c.shift);
        EXPECT_EQ(pixel(5, 7), c.after) << c.name;
    }
}

TEST_F(BlitTest, KeyedBlitWritesEveryPixelButTheKey)
{
    // 200 is the key. The 0 is an ordinary pixel here and has to be stored, unlike in the text
    // member, where it darkens.
    const std::vector<uint8_t> image = makeImage(4, 1, {7, 200, 0, 255});
    // 33 is not among the source values, so a pixel still holding it was not written.
    std::memset(workBuffer, 33, kPictureBytes);
    blitKeyed(image.data(), 2, 3, 200);
    EXPECT_EQ(pixel(2, 3), 7);
    EXPECT_EQ(pixel(3, 3), 33);
    EXPECT_EQ(pixel(4, 3), 0);
    EXPECT_EQ(pixel(5, 3), 255);  // stored as it is: the keyed copy does not clamp
    EXPECT_EQ(pixel(6, 3), 33);
}

TEST_F(BlitTest, ImagesWithoutPixelsDrawNothing)
{
    // These records still have their header and palette, but no pixel bytes follow, so reading
    // even one pixel would run past the vector.
    const std::vector<uint8_t> noColumns = makeImage(0, 5, {});
    const std::vector<uint8_t> noRows = makeImage(5, 0, {});
    std::memset(workBuffer, 9, kPictureBytes);
    const std::vector<uint8_t> before = snapshot();
    addImageShl(noColumns.data(), 0, 0, 0);
    addImageInterleaved(noRows.data(), 0, 0);
    addTextImage(noRows.data(), 0, 0, 32, 0);
    EXPECT_TRUE(snapshot() == before);
}

TEST_F(BlitTest, BlitWithoutAnImageEndsWithAMessage)
{
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program.
    // Both the exit code and the text on stderr must match.
    EXPECT_EXIT(addImageShl(nullptr, 0, 0, 0), ::testing::ExitedWithCode(1), "blit was given no image");
}

// The screen members draw on a surface of 480 rows whose pitch is wider than a row, sized
// exactly, so that any byte written beyond it is a fault the sanitizer build reports.
class ScreenBlitTest : public EffectsTest {
protected:
    // 64 bytes of padding follow the 640 visible columns of each row, so code that steps by the
    // width instead of the pitch lands in the wrong place.
    static constexpr int kPitch = 704;
    // Differs from every value the tests below expect to be drawn, so an untouched byte can be
    // told from a written one.
    static constexpr uint8_t kSurfaceFill = 17;
    void SetUp() override
    {
        EffectsTest::SetUp();
        // The vector must not be resized after this, because screenPixels points straight into its
        // storage.
        surface.assign(static_cast<size_t>(kPitch) * kDisplayHeight, kSurfaceFill);
        screenPixels = surface.data();
        screenPitch = kPitch;
    }
    void TearDown() override
    {
        // The surface dies with the fixture while these globals live on, so the pointer is cleared
        // before it can dangle.
        screenPixels = nullptr;
        screenPitch = kDisplayWidth;
        EffectsTest::TearDown();
    }
    // Steps by the pitch, so x may run up to 703 to look at the padding as well.
    uint8_t at(int x, int y) const { return surface[static_cast<size_t>(y) * kPitch + x]; }
    std::vector<uint8_t> surface;
};

TEST_F(ScreenBlitTest, SpriteTakesTheUpperPaletteAndSkipsItsKey)
{
    // Sprite values are moved up by 64: 191 becomes 255, the largest that fits a byte, and 0
    // becomes 64. The 255 is the key and is compared before the move.
    const std::vector<uint8_t> sprite = makeImage(3, 1, {191, 255, 0});
    blitSpriteScreen(sprite.data(), 100, 50, 255);
    EXPECT_EQ(at(100, 50), 255);
    EXPECT_EQ(at(101, 50), kSurfaceFill);  // the key: what the frame put there stays
    EXPECT_EQ(at(102, 50), 64);
    EXPECT_EQ(at(103, 50), kSurfaceFill);
}

TEST_F(ScreenBlitTest, TallSpriteIsCutAfterTheLastRowAndRowsFollowThePitch)
{
    // 200 x 312 at (255, 180), as the show draws its first sprite: rows 180..479 only.
    const std::vector<uint8_t> sprite = makeFlatImage(200, 312, 3);
    // The sprite would reach row 491, so its last 12 rows have to be dropped.
    blitSpriteScreen(sprite.data(), 255, 180, 255);
    for (int y = 0; y < kDisplayHeight; ++y) {
        // Runs over the padding too, which must keep its fill.
        for (int x = 0; x < kPitch; ++x) {
            // The columns end before 255 + 200 = 455, and the drawn value is 3 + 64 = 67.
            const bool drawn = y >= 180 && x >= 255 && x < 455;
            if (at(x, y) != (drawn ? 67 : kSurfaceFill))
                FAIL() << "(" << x << ", " << y << ") is " << int(at(x, y));
        }
    }
}

TEST_F(ScreenBlitTest, KeyedScreenBlitStopsAtColumn639)
{
    const std::vector<uint8_t> image = makeFlatImage(10, 2, 40);
    // Only columns 635..639 of the ten fit, while both rows do. Key 0 does not occur in the image,
    // so every missing pixel is due to clipping.
    blitKeyedScreen(image.data(), 635, 478, 0);
    EXPECT_EQ(at(634, 478), kSurfaceFill);
    EXPECT_EQ(at(635, 478), 40);
    EXPECT_EQ(at(639, 479), 40);
    EXPECT_EQ(at(640, 478), kSurfaceFill);  // the pitch's padding is not a column
    // This pixel would change if the columns cut at the right edge carried on at the start of the
    // next row.
    EXPECT_EQ(at(0, 479), kSurfaceFill);
}

TEST_F(ScreenBlitTest, BandClearZeroesRows438To479OfTheSurface)
{
    clearScreenBand();
    for (int y = 0; y < kDisplayHeight; ++y) {
        for (int x = 0; x < kPitch; ++x) {
            // The band is 42 rows high and ends with the surface's last row. Only the 640 visible
            // columns are cleared, not the padding.
            const bool cleared = y >= 438 && y <= 479 && x < kDisplayWidth;
            if (at(x, y) != (cleared ? 0 : kSurfaceFill))
                FAIL() << "(" << x << ", " << y << ") is " << int(at(x, y));
        }
    }
}

TEST_F(ScreenBlitTest, ScreenBlitOutsideAFrameEndsWithAMessage)
{
    // A null screenPixels is how the screen members recognise that no surface is locked. SetUp has
    // pointed it at the test surface, so it is cleared here first.
    screenPixels = nullptr;
    EXPECT_EXIT(clearScreenBand(), ::testing::ExitedWithCode(1), "without a locked screen surface");
}

}  // namespace
