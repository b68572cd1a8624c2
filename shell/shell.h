// Demo shell: entry routine, window and display, palettes, main loop, presentation and music calls.
#pragma once
#include <cstdint>

// ---- Routine slots ----
using Routine = void (*)();
void emptyRoutine();             // does nothing
extern Routine drawRoutine;      // composes the picture in the WorkBuffer; set by the scene functions
extern Routine overlayRoutine;   // draws onto the locked screen surface after the copy

// ---- Locked screen surface ----
extern uint8_t* screenPixels;    // pixels of the locked back surface, 640 x 480, valid inside a frame
extern int32_t screenPitch;      // bytes per row of the locked surface (640 on every display we know)
