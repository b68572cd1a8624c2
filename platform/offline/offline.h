// Control of the offline backend: run settings, virtual clock, scripted song, captured output, injected faults.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/music.h"
#include "platform/window.h"

// The offline backend implements every platform seam without a display, an audio device or an
// operating-system window. Time is virtual: the clock moves only when a frame is flipped (and when
// an inactive stretch is waited out), so a run is the same on every machine and at any speed.
// A run: offlineReset(settings), then the program under test; afterwards read the counters,
// the trace, the collected boxes and what the callbacks received.

// ---- Scripted events and faults ----
enum class OfflineEventKind : uint8_t {
    message,   // `message` is appended to the queue, as if the system had reported it
    quit,      // a quit message with exit code message.wParam is appended
    inactive,  // activateApp 0 is appended; the next messageWait moves the clock on by `inactiveMs`
               // (the song does not move with it) and appends activateApp 1
};

struct OfflineEvent {
    int64_t frame;          // delivered by the first pump once this many frames have been flipped
    OfflineEventKind kind;  // what is delivered
    WindowMessage message;  // for `message` and `quit`
    uint32_t inactiveMs;    // for `inactive`: length of the stretch, ms of virtual time
};

// Calls from frame `atFrame` on answer `result` instead of ok, `count` times (count -1: forever);
// the copy in offlineSettings counts down as the calls are answered.
// surfaceLost also marks the chain lost: lock, unlock and flip answer surfaceLost until a restore,
// and a lock that meets a lost chain restores it itself (the frame is still skipped).
struct OfflineFault {
    int64_t atFrame = -1;                          // first frame affected; -1: none
    int32_t count = 0;                             // calls answered with `result`
    DisplayResult result = DisplayResult::failed;  // failed, surfaceLost or (flip only) stillDrawing
};

// The display set-up call that fails, if any.
enum class OfflineSetupFailure : uint8_t {
    none,
    create,     // displayCreate returns null
    exclusive,  // displaySetExclusive returns false
    mode,       // displaySetMode returns false
    chain,      // surfaceCreatePrimary returns null
    back,       // surfaceGetBack returns null
};

// How the stop after `stopAfterFrames` arrives.
enum class OfflineStopKind : uint8_t {
    keyPress,  // a keyDown message: the program's own close path
    quit,      // a quit message with exit code 0
};

// ---- Run settings ----
// Given to offlineReset; the copy in force is offlineSettings. The stop and the events are scheduled
// at the reset, and frame rate, clock start and pitch belong to the whole run; every other field is
// read when it is used, so a test may change it mid-run.
struct OfflineSettings {
    const char* moduleFile = nullptr;  // loaded whenever a module is asked for ("question.xm"); null: the name as asked
    int framesPerSecond = 60;          // virtual frame rate: frame k reads the clock floor(k * 1000 / fps) ms
    uint32_t clockStart = 0;           // clock at frame 0, ms (the clock wraps at 2^32 like the real one)
    int32_t surfacePitch = 640;        // bytes per row of both surfaces, >= 640
    int64_t stopAfterFrames = -1;      // after this many flipped frames the stop below arrives; -1: never
    OfflineStopKind stopKind = OfflineStopKind::keyPress;  // how the stop arrives
    std::vector<OfflineEvent> events;                      // further scripted messages, quits and inactive stretches

    bool noAudioDevice = false;  // musicInit returns false; modules still play, silently, against the clock
    uint32_t audioLeadMs = 0;    // how far the simulated output's queue runs ahead of what is heard, ms;
                                 // 0: lockstep, audio up to the current tick is rendered and counts as heard

    bool failWindowCreate = false;                              // windowCreate returns null
    OfflineSetupFailure failSetup = OfflineSetupFailure::none;  // the display set-up call that fails
    bool failPaletteCreate = false;                             // paletteCreate returns null
    bool failPaletteAttach = false;                             // surfaceSetPalette returns false
    OfflineFault lockFault;                                     // injected surfaceLock results
    OfflineFault unlockFault;                                   // injected surfaceUnlock results
    OfflineFault flipFault;                                     // injected surfaceFlip results

    // At every flip that shows a frame: the frame's number (0 first), the surface now shown
    // (640 x 480 at `pitch` bytes per row) and the palette in force for it (all 0 when none is attached).
    std::function<void(int64_t frame, const uint8_t* pixels, int32_t pitch, const HardwareColour* palette)> onFlip;
    // Every block of audio rendered for the output: 48 kHz interleaved stereo int16 (left, right),
    // without dither, so the same bytes on every run.
    // Unset, or with no audio device, nobody hears the song: it is rendered with every channel
    // muted, much faster, at the very same positions.
    std::function<void(const int16_t* samples, uint32_t frames)> onAudio;
    // When set, the status of a playing module reports what this gives for the current frame
    // (order position, pattern, row, sync value) in place of the rendered song's position.
    std::function<void(int64_t frame, PlayStatus* status)> songScript;
};

