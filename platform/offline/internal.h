// What the offline backend's files share among themselves; not for callers (they use offline.h).
#pragma once
#include "platform/offline/offline.h"

// ---- Reset of each part, run by offlineReset ----
void offlineResetWindow();   // forgets the window and empties the queue
void offlineResetDisplay();  // frees the chain, the palettes and the device
void offlineResetMusic();    // stops and frees every module, closes the output

// ---- Shared by the parts ----
void offlineRecord(OfflineCall call);  // appends to offlineTrace while there is room
void offlinePumpEvents();              // delivers the scripted events whose frame has come
void offlineSkipTime(uint32_t ms);     // an inactive stretch: the clock moves on by ms, the song does not
void offlineMusicPause(uint32_t ms);   // the clock jumped by ms while the loop was not polling
