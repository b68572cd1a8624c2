// The offline display: each present handed to the caller and ending a frame of virtual time, with injected faults.
#include "platform/display.h"

#include "platform/offline/internal.h"

static bool displayIsOpen = false;  // displayOpen succeeded, displayClose has not run since
static bool outputLost = false;     // a present answered surfaceLost; every present does until a restore

void offlineResetDisplay()
{
    displayIsOpen = false;
    outputLost = false;
}

bool offlineDisplayOpen() { return displayIsOpen; }
bool offlineOutputLost() { return displayIsOpen && outputLost; }

bool displayOpen()
{
    if (offlineSettings.failDisplayOpen || displayIsOpen || !offlineWindowOpen())
        return false;
    displayIsOpen = true;
    outputLost = false;
    return true;
}

DisplayResult displayPresent(const uint8_t* pixels, int32_t pitch, const HardwareColour palette[256])
{
    ++offlineCounters.presents;
    if (!displayIsOpen)
        return DisplayResult::failed;
    DisplayResult result = DisplayResult::ok;
    offlineFaultAnswer(offlineSettings.presentFault, &result);
    if (result == DisplayResult::stillDrawing && !outputLost)
        return result;  // time stands still until the frame is shown or given up
    if (result == DisplayResult::surfaceLost)
        outputLost = true;
    if (outputLost) {
        result = DisplayResult::surfaceLost;
    } else if (result == DisplayResult::ok) {
        ++offlineCounters.framesShown;
        if (offlineSettings.onFlip)
            offlineSettings.onFlip(offlineFrame, pixels, pitch, palette);
    }
    offlineAdvanceFrame();
    return result;
}

DisplayResult displayRestore()
{
    ++offlineCounters.restores;
    if (!displayIsOpen)
        return DisplayResult::failed;
    DisplayResult result = DisplayResult::ok;
    if (offlineFaultAnswer(offlineSettings.restoreFault, &result))
        return DisplayResult::failed;
    outputLost = false;
    return DisplayResult::ok;
}

void displayClose()
{
    displayIsOpen = false;
    outputLost = false;
}
