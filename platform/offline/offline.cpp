// The offline backend's control: settings in force, virtual time, counters, trace and the reset of a run.
#include "platform/offline/internal.h"

#include <cstdio>

OfflineSettings offlineSettings;                     // the run's settings, as given to offlineReset
int64_t offlineFrame = 0;                            // frames flipped so far
OfflineCounters offlineCounters;                     // calls made during the run
std::vector<OfflineCall> offlineTrace;               // set-up and shut-down calls, in order
std::vector<OfflineMessageBox> offlineMessageBoxes;  // boxes shown, in order

static uint32_t inactiveTotalMs = 0;  // virtual ms spent in inactive stretches, added to the clock (mod 2^32)

// Clock of the current frame: clockStart + inactive time + floor(frame * 1000 / fps), modulo 2^32.
static void setClockForFrame()
{
    const int64_t frameMs = offlineFrame * 1000 / offlineSettings.framesPerSecond;
    offlineClockNow = offlineSettings.clockStart + inactiveTotalMs + static_cast<uint32_t>(frameMs);
}

void offlineAdvanceFrame()
{
    ++offlineFrame;
    setClockForFrame();
}

void offlineSkipTime(uint32_t ms)
{
    inactiveTotalMs += ms;
    setClockForFrame();
    offlineMusicPause(ms);
}

void offlineRecord(OfflineCall call)
{
    if (offlineTrace.size() < offlineTrace.capacity()) {
        offlineTrace.push_back(call);
    }
}

void offlineReset(const OfflineSettings& settings)
{
    // The parts free what the previous run left while its settings are still in force.
    offlineResetMusic();
    offlineResetDisplay();
    offlineSettings = settings;
    if (offlineSettings.framesPerSecond < 1) {
        std::fprintf(stderr, "offline: framesPerSecond %d is not a frame rate; using 60\n",
                     offlineSettings.framesPerSecond);
        offlineSettings.framesPerSecond = 60;
    }
    if (offlineSettings.surfacePitch < 640) {
        std::fprintf(stderr, "offline: surfacePitch %d is narrower than a row; using 640\n",
                     static_cast<int>(offlineSettings.surfacePitch));
        offlineSettings.surfacePitch = 640;
    }
    offlineFrame = 0;
    inactiveTotalMs = 0;
    setClockForFrame();
    offlineCounters = OfflineCounters{};
    offlineTrace.clear();
    offlineTrace.reserve(kOfflineTraceCapacity);
    offlineMessageBoxes.clear();
    offlineResetWindow();
}
