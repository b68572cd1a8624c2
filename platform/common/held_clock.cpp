// The held clock shared by the SDL and page backends: clockHold, clockStepFrame, clockRelease over their system clock.
#include "platform/common/held_clock.h"

#include "platform/clock.h"

static bool held = false;        // clockHold has run and clockRelease not since
static uint32_t heldFromMs = 0;  // the system's count at the hold, ms
static int64_t heldFrames = 0;   // frames made since the hold

uint32_t heldClockOr(uint32_t systemMs)
{
    if (!held)
        return systemMs;
    return heldFromMs + static_cast<uint32_t>(heldFrames * 1000 / kHeldFramesPerSecond);
}

void clockHold()
{
    if (held)
        return;
    heldFromMs = clockMilliseconds();
    heldFrames = 0;
    held = true;
}

void clockStepFrame()
{
    if (held)
        ++heldFrames;
}

void clockRelease() { held = false; }
