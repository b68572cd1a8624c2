// The guard on the display connection where there is no X connection: nothing to guard.
#include "platform/sdl/connection.h"

// Without Xlib there is no handler of ours to set: SDL reports what becomes of the window through
// its events (a close, a lost renderer), which the window and the display already handle.
void sdlGuardConnection(const char* /*name*/) {}
