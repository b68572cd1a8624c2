// The offline backend's control: settings in force, virtual time, injected faults, counters, the reset of a run, the frame hash.
#include "platform/offline/internal.h"

#include <cstddef>
#include <cstdio>

OfflineSettings offlineSettings;                     // the run's settings, as given to offlineReset
int64_t offlineFrame = 0;                            // frames flipped so far
OfflineCounters offlineCounters;                     // calls made during the run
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

bool offlineFaultAnswer(OfflineFault& fault, DisplayResult* result)
{
    if (fault.atFrame < 0 || offlineFrame < fault.atFrame || fault.count == 0)
        return false;
    if (fault.count > 0)
        --fault.count;
    *result = fault.result;
    return true;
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
    if (offlineSettings.restoreFault.count < 0) {
        std::fprintf(stderr, "offline: a restore fault cannot last for ever (time would stop); using a count of 1\n");
        offlineSettings.restoreFault.count = 1;
    }
    offlineFrame = 0;
    offlineClockHeld = false;
    inactiveTotalMs = 0;
    setClockForFrame();
    offlineCounters = OfflineCounters{};
    offlineMessageBoxes.clear();
    offlineResetWindow();
}

uint64_t offlineFrameHash(const uint8_t* pixels, int32_t pitch, const HardwareColour* palette)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    const auto add = [&hash](uint8_t byte) { hash = (hash ^ byte) * 0x100000001b3ull; };
    for (int y = 0; y < kDisplayHeight; ++y) {
        const uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
        for (int x = 0; x < kDisplayWidth; ++x)
            add(row[x]);
    }
    for (int i = 0; i < 256; ++i) {
        add(palette[i].red);
        add(palette[i].green);
        add(palette[i].blue);
        add(palette[i].flags);
    }
    return hash;
}
