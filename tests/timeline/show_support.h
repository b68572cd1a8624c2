// Test support for whole runs of the demo over the offline backend: start state and per-frame records.
#pragma once
#include <cstdint>

#include "effects/effects.h"
#include "engine3d/engine3d.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

namespace showtest {

// What a flip shows and the show's state at that moment.
struct FrameRecord {
    int64_t frame;           // 0 first
    int32_t entry;           // timelineIndex
    uint16_t position;       // songPosition
    uint8_t paletteState;    // after the frame's scene
    int32_t spikeCount;      // params3D, after the frame's draw routine
    int32_t ringPointCount;  // params3D
    double deformRate;       // rate of the deformation angles
    HardwareColour entry32;  // palette entry 32 in force for the frame
    int32_t litPixels;       // picture pixels outside the corner marks not shown black
    int32_t barPixels;       // pixels of the bottom bar (screen rows 438..479) that are not 0
};

// Screen pixels of the shown picture (rows 41..437) outside the two corner marks whose colour
// under `palette` is brighter than near-black (component sum above 24).
inline int32_t countLitPixels(const uint8_t* pixels, int32_t pitch, const HardwareColour* palette)
{
    int32_t lit = 0;
    for (int y = 41; y <= 437; ++y) {
        const int pictureRow = y - 40;
        const bool markRows = (pictureRow >= 8 && pictureRow <= 35) || (pictureRow >= 340 && pictureRow <= 392);
        for (int x = 0; x < 640; ++x) {
            if (markRows && x >= 500 && x <= 619) {
                continue;
            }
            const HardwareColour& c = palette[pixels[y * pitch + x]];
            lit += c.red + c.green + c.blue > 24;
        }
    }
    return lit;
}

// Pixels of the bar below the picture, screen rows 438..479, whose value is not 0.
inline int32_t countBarPixels(const uint8_t* pixels, int32_t pitch)
{
    int32_t set = 0;
    for (int y = 438; y <= 479; ++y) {
        for (int x = 0; x < 640; ++x)
            set += pixels[y * pitch + x] != 0;
    }
    return set;
}

}  // namespace showtest
