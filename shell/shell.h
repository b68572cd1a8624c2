// Demo shell: entry routine, window and message queue, display and screen, palettes, main loop, presentation, music calls.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/core.h"
#include "platform/display.h"
#include "platform/music.h"
#include "platform/window.h"

struct PaletteFile;

// The shell is the host layer over the platform seams: it keeps the screen's two surfaces, the
// palette in force, the message queue and the fault rules of the presentation, so that a backend
// only opens, presents, reports events and closes.

// ---- Entry ----
constexpr int kExitStartMissed = 2;  // demoMain's code when the song never reached showStartKey

// Start state, start-up, music start, main loop and shut-down. Returns the exit code: 0 after a
// key press or the end of the song, 1 when the window or the display could not be set up,
// kExitStartMissed when the show was to start at a point that the song does not reach.
int demoMain();
// Window and display closed, queue empty, no quit, no activation, playStatusRoutine = readPlayStatus,
// nothing paused or made ahead. The viewer's settings below are kept.
void resetShellState();
// Every subsystem's start state, from the bottom up: core, engine, effects, timeline, shell.
void resetShowState();
// The start-up part of demoMain: the start state, window and display, the effects' and the
// engine's tables, the music start. False when the window or the display could not be set up. A
// host that runs the loop's passes itself (the browser, one animation frame at a time) calls
// this, then mainLoopPass, then shutDown.
bool demoStart();

// ---- Window and message queue ----
enum class WindowMessageKind : uint8_t {
    activateApp,  // wParam: 1 when the program becomes the active application, 0 when it stops being it
    keyDown,      // wParam: the key code (platform/window.h), modifiers: the keys held with it
    close,        // a request to close the window (the system's close command)
    destroy,      // the window is being destroyed; sent to windowProc by destroyMainWindow, never queued
    quit,         // the program ends; wParam: the exit code; read by messageGet, never dispatched
};

struct WindowMessage {
    WindowMessageKind kind;
    int32_t wParam;      // meaning per kind, see above
    uint16_t modifiers;  // keyDown: kMod bits (platform/window.h); 0 otherwise
};

constexpr size_t kMessageQueueCapacity = 256;  // messages that can wait at once; the system keeps the rest

extern bool mainWindowOpen;   // the program's window is open: from windowOpen to destroyMainWindow or shutDown
extern int32_t appActive;     // last activation reported: non-zero while the program is active
extern bool quitPosted;       // messagePostQuit has run: the loop ends at the next message it reads
extern int32_t quitExitCode;  // the exit code of the first quit posted

// The window's procedure: activation; a key does what kKeyRules says (ending the show destroys the
// window); a close destroys the window; the destroy releases the display and posts the quit.
// Returns the message's result (0 for every message it takes).
int64_t windowProc(const WindowMessage& message);
int64_t windowDefaultProcedure(const WindowMessage& message);  // close destroys the window; 0
void destroyMainWindow();  // windowProc gets destroy, then the window closes; nothing when none is open

bool messagePeek();                       // takes the system's events into the queue; true when a message waits
bool messageGet(WindowMessage* message);  // removes the next (waits for one), the quit first; false when it is quit
void messageDispatch(const WindowMessage& message);  // hands it to windowProc while the window is open
void messageWait();                                  // returns once the system has reported something
void messagePost(const WindowMessage& message);      // appends to the queue; dropped when it is full
void messagePostQuit(int exitCode);                  // the loop's way out; a later quit keeps the first code
void resetMessageQueue();                            // no message waits, no quit posted

// ---- Keys ----
// What a key press does; the table holds one action per rule.
enum class KeyAction : uint8_t {
    ignore,            // the system's, the window manager's or the browser's key: nothing happens
    end,               // the window closes and the show ends, as any key always did
    toggleFullScreen,  // windowToggleFullScreen: full screen <-> window, the show goes on
};

constexpr int32_t kAnyKey = -1;  // a rule's code that matches every key

// A key press matches when its code is `code` (or the rule's is kAnyKey) and its modifier bits
// under `modifierMask` are `modifiers`.
struct KeyRule {
    int32_t code;           // key code (platform/window.h) or kAnyKey
    uint16_t modifierMask;  // the kMod bits the rule looks at
    uint16_t modifiers;     // their values; 0 with a mask of 0: whatever is held
    KeyAction action;       // what the press does
};