// Exit code of the quit that messageWait posts when nothing could ever arrive (the run would hang).
constexpr int kOfflineStallExitCode = 86;

void offlineReset(const OfflineSettings& settings = {});  // frees what a previous run left, starts a new one
extern OfflineSettings offlineSettings;                   // the settings in force

// ---- Virtual time ----
extern int64_t offlineFrame;      // frames flipped so far (a flip that ends a frame counts, stillDrawing does not)
extern uint32_t offlineClockNow;  // ms; clockStart + inactive time + floor(offlineFrame * 1000 / fps)
void offlineAdvanceFrame();       // what a flip does to time: offlineFrame + 1, clock to that frame's tick

// ---- Counters ----
struct OfflineCounters {
    int64_t clockReads = 0;        // clockMilliseconds calls
    int64_t peeks = 0;             // messagePeek calls
    int64_t gets = 0;              // messageGet calls
    int64_t waits = 0;             // messageWait calls
    int64_t dispatched = 0;        // messages handed to the window procedure by messageDispatch
    int64_t procedureCalls = 0;    // every call of the window procedure (dispatch and destroy)
    int64_t stalls = 0;            // messageWait calls that found nothing scheduled (a quit was posted)
    int64_t messagesDropped = 0;   // messages lost because the queue was full
    int64_t locks = 0;             // surfaceLock calls
    int64_t unlocks = 0;           // surfaceUnlock calls
    int64_t flips = 0;             // surfaceFlip calls, retries included
    int64_t framesShown = 0;       // flips that showed a frame
    int64_t restores = 0;          // surfaceRestore calls
    int64_t selfRestores = 0;      // restores a lock did itself on a lost chain
    int64_t palettesCreated = 0;   // paletteCreate calls that returned a palette
    int64_t palettesAttached = 0;  // surfaceSetPalette calls that succeeded
    int64_t palettesReleased = 0;  // paletteRelease calls with a palette
    int64_t polls = 0;             // musicPoll calls
    int64_t statusReads = 0;       // musicGetPlayStatus calls
    int64_t audioFrames = 0;       // audio frames rendered for the output, heard or not
};
extern OfflineCounters offlineCounters;

// ---- Trace of the set-up and shut-down calls ----
// One entry per call of the kinds below, in call order (per-frame calls are only counted).
enum class OfflineCall : uint8_t {
    windowCreate,
    windowShow,
    windowDestroy,
    cursorHide,
    messagePostQuit,
    displayCreate,
    displaySetExclusive,
    displaySetMode,
    surfaceCreatePrimary,
    surfaceGetBack,
    surfaceRelease,
    displayRelease,
    paletteCreate,
    surfaceSetPalette,
    paletteRelease,
    messageBoxShow,
    musicSetOption,
    musicStartup,
    musicInit,
    musicLoadModule,
    musicPlayModule,
    musicStopModule,
    musicFreeModule,
    musicClose,
};
extern std::vector<OfflineCall> offlineTrace;   // capacity kept, so recording never allocates
constexpr size_t kOfflineTraceCapacity = 4096;  // entries recorded per run; later calls are dropped

// ---- Collected message boxes ----
struct OfflineMessageBox {
    std::string text;     // the box's text
    std::string caption;  // its caption
    bool ownerGiven;      // an owner window was passed
};
extern std::vector<OfflineMessageBox> offlineMessageBoxes;  // every box shown, in order

// ---- Frame hash ----
// FNV-1a 64 (offset basis 0xcbf29ce484222325, prime 0x100000001b3) over the 640 x 480 shown
// pixels row by row, then the 256 palette entries as red, green, blue and flags bytes: what a
// flip shows, as the --hashes lines and the golden files record it.
uint64_t offlineFrameHash(const uint8_t* pixels, int32_t pitch, const HardwareColour* palette);

// ---- State a test may inspect ----
bool offlineWindowAlive();                       // a window was created and not yet destroyed
bool offlineWindowShown();                       // windowShow was called on the live window
bool offlineCursorHidden();                      // cursorHide was called
bool offlineDisplayAlive();                      // a display device exists (created, not released)
bool offlineChainAlive();                        // a flipping chain exists
bool offlineChainLost();                         // the chain is lost and waits for a restore
int offlinePalettesAlive();                      // palettes created and not released
int offlineQueuedMessages();                     // messages waiting in the queue
const uint8_t* offlineSurfacePixels(int index);  // surface 0 is the one shown, 1 the back; null without a chain
