// Demo shell: entry routine, window and display, palettes, main loop, presentation and music calls.
#pragma once
#include <cstdint>

#include "core/core.h"
#include "platform/display.h"
#include "platform/music.h"
#include "platform/window.h"

struct PaletteFile;

// ---- Entry ----
// Start state, start-up, music start, main loop and shut-down. Returns the exit code: 0 after a
// key press or the end of the song, 1 when the window or the display could not be set up.
int demoMain();
// Display and music handles null, no activation, playStatusRoutine = readPlayStatus.
void resetShellState();
// Every subsystem's start state, from the bottom up: core, engine, effects, timeline, shell.
void resetShowState();
// The start-up part of demoMain: the start state, window and display, the effects' tables, the music start. False
// when the window or the display could not be set up. A host that runs the loop's passes itself
// (the browser, one animation frame at a time) calls this, then mainLoopPass, then shutDown.
bool demoStart();

// ---- Window and display ----
constexpr int kDisplayBitsPerPixel = 8;                                // display mode depth: palette indices
constexpr int kBackBufferCount = 1;                                    // back surfaces in the flipping chain
constexpr const char* kWindowTitle = "Quell Ostrin";                   // window title, display failure caption
constexpr const char* kDisplayFailureText = "DirectDraw Init FAILED";  // text of the display failure box

// The creation record of the flipping chain, reused as the out-record of every lock.
struct SurfaceDesc {
    int32_t backBufferCount;  // back surfaces asked for at creation: kBackBufferCount
    uint8_t* pixels;          // first pixel of the locked surface; null outside a lock
    int32_t pitch;            // bytes per row of the locked surface
};

extern Window* mainWindow;              // the program's window; stored once it has been shown
extern DisplayDevice* directDraw;       // the display connection; null until created and after release
extern DisplaySurface* primarySurface;  // front surface of the chain; null until created and after release
extern DisplaySurface* backSurface;     // the chain's back surface; released with the chain, never alone
extern DisplayPalette* currentPalette;  // the palette created last and shown; null when there is none
extern SurfaceDesc surfaceDesc;         // chain creation record, then the out-record of every lock
extern int32_t appActive;               // last activation reported: non-zero while the program is active

// Creates and shows the window, sets up the display and applies the blue-grey palette. 1 when
// ready; 0 when the window could not be created, or when the display failed (then the failure
// has been reported and the window destroyed).
int initWindowAndDisplay();
// The window's procedure: activation, destroy (release and quit), pointer hiding, key -> close.
int64_t windowProc(Window* window, const WindowMessage& message);
// Releases chain, palette and display connection, in that order; safe to call any number of times.
void releaseDisplay();
// Releases the display, shows "DirectDraw Init FAILED" / "Quell Ostrin", destroys the window; returns 0.
int reportDisplayFailure(Window* window);
// Restores the chain (the back surface with it); returns the platform's result.
DisplayResult restorePrimarySurface();

// ---- Effects start-up ----
// The start-up tables and the two picture buffers, in their fixed order (the zoom map needs the
// ScratchBuffer, the object needs the spline basis).
void initEffects();

// ---- Palettes ----
constexpr int kRampEntries = 64;           // hardware entries 0..63: the intensity ramp
constexpr int kSharedEntries = 192;        // hardware entries 64..255: palShared entries 0..191
constexpr int kPaletteComponentScale = 4;  // 6-bit file component -> 8-bit hardware component

// entries[i] = ramp[i] x 4 for i < 64, palShared[i - 64] x 4 above; flags 0.
void fillRampPaletteEntries(const PaletteFile& ramp, HardwareColour entries[256]);
DisplayPalette* buildRampPalette(const PaletteFile& ramp);  // a new palette object, or null
// Builds and attaches a ramp palette; the one it replaces is released. When creation fails the
// display keeps the palette it has, and so does currentPalette.
void applyRampPalette(const PaletteFile& ramp);
void applyPendingPalette();  // state 0 -> B, 2 -> A, 4 -> C, each leaving the odd state

// ---- Main loop and presentation ----
constexpr int kBorderRunOffset = 630;   // WorkBuffer offset of the first side-border run
constexpr int kBorderRunBytes = 20;     // columns 630..639 of row k and 0..9 of row k + 1
constexpr int kCornerMarkX = 500;       // left column of both corner marks
constexpr int kCornerLabelY = 8;        // top row of rawCornerLabel
constexpr int kCornerLabelHeight = 28;  // rows of rawCornerLabel
constexpr int kCornerLogoY = 340;       // top row of rawCornerLogo
constexpr int kCornerLogoHeight = 53;   // rows of rawCornerLogo
constexpr int kFirstShownRow = 1;       // first WorkBuffer row that reaches the screen
constexpr int kShownRows = 397;         // WorkBuffer rows 1..397
constexpr int kScreenRowOffset = 40;    // WorkBuffer row y shows on screen row y + 40

// One pass of the loop: false when the loop is to end (quitRequested, or the quit message, whose
// exit code is then stored in *exitCode).
bool mainLoopPass(int* exitCode);
// The steps of a rendered frame: palette, lock, sequencer, draw, borders, marks, copy, overlay,
// unlock, flip. A failed lock ends the frame before the sequencer.
void renderFrame();
void clearSideBorders();     // 20 zero bytes at 630 + 640 k, k = 0..399 (the last run reaches row 400)
void addCornerMarks();       // each mark pixel: p = min(63, p + mark), also for p above 63
void copyPictureToScreen();  // WorkBuffer rows 1..397 -> screen rows 41..437, honouring screenPitch
void presentFrame();         // unlock (restore when lost), then flip, again while still drawing
void shutDown();             // stop, free, close the music; release the display; post the quit

// ---- Music ----
constexpr int kMusicOptionWindow = 6;                         // option 6: the program's window
constexpr int kMusicOptionOutput = 5;                         // option 5 ...
constexpr int kMusicOptionOutputValue = 2;                    // ... set to 2 (ignored by our music layer)
constexpr const char* kModuleFileName = "question.xm";        // the soundtrack, from the current directory
constexpr const char* kMusicErrorText = "MIDAS ERROR!";       // text of every music failure box
constexpr const char* kMusicInitFailed = "INIT NOT OK!";      // caption: no audio output
constexpr const char* kModuleNotFound = "Module not found.";  // caption: the module did not load
constexpr const char* kPlayingProblem = "Playing problem";    // caption: nothing could be played

extern MusicModule* musicModule;    // the loaded soundtrack; null when loading failed
extern MusicPlayHandle playHandle;  // the playing soundtrack; 0 when playing failed

// Options, start-up, init, load, play; one box per failure, and the start always goes on.
void startMusic();
void readPlayStatus();  // fills playStatus from playHandle (0 leaves it unchanged)
