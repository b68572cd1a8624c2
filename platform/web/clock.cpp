// The web millisecond clock: the page's high-resolution time, less the time the page spent hidden; held while frames are made ahead.
#include "platform/clock.h"

#include <emscripten.h>

#include "platform/common/held_clock.h"
#include "platform/web/internal.h"

static double pausedTotalMs = 0.0;  // ms the page has been hidden before the current stretch
static double pauseStartMs = -1.0;  // page time when the current hidden stretch began; -1: not hidden

void webClockPause(bool paused)
{
    const double now = emscripten_get_now();
    if (paused && pauseStartMs < 0.0) {
        pauseStartMs = now;
    } else if (!paused && pauseStartMs >= 0.0) {
        pausedTotalMs += now - pauseStartMs;
        pauseStartMs = -1.0;
    }
}

uint32_t clockMilliseconds()
{
    const double now = pauseStartMs >= 0.0 ? pauseStartMs : emscripten_get_now();
    // Through 64 bits, so that the count wraps at 2^32 like the desktop's.
    return heldClockOr(static_cast<uint32_t>(static_cast<uint64_t>(now - pausedTotalMs)));
}
