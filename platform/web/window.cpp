// The web window and its events: the page's canvas as the window, the document's events as the show's.
#include "platform/window.h"

#include <emscripten.h>

#include "platform/web/internal.h"
#include "platform/web/web.h"

constexpr int kEventCapacity = 64;  // events that can wait between two animation frames; later ones are dropped

bool (*webKeyIsTheShows)(int32_t code, uint16_t modifiers) = nullptr;

static bool windowIsOpen = false;          // windowOpen succeeded, windowClose has not run since
static bool pageHidden = false;            // the page is hidden: clock and audio stand still
static InputEvent events[kEventCapacity];  // events reported by the page and not yet taken, oldest at eventHead
static int eventHead = 0;                  // index of the oldest
static int eventCount = 0;                 // events waiting

// What the page's listeners report to quellWebEvent, as numbers across the JavaScript boundary.
enum WebEvent : int {
    kWebKey = 0,      // a key press; code: the show's key code, modifiers: kMod bits
    kWebHidden = 1,   // the page became hidden
    kWebVisible = 2,  // the page became visible again
};

static void report(const InputEvent& event)
{
    if (eventCount == kEventCapacity)
        return;
    events[(eventHead + eventCount) % kEventCapacity] = event;
    ++eventCount;
}

static void setHidden(bool hidden)
{
    pageHidden = hidden;
    webClockPause(hidden);
}

// 1 when the page is to keep the key from the browser: a key press the show takes.
extern "C" EMSCRIPTEN_KEEPALIVE int quellWebEvent(int event, int code, int modifiers)
{
    if (!windowIsOpen)
        return 0;
    switch (event) {
    case kWebKey:
        report(InputEvent{InputKind::key, code, static_cast<uint16_t>(modifiers)});
        return webKeyIsTheShows == nullptr || webKeyIsTheShows(code, static_cast<uint16_t>(modifiers)) ? 1 : 0;
    case kWebHidden:
        setHidden(true);
        report(InputEvent{InputKind::activate, 0, 0});
        break;
    case kWebVisible:
        setHidden(false);
        report(InputEvent{InputKind::activate, 1, 0});
        break;
    default:
        break;
    }
    return 0;
}

// clang-format off
// Puts the show's listeners on the page; 0 when the page gave no canvas.
//
// Keys: every key press goes to the show as its key code (platform/web/keys.js) and its Shift, Ctrl,
// Alt and Meta bits; the show's table of keys says what it does, and the browser keeps a key the
// show does not take (its shortcuts, the system's keys). Escape while the page is full screen, or
// within half a second of leaving it, is the browser's way out of full screen and never reaches
// the show (some browsers deliver that key press to the page, some do not).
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
            if (event.key === 'Escape' && (document.fullscreenElement || performance.now() - fullScreenLeftAt < 500)) {
                return;
            }
            var key = Module['quellKeyOf'](event);
            if (_quellWebEvent(0, key.code, key.modifiers)) {
                event.preventDefault();
            }
        },
        fullscreenchange: function() {
            if (!document.fullscreenElement) {
                fullScreenLeftAt = performance.now();
            }
        },
        visibilitychange: function() {
            var audio = Module['SDL2'] && Module['SDL2'].audioContext;
            if (document.hidden) {
                if (audio) {
                    audio.suspend();
                }
                _quellWebEvent(1, 0, 0);
            } else {
                if (audio) {
                    audio.resume();
                }
                _quellWebEvent(2, 0, 0);
            }
        },
    };
    document.addEventListener('keydown', listeners.keydown, true);
    document.addEventListener('fullscreenchange', listeners.fullscreenchange);
    document.addEventListener('visibilitychange', listeners.visibilitychange);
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
    Module['quellListeners'] = null;
    Module['canvas'].style.removeProperty('cursor');
});

EM_JS(int, webDocumentHidden, (), {
    return document.hidden ? 1 : 0;
});

EM_JS(void, webToggleFullScreen, (), {
    if (typeof Module['toggleFullScreen'] === 'function') {
        Module['toggleFullScreen']();
    }
});

EM_JS(void, webHidePointer, (), {
    Module['canvas'].style.cursor = 'none';
});
// clang-format on

// ---- Window ----

bool windowOpen(const char* /*title*/)
{
    if (windowIsOpen || webListen() == 0)
        return false;
    windowIsOpen = true;
    eventHead = 0;
    eventCount = 0;
    // The pointer is hidden from the start, as on the desktop; a page started hidden is not the active application.
    webHidePointer();
    setHidden(webDocumentHidden() != 0);
    if (pageHidden)
        report(InputEvent{InputKind::activate, 0, 0});
    return true;
}

void windowClose()
{
    if (!windowIsOpen)
        return;
    webUnlisten();
    setHidden(false);
    windowIsOpen = false;
}

void windowToggleFullScreen()
{
    if (windowIsOpen)
        webToggleFullScreen();
}

// ---- Events ----
// The page's events are reported as they happen, between animation frames.

bool inputPoll(InputEvent* event)
{
    if (eventCount == 0)
        return false;
    *event = events[eventHead];
    eventHead = (eventHead + 1) % kEventCapacity;
    --eventCount;
    return true;
}

// A page must not block: the wait ends at once, and the next animation frame looks again.
void inputWait() {}
