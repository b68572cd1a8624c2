// The guard on the SDL backend's display connection; apart from internal.h, since Xlib's names clash with ours.
#pragma once

// Where the connection can break under the show (X11), from here on a broken one ends the process:
// "<name>: lost the connection to the display ..." on standard error, exit code 1.
void sdlGuardConnection(const char* name);
