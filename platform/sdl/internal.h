// What the SDL backend's files share among themselves; not for callers.
#pragma once
#include <SDL.h>

// ---- Window, for the display and the message box ----
extern SDL_Window* sdlMainWindow;  // the open window; null when none

// ---- Display, for the event pump ----
void sdlDisplayLost();     // the renderer was reset: presents answer surfaceLost until a restore
void sdlDisplayRepaint();  // the window needs its picture again (exposed, resized): show the last frame again
