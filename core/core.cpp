// The shared layer's globals and its start state.
#include "core/core.h"

// Holds the state the subsystems share and returns it to its start values; the slots begin at a
// callable empty routine rather than null.
uint8_t* workBuffer = nullptr;
uint8_t* scratchBuffer = nullptr;
uint8_t* screenPixels = nullptr;
int32_t screenPitch = kDisplayWidth;

void emptyRoutine() {}
Routine drawRoutine = emptyRoutine;
Routine overlayRoutine = emptyRoutine;
Routine playStatusRoutine = emptyRoutine;

PlayStatus playStatus = {};
uint8_t paletteState = kPaletteBlueGreyPending;

void requestPalette(uint8_t value)
{
    // State 1 and value 4 give 4; state 3 and value 2 stay at 3, so a shown palette is not
    // requested again.
    if (paletteState < value)
        paletteState = value;
}

void resetCoreState()
{
    screenPixels = nullptr;
    screenPitch = kDisplayWidth;
    drawRoutine = emptyRoutine;
    overlayRoutine = emptyRoutine;
    playStatusRoutine = emptyRoutine;
    playStatus = PlayStatus{};
    paletteState = kPaletteBlueGreyPending;
}
