// Control of the web backend for the page's entry: frames shown, waiting messages, the page's pause.
#pragma once
#include <cstdint>

// The web backend implements the window, display, clock and message box seams on the page's
// canvas and document (the music is SDL's audio on the Web Audio interface). The browser owns
// the loop: the page's entry runs mainLoopPass from an animation-frame callback and must never
// block, so messageWait returns at once and the next animation frame looks again.
//
// The page hands the backend its canvas through the module's `canvas` and may give it these
// callbacks: `showMessage(caption, text)` for message boxes, `toggleFullScreen()` for the F key.

// ---- Frames ----
extern int64_t webFramesShown;  // flips that showed a frame since the page's instance started

// ---- Queue ----
bool webMessageWaiting();  // a message waits in the queue (nothing is pumped: events arrive as they happen)

// ---- Page visibility ----
// While the page is hidden (a background tab, a minimised window) the clock stands still, the
// audio is suspended and the show is told it is no longer the active application.
void webReleasePage();  // removes every listener the backend put on the page (after the show)
