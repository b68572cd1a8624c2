// The capture page's entry: the show on the offline backend for N frames, its hash lines handed to the page.
#include <emscripten.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "platform/offline/offline.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

constexpr int kFramesPerSecond = 60;     // the virtual clock's frame rate, as the golden files have it
constexpr double kSliceMs = 40.0;        // work per animation frame before the page gets control back, ms
constexpr size_t kHashLineBytes = 48;    // room for one hash line: "frame key entry state hash\n"
constexpr int64_t kMostFrames = 200000;  // longest capture (the show has about 12,300 frames); its lines fit in memory

static std::string hashLines;   // the lines so far; its room is reserved before the show starts
static int hashEvery = 1;       // a line for every hashEvery-th frame
static int64_t framesDone = 0;  // frames shown so far
static double workMs = 0.0;     // time spent in the show's passes, ms
static int exitCode = 0;        // the show's exit code

static void onFlip(int64_t frame, const uint8_t* pixels, int32_t pitch, const HardwareColour* palette)
{
    framesDone = frame + 1;
    if (frame % hashEvery != 0) {
        return;
    }
    char line[kHashLineBytes];
    const int length = std::snprintf(line, sizeof line, "%" PRId64 " %04x %d %u %016" PRIx64 "\n", frame, songKey,
                                     timelineIndex, paletteState, offlineFrameHash(pixels, pitch, palette));
    // Within the reserved room, so appending allocates nothing while the show runs.
    if (length > 0 && hashLines.size() + static_cast<size_t>(length) <= hashLines.capacity()) {
        hashLines.append(line, static_cast<size_t>(length));
    }
}

// clang-format off
EM_JS(void, webFramesProgress, (double frames), {
    if (typeof Module['onFramesProgress'] === 'function') {
        Module['onFramesProgress'](frames);
    }
});

EM_JS(void, webFramesDone, (const char* lines, double frames, double ms, int code), {
    if (typeof Module['onFramesDone'] === 'function') {
        Module['onFramesDone'](UTF8ToString(lines), frames, ms, code);
    }
});

EM_JS(void, webFramesMessage, (const char* caption, const char* text), {
    if (typeof Module['showMessage'] === 'function') {
        Module['showMessage'](UTF8ToString(caption), UTF8ToString(text));
    }
});
// clang-format on

static void finish()
{
    emscripten_cancel_main_loop();
    shutDown();
    webFramesDone(hashLines.c_str(), static_cast<double>(framesDone), workMs, exitCode);
}

// One animation frame: passes for about kSliceMs, so that the page stays responsive.
static void animationFrame()
{
    const double start = emscripten_get_now();
    bool running = true;
    while (running && emscripten_get_now() - start < kSliceMs) {
        running = mainLoopPass(&exitCode);
    }
    workMs += emscripten_get_now() - start;
    if (!running) {
        finish();
        return;
    }
    webFramesProgress(static_cast<double>(framesDone));
}

// Starts a capture of `frames` frames (the show may end sooner), a hash line every `every` frames.
// 0 when it runs; 2 when the numbers are out of range; 1 when the display could not be set up.
extern "C" EMSCRIPTEN_KEEPALIVE int quellFramesStart(double frames, int every)
{
    if (!(frames >= 1 && frames <= kMostFrames) || every < 1) {
        return 2;
    }
    hashEvery = every;
    hashLines.clear();
    hashLines.reserve(static_cast<size_t>(frames / every + 1) * kHashLineBytes);
    framesDone = 0;
    workMs = 0.0;
    exitCode = 0;

    OfflineSettings settings;
    settings.moduleFile = kModuleFileName;
    settings.framesPerSecond = kFramesPerSecond;
    settings.stopAfterFrames = static_cast<int64_t>(frames);
    settings.stopKind = OfflineStopKind::keyPress;
    settings.onFlip = onFlip;
    offlineReset(settings);

    const double start = emscripten_get_now();
    const bool started = demoStart();
    workMs += emscripten_get_now() - start;
    for (const OfflineMessageBox& box : offlineMessageBoxes) {
        webFramesMessage(box.caption.c_str(), box.text.c_str());
    }
    if (!started) {
        webFramesDone(hashLines.c_str(), 0.0, workMs, 1);
        return 1;
    }
    emscripten_set_main_loop(animationFrame, 0, 0);
    return 0;
}
