// What the offline backend's files share among themselves; not for callers (they use offline.h).
#pragma once
#include "platform/offline/offline.h"

// ---- Reset of each part, run by offlineReset ----
void offlineResetWindow();   // closes the window and schedules the run's events
void offlineResetDisplay();  // closes the display
void offlineResetMusic();    // stops and frees every module, closes the output

// ---- Shared by the parts ----
bool offlineFaultAnswer(OfflineFault& fault, DisplayResult* result);  // true when the fault answers this call
void offlineSkipTime(uint32_t ms);    // an inactive stretch: the clock moves on by ms, the song does not
void offlineMusicPause(uint32_t ms);  // the clock jumped by ms while the loop was not polling
extern bool offlineClockHeld;         // clockHold has run and clockRelease not since
