// Window and input service: one borderless desktop-sized window, its message queue and the pointer.
#pragma once
#include <cstdint>

struct Window;  // the platform's window; one per run

// ---- Messages ----
enum class WindowMessageKind : uint8_t {
    activateApp,  // wParam: 1 when the program becomes the active application, 0 when it stops being it
    keyDown,      // any key pressed (a held key repeats it); wParam: the platform's key code
    close,        // a request to close the window (key press path, or the system's close command)
    destroy,      // the window is being destroyed; sent to the procedure by windowDestroy
    setCursor,    // the pointer moved over the window; the procedure decides what it shows
    quit,         // posted by messagePostQuit; wParam: the exit code
    other,        // anything else the system reports; default processing ignores it
};

struct WindowMessage {
    WindowMessageKind kind;
    int64_t wParam;  // meaning per kind, see above
    int64_t lParam;  // unused by the platform's own messages, 0
};

// The window's procedure: receives every dispatched message and the destroy message.
using WindowProcedure = int64_t (*)(Window* window, const WindowMessage& message);

// ---- Window ----
Window* windowCreate(const char* title, WindowProcedure procedure);  // hidden, desktop-sized; null on failure
void windowShow(Window* window);                                     // shows and first paints it; it may become active
void windowDestroy(Window* window);  // calls the procedure with destroy, then the window is gone
void cursorHide(Window* window);     // no pointer is shown over the window

// ---- Queue ----
bool messagePeek();                       // pumps the system's events; true when a message waits (not removed)
bool messageGet(WindowMessage* message);  // removes the next (waits for one); false when it is quit
void messageDispatch(const WindowMessage& message);              // hands it to the window's procedure
void messageWait();                                              // blocks until a message waits
void messagePost(Window* window, const WindowMessage& message);  // appends to the queue
void messagePostQuit(int exitCode);                              // appends a quit message with the exit code
int64_t windowDefaultProcedure(Window* window, const WindowMessage& message);  // close destroys the window
