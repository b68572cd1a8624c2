// The offline backend's virtual millisecond clock, stepped by the backend per rendered frame.
#include "platform/clock.h"

#include "platform/offline/internal.h"

uint32_t offlineClockNow = 0;  // ms; set by the frame control in offline.cpp

uint32_t clockMilliseconds()
{
    ++offlineCounters.clockReads;
    return offlineClockNow;
}
