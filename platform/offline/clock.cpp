// The offline backend's virtual millisecond clock, stepped by the backend per frame presented or made ahead.
#include "platform/clock.h"

#include "platform/offline/internal.h"

uint32_t offlineClockNow = 0;   // ms; set by the frame control in offline.cpp
bool offlineClockHeld = false;  // clockHold has run and clockRelease not since

uint32_t clockMilliseconds()
{
    ++offlineCounters.clockReads;
    return offlineClockNow;
}

// The virtual clock already stands still between frames; a frame made ahead moves it on as a
// present would, so that its number and time are those of the same frame in a run from the start.
void clockHold() { offlineClockHeld = true; }

void clockStepFrame()
{
    if (offlineClockHeld)
        offlineAdvanceFrame();
}

void clockRelease() { offlineClockHeld = false; }
