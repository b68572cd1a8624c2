// The steps of a rendered frame, from the palette step to the flip.
#include "shell/shell.h"

#include <cstring>

#include "assets/assets.h"
#include "effects/effects.h"
#include "core/debug.h"
#include "platform/clock.h"
#include "timeline/timeline.h"

// Locks the back surface for a frame; false when the frame is to be skipped.
static bool lockForFrame()
{
    const DisplayResult lock = surfaceLock();
    if (lock != DisplayResult::ok) {
        // A lost output would fail every later lock too; restoring it lets the next frame through.
        if (lock == DisplayResult::surfaceLost)
            restorePrimarySurface();
        return false;
    }
    QO_ASSERT(surfaceDesc.pixels != nullptr && surfaceDesc.pitch >= kDisplayWidth);
    return true;
}

// A paused frame: the picture shown last, shown again, so that the window keeps its picture and
// the loop keeps the display's pace.
static void showFrameAgain()
{
    if (!lockForFrame())
        return;
    std::memcpy(surfaceDesc.pixels, primarySurface, static_cast<size_t>(kSurfacePitch) * kDisplayHeight);
    presentFrame();
}

void renderFrame()
{
    // The destroy released the display; the loop ends with the pass that destroyed the window.
    if (!displayReady)
        return;
    if (showPaused) {
        showFrameAgain();
        return;
    }
    applyPendingPalette();
    if (!lockForFrame())
        return;
    screenPixels = surfaceDesc.pixels;
    screenPitch = surfaceDesc.pitch;
    sequencerTick();
    const bool shown = !prerolling || prerollFrameShown();
    drawRoutine();
    clearSideBorders();
    addCornerMarks();
    copyPictureToScreen();
    overlayRoutine();
    if (!shown) {
        // Made ahead: the surfaces change places as a flip's would, so that what a frame leaves
        // on them is where a run from the start has it.
        surfaceUnlock();
        surfaceSwapUnseen();
        clockStepFrame();
        return;
    }
    presentFrame();
    finishPreroll();
}

void clearSideBorders()
{
    for (int k = 0; k < kPictureHeight; ++k)
        std::memset(workBuffer + kBorderRunOffset + kPictureWidth * k, 0, kBorderRunBytes);
}

static void addMark(const uint8_t* mark, int top, int height)
{
    for (int y = 0; y < height; ++y) {
        uint8_t* row = workBuffer + (top + y) * kPictureWidth + kCornerMarkX;
        const uint8_t* markRow = mark + y * kRawMarkWidth;
        for (int x = 0; x < kRawMarkWidth; ++x) {
            // A pixel left at 255 by a thick line saturates instead of wrapping: a byte sum held
            // at 255 and then at 63 is min(63, p + mark), in a form with one byte per lane.
            // Oracle: CornerMarksAddWithSaturation.
            const uint8_t wrapped = static_cast<uint8_t>(row[x] + markRow[x]);
            const uint8_t sum = wrapped < row[x] ? 255 : wrapped;
            row[x] = sum > kIntensityMax ? kIntensityMax : sum;
        }
    }
}

void addCornerMarks()
{
    addMark(rawCornerLabel, kCornerLabelY, kCornerLabelHeight);
    addMark(rawCornerLogo, kCornerLogoY, kCornerLogoHeight);
}

void copyPictureToScreen()
{
    const uint8_t* source = workBuffer + kFirstShownRow * kPictureWidth;
    uint8_t* target = screenPixels + (kFirstShownRow + kScreenRowOffset) * screenPitch;
    // At a pitch of one row the shown rows are one run of bytes on both sides, and one copy of
    // the run takes a fraction of the time of a copy per row. Oracle: CopyPlacesRowsAtThePitch.
    if (screenPitch == kPictureWidth) {
        std::memcpy(target, source, static_cast<size_t>(kShownRows) * kPictureWidth);
        return;
    }
    for (int y = 0; y < kShownRows; ++y)
        std::memcpy(target + y * screenPitch, source + y * kPictureWidth, kPictureWidth);
}

void presentFrame()
{
    surfaceUnlock();
    for (;;) {
        const DisplayResult flip = surfaceFlip();
        if (flip == DisplayResult::stillDrawing)
            continue;
        if (flip == DisplayResult::surfaceLost)
            restorePrimarySurface();
        return;
    }
}
