// Control of the SDL backend: the choices the demo's entry makes before the show starts.
#pragma once

// ---- Window ----
// false (start value): the window covers the desktop, as the show asks; true: a resizable window on
// the desktop. Both show the picture at 4:3 with black bars and sharp pixels.
extern bool sdlWindowed;