extern const KeyRule kKeyRules[];   // the show's keys, first match wins; the last rule matches every key
extern const size_t kKeyRuleCount;  // rules in kKeyRules
KeyAction keyAction(int32_t code, uint16_t modifiers);  // the action of the first rule that matches

// ---- Display and screen ----
constexpr const char* kWindowTitle = "Quell Ostrin";                   // window title, display failure caption
constexpr const char* kDisplayFailureText = "DirectDraw Init FAILED";  // text of the display failure box
constexpr int32_t kSurfacePitch = kDisplayWidth;                       // bytes per row of both surfaces

// The out-record of every lock: where the show draws the frame.
struct SurfaceDesc {
    uint8_t* pixels;  // first pixel of the locked back surface; null outside a lock
    int32_t pitch;    // bytes per row of it
};

extern bool displayReady;        // displayOpen succeeded and releaseDisplay has not run since
extern uint8_t* primarySurface;  // the surface shown last, 640 x 480 at kSurfacePitch; null without a display
extern uint8_t* backSurface;     // the surface the next frame is drawn into; swapped with it by a flip
extern HardwareColour currentPalette[256];  // the palette in force, shown with every flip; all 0 at start
extern SurfaceDesc surfaceDesc;             // the out-record of every lock
extern bool chainLost;                      // the output was lost; every lock and flip fails until a restore
extern bool surfaceLocked;                  // between a successful lock and its unlock

// Opens and shows the window (the program becomes active), opens the display with two black
// surfaces and applies the blue-grey palette. 1 when ready; 0 when the window could not be made,
// or when the display failed (then the failure has been reported and the window destroyed).
int initWindowAndDisplay();
// Closes the display and forgets the surfaces; safe to call any number of times.
void releaseDisplay();
// Releases the display, shows "DirectDraw Init FAILED" / "Quell Ostrin", destroys the window; returns 0.
int reportDisplayFailure();

// The flipping chain: a lock hands out the back surface; a flip presents it and swaps the two.
DisplayResult surfaceLock();  // ok, or surfaceLost while the output is lost, failed without a display or when locked
void surfaceUnlock();         // ends the lock; the surfaces are memory, so it cannot fail
DisplayResult surfaceFlip();  // the platform's present of the back surface; ok swaps the surfaces
DisplayResult restorePrimarySurface();  // the platform's restore; ok clears chainLost
void surfaceSwapUnseen();               // what a flip does to the surfaces, without showing anything
void clearSurfaces();                   // both surfaces black, as the display's start has them

// ---- Effects and engine start-up ----
// The start-up tables of the effects and of the 3D engine and the two picture buffers, in their
// fixed order (the zoom map needs the ScratchBuffer, the object needs the spline basis).
void initEffectsAndEngine();

// ---- Palettes ----
constexpr int kRampEntries = 64;           // hardware entries 0..63: the intensity ramp
constexpr int kSharedEntries = 192;        // hardware entries 64..255: palShared entries 0..191
constexpr int kPaletteComponentScale = 4;  // 6-bit file component -> 8-bit hardware component

// entries[i] = ramp[i] x 4 for i < 64, palShared[i - 64] x 4 above; flags 0.
void buildRampPalette(const PaletteFile& ramp, HardwareColour entries[256]);
void applyRampPalette(const PaletteFile& ramp);  // the ramp's palette into currentPalette, shown from the next flip
void applyPendingPalette();                      // state 0 -> B, 2 -> A, 4 -> C, each leaving the odd state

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

constexpr int kPrerollFramesPerPass = 64;  // frames made ahead in one loop pass, so that keys are still read

