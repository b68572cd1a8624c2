// Display service: 640 x 480 frames of 8-bit pixel values, shown through a 256-entry palette on the open window.
#pragma once
#include <cstdint>

// One palette entry, components 0..255.
struct HardwareColour {
    uint8_t red, green, blue, flags;
};

// Results of a present and a restore.
enum class DisplayResult : uint8_t {
    ok,            // done
    surfaceLost,   // the output lost its memory (mode change, device reset): nothing was shown; restore it
    stillDrawing,  // the previous frame is still being shown: nothing was shown; present again at once
    failed,        // anything else: nothing was shown
};

bool displayOpen();  // the output for the frames on the open window; false when it cannot be made
// Shows one frame: 480 rows of 640 pixel values, `pitch` bytes apart, each shown as palette[value].
DisplayResult displayPresent(const uint8_t* pixels, int32_t pitch, const HardwareColour palette[256]);
DisplayResult displayRestore();  // makes a lost output again; ok when it is there
void displayClose();             // nothing when none is open
