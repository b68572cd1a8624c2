// quell-capture's frame conversions: the shown surface through its palette to RGB24 or to I420.
#include <cstring>

#include "tools/capture/capture.h"

size_t rgbBytes(int scale) { return static_cast<size_t>(kDisplayWidth) * kDisplayHeight * scale * scale * 3; }

void convertFrame(const uint8_t* pixels, int32_t pitch, const HardwareColour* palette, int scale,
                  std::vector<uint8_t>& rgb)
{
    rgb.resize(rgbBytes(scale));
    convertFrameRgb(pixels, pitch, palette, scale, rgb.data());
}

void convertFrameRgb(const uint8_t* pixels, int32_t pitch, const HardwareColour* palette, int scale, uint8_t* out)
{
    const int width = kDisplayWidth * scale;
    for (int y = 0; y < kDisplayHeight; ++y) {
        const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * pitch;
        uint8_t* first = out;
        for (int x = 0; x < kDisplayWidth; ++x) {
            const HardwareColour& c = palette[row[x]];
            for (int s = 0; s < scale; ++s) {
                *out++ = c.red;
                *out++ = c.green;
                *out++ = c.blue;
            }
        }
        for (int s = 1; s < scale; ++s) {
            std::memcpy(out, first, static_cast<size_t>(width) * 3);
            out += static_cast<size_t>(width) * 3;
        }
    }
}

size_t i420Bytes(int scale) { return static_cast<size_t>(kDisplayWidth) * kDisplayHeight * scale * scale * 3 / 2; }

namespace {

// Y (16-235) and 256 x U and 256 x V unrounded (U = (u + 128) >> 8): BT.601 in limited range.
struct Yuv {
    int y, u, v;
};

Yuv yuvOf(const HardwareColour& c)
{
    const int r = c.red, g = c.green, b = c.blue;
    return {((66 * r + 129 * g + 25 * b + 128) >> 8) + 16, -38 * r - 74 * g + 112 * b + 32768,
            112 * r - 94 * g - 18 * b + 32768};
}

}  // namespace

void convertFrameI420(const uint8_t* pixels, int32_t pitch, const HardwareColour* palette, int scale, uint8_t* out)
{
    // Each palette entry as Y (bits 0-7), 256 x U + 32768 (from bit 12) and 256 x V + 32768 (from
    // bit 32): the sum of four entries holds the sums of their U and V without carries.
    uint64_t entry[256];
    for (int i = 0; i < 256; ++i) {
        const Yuv s = yuvOf(palette[i]);
        entry[i] = static_cast<uint64_t>(s.y) | static_cast<uint64_t>(s.u) << 12 | static_cast<uint64_t>(s.v) << 32;
    }
    const int width = kDisplayWidth * scale, height = kDisplayHeight * scale;
    const int chromaWidth = width / 2, chromaHeight = height / 2;
    // The source columns under the left and right output column of each chroma sample.
    uint16_t left[kDisplayWidth * kMaxScale / 2], right[kDisplayWidth * kMaxScale / 2];
    for (int cx = 0; cx < chromaWidth; ++cx) {
        left[cx] = static_cast<uint16_t>(2 * cx / scale);
        right[cx] = static_cast<uint16_t>((2 * cx + 1) / scale);
    }
    uint8_t* const yPlane = out;
    uint8_t* const uPlane = yPlane + static_cast<size_t>(width) * height;
    uint8_t* const vPlane = uPlane + static_cast<size_t>(chromaWidth) * chromaHeight;
    // One pass over the 2 x 2 blocks writes their four Y and their U and V; pinned by the
    // capture_frames test against a per-pixel oracle at every scale.
    for (int cy = 0; cy < chromaHeight; ++cy) {
        const uint8_t* top = pixels + static_cast<ptrdiff_t>(2 * cy / scale) * pitch;
        const uint8_t* bottom = pixels + static_cast<ptrdiff_t>((2 * cy + 1) / scale) * pitch;
        uint8_t* yTop = yPlane + static_cast<size_t>(2 * cy) * width;
        uint8_t* yBottom = yTop + width;
        uint8_t* u = uPlane + static_cast<size_t>(cy) * chromaWidth;
        uint8_t* v = vPlane + static_cast<size_t>(cy) * chromaWidth;
        for (int cx = 0; cx < chromaWidth; ++cx) {
            const uint64_t a = entry[top[left[cx]]], b = entry[top[right[cx]]];
            const uint64_t c = entry[bottom[left[cx]]], d = entry[bottom[right[cx]]];
            yTop[2 * cx] = static_cast<uint8_t>(a);
            yTop[2 * cx + 1] = static_cast<uint8_t>(b);
            yBottom[2 * cx] = static_cast<uint8_t>(c);
            yBottom[2 * cx + 1] = static_cast<uint8_t>(d);
            const uint64_t sum = a + b + c + d;
            u[cx] = static_cast<uint8_t>((((sum >> 12) & 0xFFFFF) + 512) >> 10);  // mean of 4, rounded
            v[cx] = static_cast<uint8_t>(((sum >> 32) + 512) >> 10);
        }
    }
}
