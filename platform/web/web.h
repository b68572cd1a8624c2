// Control of the web backend for the page's entry: the frames shown.
#pragma once
#include <cstdint>

// The web backend implements the window, display, clock and message box seams on the page's
// canvas and document (the music is SDL's audio on the Web Audio interface). The browser owns
// the loop: the page's entry runs mainLoopPass from an animation-frame callback and must never
// block, so inputWait returns at once and the next animation frame looks again.
//
// The page hands the backend its canvas through the module's `canvas` and may give it these
// callbacks: `showMessage(caption, text)` for message boxes, `toggleFullScreen()` for the keys that
// switch full screen.
// While the page is hidden (a background tab, a minimised window) the clock stands still, the
// audio is suspended and the show is told it is no longer the active application; the window's
// close takes every listener off the page.

// ---- Keys ----
// Set by the page's entry: true for a key press the show takes (its table of keys gives it an
// action), which the page then keeps from the browser; null: every key is the show's.
extern bool (*webKeyIsTheShows)(int32_t code, uint16_t modifiers);

// ---- Frames ----
extern int64_t webFramesShown;  // presents that showed a frame since the page's instance started
