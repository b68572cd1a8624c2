// The offline backend's control: settings in force, virtual time, counters, trace, the reset of a run, the frame hash.
#include "platform/offline/internal.h"

#include <cstddef>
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
