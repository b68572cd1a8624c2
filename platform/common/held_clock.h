// The held clock of the backends with a system clock: frames made ahead at 60 per second of virtual time.
#pragma once
#include <cstdint>

constexpr int64_t kHeldFramesPerSecond = 60;  // rate of the frames made ahead on a screen

// What clockMilliseconds answers: `systemMs` (the system's count now) unless the clock is held;
// held, the count at the hold plus floor(frames made since x 1000 / 60).
uint32_t heldClockOr(uint32_t systemMs);
