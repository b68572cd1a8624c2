// Where the 640 x 480 picture goes on an output of any size, for each way of scaling it.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/core.h"

// ---- Scaling ----
enum class Scaling : uint8_t {
    sharp,    // scaled by the largest whole factor that fits, then filtered linearly to the largest
              // 4:3 area: every source pixel is one colour inside, only its edges blend
    integer,  // the largest whole multiple, centred with black bars
    nearest,  // the largest 4:3 area, each output pixel the nearest source pixel's colour
};

// What a backend draws for one output size: the picture made `scale` times larger (each source
// pixel scale x scale output pixels), then shown on the destination rectangle.
struct ScaledPicture {
    int32_t scale;          // whole factor of the first step, at least 1
    int32_t x, y;           // top-left of the destination, output pixels
    int32_t width, height;  // its size, output pixels
    bool filtered;          // the second step blends (sharp); otherwise it takes the nearest pixel
};

// The largest 4:3 area of an output of outputWidth x outputHeight (pixels), centred. The one
// rectangle maths of every backend; the page mirrors it (web/page.js, held to this by a test).
constexpr ScaledPicture scalePicture(Scaling scaling, int32_t outputWidth, int32_t outputHeight)
{
    const int32_t w = outputWidth > 0 ? outputWidth : 1;
    const int32_t h = outputHeight > 0 ? outputHeight : 1;
    int32_t factor = w / kDisplayWidth < h / kDisplayHeight ? w / kDisplayWidth : h / kDisplayHeight;
    // A 4:3 area as wide as the output if that fits, else as high: width x 3 <= height x 4.
    int32_t fitWidth = w;
    int32_t fitHeight = w * kDisplayHeight / kDisplayWidth;
    if (fitHeight > h) {
        fitHeight = h;
        fitWidth = h * kDisplayWidth / kDisplayHeight;
    }
    if (scaling == Scaling::integer && factor >= 1) {
        const int32_t width = kDisplayWidth * factor, height = kDisplayHeight * factor;
        return ScaledPicture{factor, (w - width) / 2, (h - height) / 2, width, height, false};
    }
    // An output smaller than the picture takes no whole multiple: every way shrinks it to the 4:3 area.
    if (factor < 1)
        factor = 1;
    return ScaledPicture{scaling == Scaling::sharp ? factor : 1,
                         (w - fitWidth) / 2,
                         (h - fitHeight) / 2,
                         fitWidth,
                         fitHeight,
                         scaling == Scaling::sharp};
}

// The scaling a name gives ("sharp", "integer", "nearest"); false for any other name.
inline bool scalingFromName(const char* name, Scaling* scaling)
{
    const struct {
        const char* name;
        Scaling scaling;
    } names[] = {{"sharp", Scaling::sharp}, {"integer", Scaling::integer}, {"nearest", Scaling::nearest}};
    for (const auto& entry : names) {
        if (std::strcmp(name, entry.name) == 0) {
            *scaling = entry.scaling;
            return true;
        }
    }
    return false;
}
