// The offline window and message queue: a procedure, a bounded queue and the scripted events that feed it.
#include "platform/window.h"

#include <algorithm>

#include "platform/common/queue.h"
#include "platform/offline/internal.h"

// Plays a script of events, ordered by frame, into a message queue for a single simulated window.
// Peeking, waiting and getting first queue the events whose frame has been reached; messageGet
// then takes messages out and messageDispatch passes them to the window's procedure. Waiting on an
// empty queue doesn't block: it ends an inactive stretch, brings the next event forward or posts a
// quit. The script is copied from the settings at the reset, so those must be in place before
// offlineResetWindow runs.
struct Window {
    WindowProcedure procedure;  // the program's procedure
    bool alive;                 // created and not yet destroyed
    bool shown;                 // windowShow was called
    bool cursorHidden;          // cursorHide was called
};

static Window theWindow{};  // the one window of a run

static std::vector<OfflineEvent> schedule;  // scripted events, in frame order (stable)
static size_t scheduleNext = 0;             // first event not yet delivered
static bool stretchRunning = false;         // an inactive stretch has begun and not yet been waited out
static uint32_t stretchMs = 0;              // its length, ms

static void append(const WindowMessage& message)
{
    if (!queueAppend(message)) {
        ++offlineCounters.messagesDropped;
    }
}

static void deliver(const OfflineEvent& event)
{
    switch (event.kind) {
    case OfflineEventKind::message:
        append(event.message);
        break;
    case OfflineEventKind::quit:
        append(WindowMessage{WindowMessageKind::quit, event.message.wParam, 0});
        break;
    case OfflineEventKind::inactive:
        append(WindowMessage{WindowMessageKind::activateApp, 0, 0});
        // Only the deactivation is queued here; the matching activation has to wait until
        // messageWait finds the queue empty.
        stretchRunning = true;
        stretchMs = event.inactiveMs;
        break;
    }
}

void offlinePumpEvents()
{
    // Stops at the first event still ahead, which relies on the sorted schedule: at frame 5,
    // events for frames 3 and 5 are delivered and one for 8 stays.
    while (scheduleNext < schedule.size() && schedule[scheduleNext].frame <= offlineFrame) {
        deliver(schedule[scheduleNext++]);
    }
}

void offlineResetWindow()
{
    theWindow = Window{};
    queueClear();
    schedule = offlineSettings.events;
    if (offlineSettings.stopAfterFrames >= 0) {
        OfflineEvent stop{offlineSettings.stopAfterFrames, OfflineEventKind::message,
                          WindowMessage{WindowMessageKind::keyDown, 0, 0}, 0};
        if (offlineSettings.stopKind == OfflineStopKind::quit) {
            stop.kind = OfflineEventKind::quit;
            stop.message = WindowMessage{WindowMessageKind::quit, 0, 0};
        }
        schedule.push_back(stop);
    }
    // The stop was added last and the sort is stable, so scripted events for the same frame still
    // come before it.
    std::stable_sort(schedule.begin(), schedule.end(),
                     [](const OfflineEvent& a, const OfflineEvent& b) { return a.frame < b.frame; });
    scheduleNext = 0;
    stretchRunning = false;
    stretchMs = 0;
}

bool offlineWindowAlive() { return theWindow.alive; }
bool offlineWindowShown() { return theWindow.alive && theWindow.shown; }
// Stays true after windowDestroy; a reset or a new windowCreate clears it.
bool offlineCursorHidden() { return theWindow.cursorHidden; }
int offlineQueuedMessages() { return static_cast<int>(queueCount()); }

// ---- Window ----

Window* windowCreate(const char* /*title*/, WindowProcedure procedure)
{
    offlineRecord(OfflineCall::windowCreate);
    if (offlineSettings.failWindowCreate || theWindow.alive || procedure == nullptr) {
        return nullptr;
    }
    theWindow = Window{procedure, true, false, false};
    return &theWindow;
}

void windowShow(Window* window)
{
    offlineRecord(OfflineCall::windowShow);
    if (window != &theWindow || !theWindow.alive) {
        return;
    }
    theWindow.shown = true;
    // Showing the window makes the program the active application, as on a desktop.
    append(WindowMessage{WindowMessageKind::activateApp, 1, 0});
}

void windowDestroy(Window* window)
{
    offlineRecord(OfflineCall::windowDestroy);
    if (window != &theWindow || !theWindow.alive) {
        return;
    }
    ++offlineCounters.procedureCalls;
    // Called directly, not queued, and while the window still counts as alive, so the procedure
    // must not answer destroy with another windowDestroy.
    theWindow.procedure(window, WindowMessage{WindowMessageKind::destroy, 0, 0});
    theWindow.alive = false;
    theWindow.shown = false;
}

void cursorHide(Window* window)
{
    offlineRecord(OfflineCall::cursorHide);
    if (window == &theWindow && theWindow.alive) {
        theWindow.cursorHidden = true;
    }
}

// ---- Queue ----

bool messagePeek()
{
    ++offlineCounters.peeks;
    offlinePumpEvents();
    return queueCount() > 0;
}

void messageWait()
{
    ++offlineCounters.waits;
    offlinePumpEvents();
    if (queueCount() > 0) {
        return;
    }
    // Nothing real can arrive offline, so waiting means letting the script move on.
    if (stretchRunning) {
        stretchRunning = false;
        // The clock moves before the activation is queued, so the program wakes to the later time;
        // offlineFrame stays the same.
        offlineSkipTime(stretchMs);
        append(WindowMessage{WindowMessageKind::activateApp, 1, 0});
    } else if (scheduleNext < schedule.size()) {
        // A waiting program flips no frames, so the event's own frame would never come; one set
        // for frame 300 may arrive at frame 120.
        deliver(schedule[scheduleNext++]);
    } else {
        ++offlineCounters.stalls;
        append(WindowMessage{WindowMessageKind::quit, kOfflineStallExitCode, 0});
    }
}

bool messageGet(WindowMessage* message)
{
    ++offlineCounters.gets;
    offlinePumpEvents();
    WindowMessage next{};
    // Each path through messageWait on an empty queue appends a message, so the loop ends.
    while (!queueTake(&next)) {
        messageWait();
    }
    if (message != nullptr) {
        *message = next;
    }
    // The quit message has already been copied out, so the caller can still read its exit code
    // from wParam.
    return next.kind != WindowMessageKind::quit;
}

void messageDispatch(const WindowMessage& message)
{
    if (message.kind == WindowMessageKind::quit || !theWindow.alive) {
        return;
    }
    ++offlineCounters.dispatched;
    ++offlineCounters.procedureCalls;
    theWindow.procedure(&theWindow, message);
}

void messagePost(Window* /*window*/, const WindowMessage& message) { append(message); }

void messagePostQuit(int exitCode)
{
    offlineRecord(OfflineCall::messagePostQuit);
    append(WindowMessage{WindowMessageKind::quit, exitCode, 0});
}

int64_t windowDefaultProcedure(Window* window, const WindowMessage& message)
{
    if (message.kind == WindowMessageKind::close) {
        // Runs the procedure again, nested, with destroy before this returns.
        windowDestroy(window);
    }
    return 0;
}
