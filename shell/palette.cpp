// The three ramp palettes and the rule by which a scene's request is shown at the next frame.
#include "shell/shell.h"

#include "assets/assets.h"

static HardwareColour hardwareColour(const PaletteEntry& entry)
{
    return HardwareColour{static_cast<uint8_t>(entry.red * kPaletteComponentScale),
                          static_cast<uint8_t>(entry.green * kPaletteComponentScale),
                          static_cast<uint8_t>(entry.blue * kPaletteComponentScale), 0};
}

void fillRampPaletteEntries(const PaletteFile& ramp, HardwareColour entries[256])
{
    for (int i = 0; i < kRampEntries; ++i)
        entries[i] = hardwareColour(ramp.entries[i]);
    for (int i = 0; i < kSharedEntries; ++i)
        entries[kRampEntries + i] = hardwareColour(palShared.entries[i]);
}

DisplayPalette* buildRampPalette(const PaletteFile& ramp)
{
    HardwareColour entries[256];
    fillRampPaletteEntries(ramp, entries);
    return paletteCreate(directDraw, entries);
}

void applyRampPalette(const PaletteFile& ramp)
{
    DisplayPalette* palette = buildRampPalette(ramp);
    if (palette == nullptr)
        return;
    surfaceSetPalette(primarySurface, palette);
    // The replaced palette is no longer shown; releasing it keeps one palette object alive at a time.
    if (currentPalette != nullptr)
        paletteRelease(currentPalette);
    currentPalette = palette;
}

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
