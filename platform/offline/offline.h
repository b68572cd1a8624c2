// Control of the offline backend: run settings, virtual clock, scripted events and song, captured output, injected faults.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/music.h"
#include "platform/window.h"

// The offline backend implements every platform seam without a display, an audio device or an
// operating-system window. Time is virtual: the clock moves only when a frame is presented or made
// ahead (clockStepFrame) and when an inactive stretch is waited out, so a run is the same on every
// machine and at any speed.
// A run: offlineReset(settings), then the program under test; afterwards read the counters, the
// collected boxes, the state left behind and what the callbacks received.

// ---- Scripted events and faults ----
enum class OfflineEventKind : uint8_t {
    input,     // `input` is reported, as if the system had reported it
    inactive,  // activate 0 is reported; the next inputWait moves the clock on by `inactiveMs`
               // (the song does not move with it) and reports activate 1
};

struct OfflineEvent {
    int64_t frame;          // reported by the first poll once this many frames have been presented
    OfflineEventKind kind;  // what is reported
    InputEvent input;       // for `input`
    uint32_t inactiveMs;    // for `inactive`: length of the stretch, ms of virtual time
};

// Calls from frame `atFrame` on answer `result` instead of ok, `count` times (count -1: forever);
// the copy in offlineSettings counts down as the calls are answered. A surfaceLost answer leaves
// the output lost: every present answers surfaceLost until a restore succeeds.
struct OfflineFault {
    int64_t atFrame = -1;                          // first frame affected; -1: none
    int32_t count = 0;                             // calls answered with `result`
    DisplayResult result = DisplayResult::failed;  // failed, surfaceLost or (present only) stillDrawing
};

// How the stop after `stopAfterFrames` arrives.
enum class OfflineStopKind : uint8_t {
    keyPress,  // a key: the program's own way out
    quit,      // the system's quit with exit code 0
};

// ---- Run settings ----
// Given to offlineReset; the copy in force is offlineSettings. The stop and the events are scheduled
// at the reset, and frame rate and clock start belong to the whole run; every other field is read
// when it is used, so a test may change it mid-run.
struct OfflineSettings {
    const char* moduleFile = nullptr;  // loaded whenever a module is asked for ("question.xm"); null: the name as asked
    int framesPerSecond = 60;          // virtual frame rate: frame k reads the clock floor(k * 1000 / fps) ms
    uint32_t clockStart = 0;           // clock at frame 0, ms (the clock wraps at 2^32 like the real one)
    int64_t stopAfterFrames = -1;      // after this many presented frames the stop below arrives; -1: never
    OfflineStopKind stopKind = OfflineStopKind::keyPress;  // how the stop arrives
    std::vector<OfflineEvent> events;                      // further scripted events and inactive stretches

    bool noAudioDevice = false;  // musicInit returns false; modules still play, silently, against the clock
    uint32_t audioLeadMs = 0;    // how far the simulated output's queue runs ahead of what is heard, ms;
                                 // 0: lockstep, audio up to the current tick is rendered and counts as heard

    bool failWindowOpen = false;   // windowOpen returns false
    bool failDisplayOpen = false;  // displayOpen returns false
    OfflineFault presentFault;     // injected displayPresent results
    OfflineFault restoreFault;     // injected displayRestore results (failed only; a count of -1 is taken as 1,
                                   // since a restore that never works would stop the virtual clock for good)

    // At every present that shows a frame: the frame's number (0 first), its pixels (640 x 480 at
    // `pitch` bytes per row) and the palette it is shown with.
    std::function<void(int64_t frame, const uint8_t* pixels, int32_t pitch, const HardwareColour* palette)> onFlip;
    // Every block of audio rendered for the output: 48 kHz interleaved stereo int16 (left, right),
    // without dither, so the same bytes on every run.
    // Unset, or with no audio device, nobody hears the song: it is rendered with every channel
    // muted, much faster, at the very same positions.
    std::function<void(const int16_t* samples, uint32_t frames)> onAudio;
    // When set, the status of a playing module reports what this gives for the current frame
    // (order position, pattern, row) in place of the rendered song's position.
    std::function<void(int64_t frame, PlayStatus* status)> songScript;
};

// Exit code of the quit that inputWait reports when nothing could ever arrive (the run would hang).
constexpr int kOfflineStallExitCode = 86;

void offlineReset(const OfflineSettings& settings = {});  // frees what a previous run left, starts a new one
extern OfflineSettings offlineSettings;                   // the settings in force

// ---- Virtual time ----
extern int64_t offlineFrame;      // frames presented (every answer but stillDrawing ends one) or made ahead so far
extern uint32_t offlineClockNow;  // ms; clockStart + inactive time + floor(offlineFrame * 1000 / fps)
void offlineAdvanceFrame();       // what a present does to time: offlineFrame + 1, clock to that frame's tick

// ---- Counters ----
struct OfflineCounters {
    int64_t clockReads = 0;         // clockMilliseconds calls
    int64_t waits = 0;              // inputWait calls
    int64_t stalls = 0;             // inputWait calls that found nothing scheduled (a quit was reported)
    int64_t presents = 0;           // displayPresent calls, retries included
    int64_t framesShown = 0;        // presents that showed a frame
    int64_t restores = 0;           // displayRestore calls
    int64_t polls = 0;              // musicPoll calls
    int64_t statusReads = 0;        // musicGetPlayStatus calls
    int64_t audioFrames = 0;        // audio frames rendered for the output, heard or not
    int64_t fullScreenToggles = 0;  // windowToggleFullScreen calls while the window was open
};
extern OfflineCounters offlineCounters;

// ---- Collected message boxes ----
struct OfflineMessageBox {
    std::string text;     // the box's text
    std::string caption;  // its caption
    bool ownedByWindow;   // a window was open: the box was the window's
};
extern std::vector<OfflineMessageBox> offlineMessageBoxes;  // every box shown, in order

// ---- Frame hash ----
// FNV-1a 64 (offset basis 0xcbf29ce484222325, prime 0x100000001b3) over the 640 x 480 shown
// pixels row by row, then the 256 palette entries as red, green, blue and flags bytes: what a
// present shows, as the --hashes lines and the golden files record it.
uint64_t offlineFrameHash(const uint8_t* pixels, int32_t pitch, const HardwareColour* palette);

// ---- State a test may inspect ----
bool offlineWindowOpen();    // a window is open
bool offlineDisplayOpen();   // the display is open
bool offlineOutputLost();    // the display's output is lost and waits for a restore
bool offlineAudioOpen();     // musicInit found the output and musicClose has not run since
int offlineModulesLoaded();  // modules loaded and not yet freed
