// The window and display set-up with its failure report, the display release, and the flipping chain of two surfaces in memory.
#include "shell/shell.h"

#include <cstring>

#include "assets/assets.h"
#include "platform/msgbox.h"

// Keeps two surfaces in static memory and shows them in turn. A frame is written between
// surfaceLock and surfaceUnlock; surfaceFlip then presents it with currentPalette and swaps the
// two pointers. Once a flip reports surfaceLost, chainLost refuses locks and flips until
// restorePrimarySurface succeeds.
constexpr size_t kSurfaceBytes = static_cast<size_t>(kSurfacePitch) * kDisplayHeight;  // one surface

static uint8_t surfaceMemory[2][kSurfaceBytes];  // the two surfaces; never allocated

bool displayReady = false;
uint8_t* primarySurface = nullptr;
uint8_t* backSurface = nullptr;
HardwareColour currentPalette[256] = {};
SurfaceDesc surfaceDesc = {};
bool chainLost = false;
bool surfaceLocked = false;

int initWindowAndDisplay()
{
    if (!windowOpen(kWindowTitle))
        return 0;
    // Set before the display is tried: destroyMainWindow does nothing without it, and the failure
    // path needs it to close the window.
    mainWindowOpen = true;
    // Showing the window makes the program the active application; the system says when that changes.
    messagePost(WindowMessage{WindowMessageKind::activateApp, 1, 0});

    if (!displayOpen())
        return reportDisplayFailure();
    displayReady = true;
    primarySurface = surfaceMemory[0];
    backSurface = surfaceMemory[1];
    clearSurfaces();
    chainLost = false;
    surfaceLocked = false;

    applyRampPalette(palRampB);
    return 1;
}

void releaseDisplay()
{
    // The destroy message and shutDown can both come here in one run; the later call stops at this
    // test.
    if (!displayReady)
        return;
    displayClose();
    displayReady = false;
    primarySurface = nullptr;
    backSurface = nullptr;
    surfaceDesc = SurfaceDesc{};
    chainLost = false;
    surfaceLocked = false;
}

int reportDisplayFailure()
{
    releaseDisplay();
    messageBoxShow(kDisplayFailureText, kWindowTitle);
    // This also posts a quit with code 0, but the 0 returned below makes demoMain return 1 before
    // its loop could read it.
    destroyMainWindow();
    return 0;
}

DisplayResult surfaceLock()
{
    if (!displayReady || surfaceLocked)
        return DisplayResult::failed;
    if (chainLost)
        return DisplayResult::surfaceLost;
    surfaceLocked = true;
    // Taken afresh at each lock, because a flip changes which memory backSurface points to.
    surfaceDesc = SurfaceDesc{backSurface, kSurfacePitch};
    return DisplayResult::ok;
}

void surfaceUnlock()
{
    surfaceLocked = false;
    surfaceDesc.pixels = nullptr;
}

DisplayResult surfaceFlip()
{
    if (!displayReady || surfaceLocked)
        return DisplayResult::failed;
    if (chainLost)
        return DisplayResult::surfaceLost;
    const DisplayResult result = displayPresent(backSurface, kSurfacePitch, currentPalette);
    // Swapped only after a successful present, so a frame that failed to show stays in backSurface
    // and can be flipped again.
    if (result == DisplayResult::ok) {
        uint8_t* const shown = backSurface;
        backSurface = primarySurface;
        primarySurface = shown;
    }
    if (result == DisplayResult::surfaceLost)
        chainLost = true;
    return result;
}

DisplayResult restorePrimarySurface()
{
    if (!displayReady)
        return DisplayResult::failed;
    const DisplayResult result = displayRestore();
    if (result == DisplayResult::ok)
        chainLost = false;
    return result;
}

// Alternates the surfaces as a successful flip does, but presents nothing.
void surfaceSwapUnseen()
{
    uint8_t* const drawn = backSurface;
    backSurface = primarySurface;
    primarySurface = drawn;
}

void clearSurfaces() { std::memset(surfaceMemory, 0, sizeof surfaceMemory); }
