// The three ramp palettes and the rule by which a scene's request is shown at the next frame.
#include "shell/shell.h"

#include "assets/assets.h"

// Turns palette files into the colours that surfaceFlip passes to the display. A request waits in
// paletteState until applyPendingPalette loads its ramp into currentPalette and marks it shown, so
// later calls do not load it again.
static HardwareColour hardwareColour(const PaletteEntry& entry)
{
    return HardwareColour{static_cast<uint8_t>(entry.red * kPaletteComponentScale),
                          static_cast<uint8_t>(entry.green * kPaletteComponentScale),
                          static_cast<uint8_t>(entry.blue * kPaletteComponentScale), 0};
}

void buildRampPalette(const PaletteFile& ramp, HardwareColour entries[256])
{
    for (int i = 0; i < kRampEntries; ++i)
        entries[i] = hardwareColour(ramp.entries[i]);
    // The shared colours follow the ramp, from index kRampEntries, and so stay the same whichever
    // ramp is loaded.
    for (int i = 0; i < kSharedEntries; ++i)
        entries[kRampEntries + i] = hardwareColour(palShared.entries[i]);
}

void applyRampPalette(const PaletteFile& ramp) { buildRampPalette(ramp, currentPalette); }

// Changes only currentPalette; the picture follows at the next present.
void applyPendingPalette()
{
    if (paletteState == kPaletteBlueGreyPending) {
        applyRampPalette(palRampB);
        paletteState = kPaletteBlueGreyShown;
    }
    if (paletteState == kPaletteGreenGreyPending) {
        applyRampPalette(palRampA);
        paletteState = kPaletteGreenGreyShown;
    }
    if (paletteState == kPaletteVioletPending) {
        applyRampPalette(palRampC);
        paletteState = kPaletteVioletShown;
    }
}
