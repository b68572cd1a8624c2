// The real millisecond clock, from SDL's tick counter, held while frames are made ahead.
#include "platform/clock.h"

#include <SDL.h>

#include "platform/common/held_clock.h"

uint32_t clockMilliseconds() { return heldClockOr(static_cast<uint32_t>(SDL_GetTicks64())); }
