// quell-capture's I420 conversion against BT.601 itself and against a plain per-pixel oracle.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tools/capture/capture.h"

namespace {

constexpr int kPitch = kDisplayWidth + 24;  // a surface row is wider than the picture
constexpr int kGuard = 64;                  // bytes past the frame that must stay as they were

struct Surface {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(kPitch) * kDisplayHeight);
    HardwareColour palette[256] = {};
};

Surface randomSurface(uint32_t seed)
{
    Surface s;
    std::mt19937 random(seed);
    for (uint8_t& p : s.pixels)
        p = static_cast<uint8_t>(random());
    for (HardwareColour& c : s.palette)
        c = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), 0};
    // The extremes of every channel, where a carry or an overflow would show.
    s.palette[0] = {0, 0, 0, 0};
    s.palette[1] = {255, 255, 255, 0};
    s.palette[2] = {255, 0, 255, 0};
    s.palette[3] = {0, 255, 0, 0};
    return s;
}

std::vector<uint8_t> convert(const Surface& s, int scale)
{
    std::vector<uint8_t> out(i420Bytes(scale) + kGuard, 0xA5);
    convertFrameI420(s.pixels.data(), kPitch, s.palette, scale, out.data());
    for (int i = 0; i < kGuard; ++i)
        EXPECT_EQ(out[i420Bytes(scale) + i], 0xA5) << "written past the frame at scale " << scale;
    out.resize(i420Bytes(scale));
    return out;
}

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The oracle: every output pixel through the palette on its own, each chroma sample from the sums
// of its four pixels' red, green and blue.
std::vector<uint8_t> oracle(const Surface& s, int scale)
{
    const int width = kDisplayWidth * scale, height = kDisplayHeight * scale;
    std::vector<uint8_t> out(i420Bytes(scale));
    auto colour = [&](int x, int y) -> const HardwareColour& {
        return s.palette[s.pixels[static_cast<size_t>(y / scale) * kPitch + x / scale]];
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const HardwareColour& c = colour(x, y);
            out[static_cast<size_t>(y) * width + x] =
                static_cast<uint8_t>(((66 * c.red + 129 * c.green + 25 * c.blue + 128) >> 8) + 16);
        }
    uint8_t* u = out.data() + static_cast<size_t>(width) * height;
    uint8_t* v = u + static_cast<size_t>(width / 2) * (height / 2);
    for (int cy = 0; cy < height / 2; ++cy)
        for (int cx = 0; cx < width / 2; ++cx) {
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const HardwareColour& c = colour(2 * cx + dx, 2 * cy + dy);
                    r += c.red, g += c.green, b += c.blue;
                }
            const size_t at = static_cast<size_t>(cy) * (width / 2) + cx;
            u[at] = static_cast<uint8_t>(floorDiv(-38 * r - 74 * g + 112 * b + 512, 1024) + 128);
            v[at] = static_cast<uint8_t>(floorDiv(112 * r - 94 * g - 18 * b + 512, 1024) + 128);
        }
    return out;
}

TEST(CaptureFrames, I420MatchesThePerPixelOracleAtEveryScale)
{
    for (int scale = 1; scale <= kMaxScale; ++scale) {
        const Surface s = randomSurface(static_cast<uint32_t>(scale));
        const std::vector<uint8_t> got = convert(s, scale), want = oracle(s, scale);
        ASSERT_EQ(got.size(), want.size());
        size_t differing = 0, first = got.size();
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != want[i] && differing++ == 0)
                first = i;
        EXPECT_EQ(differing, 0u) << "scale " << scale << ": first difference at byte " << first;
    }
}

// Flat 2 x 2 blocks of every palette entry: Y, Cb and Cr within one step of BT.601's limited range
// computed in doubles (Y from 16 to 235, Cb and Cr from 16 to 240 about 128).
TEST(CaptureFrames, I420IsBt601InLimitedRange)
{
    Surface s = randomSurface(7);
    for (int y = 0; y < kDisplayHeight; ++y)
        for (int x = 0; x < kDisplayWidth; ++x)
            s.pixels[static_cast<size_t>(y) * kPitch + x] =
                static_cast<uint8_t>((y / 2 * kDisplayWidth / 2 + x / 2) % 256);
    const std::vector<uint8_t> out = convert(s, 1);
    const uint8_t* u = out.data() + kDisplayWidth * kDisplayHeight;
    const uint8_t* v = u + kDisplayWidth * kDisplayHeight / 4;
    for (int i = 0; i < 256; ++i) {
        const HardwareColour& c = s.palette[i];
        const double r = c.red / 255.0, g = c.green / 255.0, b = c.blue / 255.0;
        const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
        const double wantY = 16 + 219 * luma, wantU = 128 + 224 * (b - luma) / 1.772,
                     wantV = 128 + 224 * (r - luma) / 1.402;
        // Block i is the i-th 2 x 2 block of the first rows.
        const int cx = i % (kDisplayWidth / 2), cy = i / (kDisplayWidth / 2);
        EXPECT_NEAR(out[static_cast<size_t>(2 * cy) * kDisplayWidth + 2 * cx], wantY, 1.0) << "entry " << i;
        EXPECT_NEAR(u[cy * kDisplayWidth / 2 + cx], wantU, 1.0) << "entry " << i;
        EXPECT_NEAR(v[cy * kDisplayWidth / 2 + cx], wantV, 1.0) << "entry " << i;
    }
}

}  // namespace
