// Control of the SDL backend: the choices the demo's entry makes before the show starts.
#pragma once

#include "platform/common/scaling.h"

// ---- Window ----
// false (start value): the window covers the desktop, as the show asks; true: a resizable window on
// the desktop. Both show the picture at 4:3 with black bars. Alt+Enter and F11 switch between them.
// In a window the show goes on while another window has the keyboard; full screen, it waits.
extern bool sdlWindowed;
extern int sdlDisplayIndex;  // the monitor the window opens on: 0 the first, as sdlPrintDisplays numbers them
extern Scaling sdlScaling;   // how the picture fills the window; Scaling::sharp at start

// Lists the monitors on standard output, one a line with its number, name, size, place and
// refresh rate, or says that none answers; opens no window.
void sdlPrintDisplays();
