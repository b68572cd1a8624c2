// The guard on the X connection: a display that goes away ends the process at once with exit code 1.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include "platform/sdl/connection.h"

static const char* guardedName = "";  // the program's name, first on the message of a lost connection

// Xlib calls this when the connection breaks (the server exits, or the client is killed from outside);
// returning would let Xlib call exit, whose handlers then wait on the dead connection. Nothing of the
// run is worth keeping, so the process ends here without them.
static int connectionLost(Display* display)
{
    std::fprintf(stderr, "%s: lost the connection to the display %s\n", guardedName,
                 display != nullptr ? DisplayString(display) : "");
    std::fflush(stderr);
    std::_Exit(1);
}

void sdlGuardConnection(const char* name)
{
    guardedName = name != nullptr ? name : "";
    XSetIOErrorHandler(connectionLost);
}
