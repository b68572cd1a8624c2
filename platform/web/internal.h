// What the web backend's files share among themselves; not for callers (the page's entry uses web.h).
#pragma once

// ---- Clock, for the page's visibility ----
void webClockPause(bool paused);  // true: the clock stands still from now on; false: it goes on from there
