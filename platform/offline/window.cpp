// The offline window and its events: the run's scripted events, reported once their frame has come.
#include "platform/window.h"

#include <algorithm>

#include "platform/offline/internal.h"

constexpr size_t kReadyCapacity = 4;  // events inputWait brings forward at once (it brings one or two)

static bool windowIsOpen = false;           // windowOpen succeeded, windowClose has not run since
static std::vector<OfflineEvent> schedule;  // scripted events, in frame order (stable)
static size_t scheduleNext = 0;             // first event not yet reported
static InputEvent ready[kReadyCapacity];    // events brought forward by inputWait, oldest first
static size_t readyCount = 0;               // events in `ready`
static bool stretchRunning = false;         // an inactive stretch has begun and not yet been waited out
static uint32_t stretchMs = 0;              // its length, ms

void offlineResetWindow()
{
    windowIsOpen = false;
    schedule = offlineSettings.events;
    if (offlineSettings.stopAfterFrames >= 0) {
        OfflineEvent stop{offlineSettings.stopAfterFrames, OfflineEventKind::input, InputEvent{InputKind::key, 'q', 0},
                          0};
        if (offlineSettings.stopKind == OfflineStopKind::quit)
            stop.input = InputEvent{InputKind::quit, 0, 0};
        schedule.push_back(stop);
    }
    std::stable_sort(schedule.begin(), schedule.end(),
                     [](const OfflineEvent& a, const OfflineEvent& b) { return a.frame < b.frame; });
    scheduleNext = 0;
    readyCount = 0;
    stretchRunning = false;
    stretchMs = 0;
}

bool offlineWindowOpen() { return windowIsOpen; }

// The event a scripted one reports; an inactive stretch begins with it.
static InputEvent report(const OfflineEvent& event)
{
    if (event.kind == OfflineEventKind::inactive) {
        stretchRunning = true;
        stretchMs = event.inactiveMs;
        return InputEvent{InputKind::activate, 0, 0};
    }
    return event.input;
}

static void bringForward(const InputEvent& event)
{
    if (readyCount < kReadyCapacity)
        ready[readyCount++] = event;
}

// ---- Window ----

bool windowOpen(const char* /*title*/)
{
    if (offlineSettings.failWindowOpen || windowIsOpen)
        return false;
    windowIsOpen = true;
    return true;
}

void windowClose() { windowIsOpen = false; }

// Offline there is no screen to cover: the toggle is only counted.
void windowToggleFullScreen()
{
    if (windowIsOpen)
        ++offlineCounters.fullScreenToggles;
}

// ---- Events ----

bool inputPoll(InputEvent* event)
{
    if (readyCount > 0) {
        *event = ready[0];
        std::copy(ready + 1, ready + readyCount, ready);
        --readyCount;
        return true;
    }
    if (scheduleNext < schedule.size() && schedule[scheduleNext].frame <= offlineFrame) {
        *event = report(schedule[scheduleNext++]);
        return true;
    }
    return false;
}

void inputWait()
{
    ++offlineCounters.waits;
    if (readyCount > 0 || (scheduleNext < schedule.size() && schedule[scheduleNext].frame <= offlineFrame))
        return;
    // Nothing real can arrive offline, so waiting means letting the script move on.
    if (stretchRunning) {
        stretchRunning = false;
        offlineSkipTime(stretchMs);
        bringForward(InputEvent{InputKind::activate, 1, 0});
    } else if (scheduleNext < schedule.size()) {
        bringForward(report(schedule[scheduleNext++]));
    } else {
        ++offlineCounters.stalls;
        bringForward(InputEvent{InputKind::quit, kOfflineStallExitCode, 0});
    }
}
