// The web window and message queue: the page's canvas as the window, the document's events as messages.
#include "platform/window.h"

#include <emscripten.h>

#include "platform/common/queue.h"
#include "platform/web/internal.h"
#include "platform/web/web.h"

struct Window {
    bool alive;                 // created and not yet destroyed
    WindowProcedure procedure;  // the program's procedure
};

static Window theWindow{false, nullptr};  // the one window of a page's instance
static bool pageHidden = false;           // the page is hidden: clock and audio stand still

// What the page's listeners report to quellWebEvent, as numbers across the JavaScript boundary.
enum WebEvent : int {
    kWebKey = 0,      // a key that ends the show; code: the browser's key code
    kWebPointer = 1,  // the pointer moved over the canvas
    kWebHidden = 2,   // the page became hidden
    kWebVisible = 3,  // the page became visible again
};

// Appends a message; a full queue drops it (the system would coalesce or lose input the same way).
static void post(WindowMessageKind kind, int64_t wParam) { queueAppend(WindowMessage{kind, wParam, 0}); }

extern "C" EMSCRIPTEN_KEEPALIVE void quellWebEvent(int event, int code)
{
    switch (event) {
    case kWebKey:
        post(WindowMessageKind::keyDown, code);
        break;
    case kWebPointer:
        post(WindowMessageKind::setCursor, 0);
        break;
    case kWebHidden:
        pageHidden = true;
        webClockPause(true);
        post(WindowMessageKind::activateApp, 0);
        break;
    case kWebVisible:
        pageHidden = false;
        webClockPause(false);
        post(WindowMessageKind::activateApp, 1);
        break;
    default:
        break;
    }
}

// clang-format off
// Puts the show's listeners on the page; 0 when the page gave no canvas.
//
// Keys: any key ends the show, as on the desktop, but for these, which are the page's or the
// browser's: F (and f) asks the page to toggle full screen; Escape while the page is full screen,
// or within half a second of leaving it, is the browser's way out of full screen (some browsers
// deliver that key press to the page, some do not); keys held with Ctrl, Alt or Meta, and those
// modifier keys alone, are the browser's shortcuts.
//
// A hidden page suspends the audio (SDL's audio context) and stops the clock at once, before the
// next animation frame, which a hidden page does not get.
EM_JS(int, webListen, (), {
    var canvas = Module['canvas'];
    if (!canvas) {
        return 0;
    }
    var fullScreenLeftAt = -1e9;
    var listeners = {
        keydown: function(event) {
            if (event.ctrlKey || event.altKey || event.metaKey) {
                return;
            }
            var key = event.key;
            if (key === 'Shift' || key === 'Control' || key === 'Alt' || key === 'Meta' || key === 'AltGraph') {
                return;
            }
            if (key === 'f' || key === 'F') {
                event.preventDefault();
                if (typeof Module['toggleFullScreen'] === 'function') {
                    Module['toggleFullScreen']();
                }
                return;
            }
            if (key === 'Escape' && (document.fullscreenElement || performance.now() - fullScreenLeftAt < 500)) {
                return;
            }
            event.preventDefault();
            _quellWebEvent(0, event.keyCode | 0);
        },
        fullscreenchange: function() {
            if (!document.fullscreenElement) {
                fullScreenLeftAt = performance.now();
            }
        },
        mousemove: function() {
            _quellWebEvent(1, 0);
        },
        visibilitychange: function() {
            var audio = Module['SDL2'] && Module['SDL2'].audioContext;
            if (document.hidden) {
                if (audio) {
                    audio.suspend();
                }
                _quellWebEvent(2, 0);
            } else {
                if (audio) {
                    audio.resume();
                }
                _quellWebEvent(3, 0);
            }
        },
    };
    document.addEventListener('keydown', listeners.keydown, true);
    document.addEventListener('fullscreenchange', listeners.fullscreenchange);
    document.addEventListener('visibilitychange', listeners.visibilitychange);
    canvas.addEventListener('mousemove', listeners.mousemove);
    Module['quellListeners'] = listeners;
    return 1;
});

EM_JS(void, webUnlisten, (), {
    var listeners = Module['quellListeners'];
    if (!listeners) {
        return;
    }
    document.removeEventListener('keydown', listeners.keydown, true);
    document.removeEventListener('fullscreenchange', listeners.fullscreenchange);
    document.removeEventListener('visibilitychange', listeners.visibilitychange);
    Module['canvas'].removeEventListener('mousemove', listeners.mousemove);
    Module['quellListeners'] = null;
    Module['canvas'].style.removeProperty('cursor');
});

EM_JS(int, webDocumentHidden, (), {
    return document.hidden ? 1 : 0;
});

EM_JS(void, webHidePointer, (), {
    Module['canvas'].style.cursor = 'none';
});
// clang-format on

bool webMessageWaiting() { return queueCount() > 0; }

void webReleasePage()
{
    webUnlisten();
    if (pageHidden) {
        pageHidden = false;
        webClockPause(false);
    }
}

// ---- Window ----

Window* windowCreate(const char* /*title*/, WindowProcedure procedure)
{
    if (theWindow.alive || procedure == nullptr || webListen() == 0) {
        return nullptr;
    }
    queueClear();
    theWindow = Window{true, procedure};
    return &theWindow;
}

void windowShow(Window* window)
{
    if (window != &theWindow || !theWindow.alive) {
        return;
    }
    // The pointer is hidden from the start, as on the desktop; the page is the active application
    // unless it was started hidden.
    webHidePointer();
    pageHidden = webDocumentHidden() != 0;
    webClockPause(pageHidden);
    post(WindowMessageKind::activateApp, pageHidden ? 0 : 1);
}

void windowDestroy(Window* window)
{
    if (window != &theWindow || !theWindow.alive) {
        return;
    }
    theWindow.procedure(window, WindowMessage{WindowMessageKind::destroy, 0, 0});
    theWindow.alive = false;
    webUnlisten();
}

void cursorHide(Window* window)
{
    if (window == &theWindow && theWindow.alive) {
        webHidePointer();
    }
}

// ---- Queue ----
// The page's events are appended as they happen, so there is nothing to pump.

bool messagePeek() { return queueCount() > 0; }

// A page must not block: the wait ends at once, and the next animation frame looks again.
void messageWait() {}

bool messageGet(WindowMessage* message)
{
    WindowMessage next{WindowMessageKind::other, 0, 0};
    // An empty queue cannot be waited on here; it answers "other", which changes nothing.
    queueTake(&next);
    if (message != nullptr) {
        *message = next;
    }
    return next.kind != WindowMessageKind::quit;
}

void messageDispatch(const WindowMessage& message)
{
    if (message.kind == WindowMessageKind::quit || !theWindow.alive) {
        return;
    }
    theWindow.procedure(&theWindow, message);
}

void messagePost(Window* /*window*/, const WindowMessage& message) { queueAppend(message); }

void messagePostQuit(int exitCode) { post(WindowMessageKind::quit, exitCode); }

int64_t windowDefaultProcedure(Window* window, const WindowMessage& message)
{
    if (message.kind == WindowMessageKind::close) {
        windowDestroy(window);
    }
    return 0;
}
