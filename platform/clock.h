// Clock service: a monotonic millisecond count, which the show can hold to make frames ahead of time.
#pragma once
#include <cstdint>

uint32_t clockMilliseconds();  // ms since an arbitrary start, wraps at 2^32

// ---- Frames made ahead ----
// To start the show part-way, the loop makes its frames from the start, unseen, faster than time
// goes. While the count is held it stands still and moves only by clockStepFrame, one frame's
// time per frame made (60 per second on a screen, the run's own rate offline).
void clockHold();       // from now on the count stands still where it is; nothing when already held
void clockStepFrame();  // a held count moves on by one frame's time; nothing when not held
void clockRelease();    // the system's count again (it went on meanwhile); nothing when not held
