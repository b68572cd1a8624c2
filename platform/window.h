// Window and input service: the program's one window (or the page's canvas) and the events its system reports.
#pragma once
#include <cstdint>

// ---- Input events ----
enum class InputKind : uint8_t {
    activate,  // code 1: the program became the active application; code 0: it stopped being it
    key,       // a key was pressed (a held key repeats it); code: its key code, modifiers: the keys held with it
    close,     // the user asked to close the window (its close button, the system's close command)
    quit,      // the system ends the program at once; code: the exit code
};

// Key codes: a printable key is its character (a letter in lower case: 'a' is 97, '+' is 43), a
// named key one of these; every system's own codes are turned into them by its backend.
constexpr int32_t kKeyBackspace = 8;
constexpr int32_t kKeyTab = 9;
constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeySpace = 32;
constexpr int32_t kKeyLeft = 256;
constexpr int32_t kKeyRight = 257;
constexpr int32_t kKeyUp = 258;
constexpr int32_t kKeyDown = 259;
constexpr int32_t kKeyPageUp = 260;
constexpr int32_t kKeyPageDown = 261;
constexpr int32_t kKeyHome = 262;
constexpr int32_t kKeyEnd = 263;
constexpr int32_t kKeyShift = 264;   // either Shift key, pressed alone
constexpr int32_t kKeyCtrl = 265;    // either Ctrl key
constexpr int32_t kKeyAlt = 266;     // Alt or AltGr
constexpr int32_t kKeyMeta = 267;    // the Windows, Super or Command key
constexpr int32_t kKeyLock = 268;    // Caps Lock, Num Lock, Scroll Lock
constexpr int32_t kKeyPrint = 269;   // Print Screen, SysRq
constexpr int32_t kKeySystem = 270;  // the machine's own: brightness, sleep, power, display switch, launchers
constexpr int32_t kKeyF1 = 272;      // F1..F12 are kKeyF1 + 0..11
constexpr int32_t kKeyF11 = kKeyF1 + 10;
constexpr int32_t kKeyVolumeUp = 288;
constexpr int32_t kKeyVolumeDown = 289;
constexpr int32_t kKeyMute = 290;
constexpr int32_t kKeyMediaPlay = 291;  // play, pause or play/pause
constexpr int32_t kKeyMediaStop = 292;
constexpr int32_t kKeyMediaNext = 293;      // next track
constexpr int32_t kKeyMediaPrevious = 294;  // previous track
constexpr int32_t kKeyMediaOther = 295;     // rewind, fast forward, eject and the like
constexpr int32_t kKeyOther = 511;          // a key with no code above

// Modifier bits: the keys held down with a key.
constexpr uint16_t kModShift = 1;
constexpr uint16_t kModCtrl = 2;
constexpr uint16_t kModAlt = 4;
constexpr uint16_t kModMeta = 8;  // the Windows or Command key

struct InputEvent {
    InputKind kind;
    int32_t code;        // activate: 1 or 0; key: the key code; quit: the exit code; close: 0
    uint16_t modifiers;  // key: kMod bits; 0 otherwise
};

// ---- Window ----
// Creates and shows the window (over the whole desktop unless the backend's settings say otherwise),
// with no pointer shown over it. False when there is no display to show it on; the reason is then
// on standard error.
bool windowOpen(const char* title);
void windowClose();  // the window is gone (close the display first); nothing when none is open
// Full screen becomes a window and a window full screen, in place: the display stays open and
// shows the next frame at the new size. Nothing where the system refuses.
void windowToggleFullScreen();

// ---- Events ----
bool inputPoll(InputEvent* event);  // takes the oldest event not yet taken, without waiting; false when none
void inputWait();                   // returns once inputPoll has an event; at once where nothing may wait (the page)
