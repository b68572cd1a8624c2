// The real millisecond clock, from SDL's tick counter.
#include "platform/clock.h"

#include <SDL.h>

uint32_t clockMilliseconds() { return static_cast<uint32_t>(SDL_GetTicks64()); }
