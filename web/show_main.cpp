// The playing page's entry: the show's start, the loop's passes of each animation frame, the viewer's controls, and its end.
#include <emscripten.h>

#include "platform/web/web.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

static int exitCode = 0;          // the show's exit code, as demoMain would return it
static bool loopRunning = false;  // the browser calls animationFrame

// clang-format off
EM_JS(void, webShowEnded, (int code), {
    if (typeof Module['onShowEnded'] === 'function') {
        Module['onShowEnded'](code);
    }
});
// clang-format on

static void finish(int code)
{
    if (loopRunning) {
        emscripten_cancel_main_loop();
        loopRunning = false;
    }
    webShowEnded(code);
}

// One animation frame: passes until one of them has shown a frame or nothing waits any more, so
// that messages (taken first, as the desktop loop takes them) cost no frame. Bounded by the queue.
static void animationFrame()
{
    const int64_t shownBefore = webFramesShown;
    for (size_t pass = 0; pass <= kMessageQueueCapacity; ++pass) {
        if (!mainLoopPass(&exitCode)) {
            shutDown();
            finish(exitCode);
            return;
        }
        if (webFramesShown != shownBefore || !messagePeek()) {
            return;
        }
    }
}

// The page keeps from the browser the keys the show's table gives an action to.
static bool keyIsTheShows(int32_t code, uint16_t modifiers) { return keyAction(code, modifiers) != KeyAction::ignore; }

// Called by the page inside the viewer's click, so that the browser lets the audio start, at the
// song key `fromKey` (POS << 8 | ROW; 0: the start), in viewer mode (the page's keys and controls).
// 0 when the show runs; 1 when the window or the display could not be set up (then it has ended).
extern "C" EMSCRIPTEN_KEEPALIVE int quellShowStart(int fromKey)
{
    showStartKey = static_cast<uint16_t>(fromKey);
    viewerMode = true;
    webKeyIsTheShows = keyIsTheShows;
    if (!demoStart()) {
        finish(1);
        return 1;
    }
    exitCode = 0;
    // 0 frames per second: one call per animation frame; 0: return to the page at once.
    loopRunning = true;
    emscripten_set_main_loop(animationFrame, 0, 0);
    return 0;
}

// ---- The page's controls, between animation frames ----
extern "C" EMSCRIPTEN_KEEPALIVE int quellShowPause()  // pauses or resumes; 1 when paused now
{
    setPaused(!showPaused);
    return showPaused ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE void quellShowSeek(int key) { viewerSeek(static_cast<uint16_t>(key)); }
extern "C" EMSCRIPTEN_KEEPALIVE void quellShowStep(int direction) { viewerStep(direction < 0 ? -1 : 1); }
// The song's gain in 1/100 dB and its mute, for this showing and as the setting of later ones.
extern "C" EMSCRIPTEN_KEEPALIVE void quellShowVolume(int millibel, int muted) { setSongVolume(millibel, muted != 0); }

// ---- Chapters: the timeline's entries ----
extern "C" EMSCRIPTEN_KEEPALIVE int quellChapterCount() { return kTimelineLength; }
static bool isEntry(int entry) { return entry >= 0 && entry < kTimelineLength; }
extern "C" EMSCRIPTEN_KEEPALIVE int quellChapterKey(int entry)
{
    return isEntry(entry) ? kTimeline[entry].startKey : -1;
}
extern "C" EMSCRIPTEN_KEEPALIVE const char* quellChapterName(int entry)
{
    return isEntry(entry) ? kTimeline[entry].name : "";
}
