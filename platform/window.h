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
constexpr int32_t kKeyF1 = 272;     // F1..F12 are kKeyF1 + 0..11
constexpr int32_t kKeyOther = 511;  // a key with no code above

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

// ---- Events ----
bool inputPoll(InputEvent* event);  // takes the oldest event not yet taken, without waiting; false when none
void inputWait();                   // returns once inputPoll has an event; at once where nothing may wait (the page)