// One pass of the loop: false when the loop is to end (quitRequested, or a quit, read or posted by
// the message this pass handled, whose exit code is then stored in *exitCode).
bool mainLoopPass(int* exitCode);
// The steps of a rendered frame: palette, lock, sequencer, draw, borders, marks, copy, overlay,
// unlock, flip. A failed lock ends the frame before the sequencer (a lost output is restored).
// While frames are made ahead, one that has not reached prerollKey is unlocked and swapped as a
// flip would, unseen, and the held clock moves on by a frame; while paused, the last frame is
// shown again.
void renderFrame();
void clearSideBorders();     // 20 zero bytes at 630 + 640 k, k = 0..399 (the last run reaches row 400)
void addCornerMarks();       // each mark pixel: p = min(63, p + mark), also for p above 63
void copyPictureToScreen();  // WorkBuffer rows 1..397 -> screen rows 41..437, honouring screenPitch
void presentFrame();         // unlock, then flip, again while still drawing; a lost output is restored
void shutDown();             // stop, free, close the music; release the display; close the window

// ---- Music ----
constexpr const char* kModuleFileName = "question.xm";        // the soundtrack, from the current directory
constexpr const char* kMusicErrorText = "MIDAS ERROR!";       // text of every music failure box
constexpr const char* kMusicInitFailed = "INIT NOT OK!";      // caption: no audio output
constexpr const char* kModuleNotFound = "Module not found.";  // caption: the module did not load
constexpr const char* kPlayingProblem = "Playing problem";    // caption: nothing could be played

extern MusicModule* musicModule;    // the loaded soundtrack; null when loading failed
extern MusicPlayHandle playHandle;  // the playing soundtrack; 0 when playing failed

// Init, load, play; one box per failure, and the start always goes on.
void startMusic();
void readPlayStatus();  // fills playStatus from playHandle (0 leaves it unchanged)

// ---- Viewer: volume, start anywhere, pause, chapters ----
// Settings, given before demoMain and kept over starts (resetShellState leaves them).
extern uint16_t showStartKey;  // songKey the show starts at; the frames before it are made ahead, unseen; 0: the start
extern bool viewerMode;        // Space, Left, Right and Home steer the show instead of ending it
extern int32_t songVolumeMillibel;  // gain of the song, 1/100 dB; 0: as the module mixes it
extern bool songMuted;              // the song is silent, and goes on at its pace

// State of the run.
extern bool prerolling;          // frames are made ahead, unseen, on the held clock, up to prerollKey
extern uint16_t prerollKey;      // the songKey whose first frame the pre-roll shows
extern uint16_t prerollLastKey;  // songKey of the last frame made ahead
extern bool startMissed;         // a pre-roll's song went back or could not play before its key: the show ended
extern bool showPaused;          // picture, song and clock stand still; the last frame is shown again
extern uint32_t pausedAtMs;      // the clock when the pause began, ms

// Makes frames ahead from where the show stands until songKey reaches `key`, whose frame is the
// first shown; the clock is held and the song unheard meanwhile. Without a song playing the key
// cannot come: startMissed, and the show ends.
void prerollTo(uint16_t key);
// The pre-roll ends: the clock goes on from the system's count (the frames made ahead took less
// time than they stand for, and lastTick moves by the difference), the song is heard from there.
void finishPreroll();
void abandonPreroll();  // ends a pre-roll unshown: the clock and the song go on from where they are
// A frame made ahead has been composed: whether it is shown (it reached prerollKey). The song
// going back before the key (its end, a jump back) misses it: startMissed, and the show ends.
bool prerollFrameShown();
// Paused: the song's output stops and the clock's time stops counting for frameStep; resumed, the
// first frame's frameStep is the one it would have had without the pause. Nothing during a pre-roll.
void setPaused(bool paused);
// The show from its start: the start state of every subsystem below the shell, black surfaces,
// the blue-grey palette and the song from its beginning; window, display and module stay.
void restartShow();
// To `key`: ahead of the show, frames are made ahead from where it stands; at or behind it, the
// show starts again and makes them from its start. Nothing without a song playing but a restart.
void viewerSeek(uint16_t key);
void viewerStep(int direction);  // -1: the previous timeline entry's start, +1: the next one's
// A viewer's key in viewer mode (Space, Left, Right, Home, without Ctrl, Alt or the Windows key):
// its action is done and the answer is true; any other key is not the viewer's.
bool viewerKey(int32_t code, uint16_t modifiers);
void setSongVolume(int32_t millibel, bool muted);  // from now on, and at every later start
