// The offline backend's virtual millisecond clock, stepped by the backend per rendered frame.
#include "platform/clock.h"

uint32_t offlineClockNow = 0;  // ms; advanced by the offline backend's frame control

uint32_t clockMilliseconds()
{
    return offlineClockNow;
}
