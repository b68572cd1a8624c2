// What the SDL backend's files share among themselves; not for callers.
#pragma once
#include <SDL.h>

#include "platform/window.h"

// ---- Window, for the display and the message box ----
SDL_Window* sdlWindowOf(Window* window);  // the SDL window behind ours, or null

// ---- Display, for the event pump ----
void sdlDisplayLost();        // the renderer was reset: the chain answers surfaceLost until restored
void sdlDisplayRepaint();     // the window needs its picture again (exposed, resized): present the front surface
void sdlDisplayWindowGone();  // the window is about to go: let go of the renderer
