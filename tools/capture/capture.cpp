// quell-capture: runs the show on the offline backend and writes what it shows and plays.
#include "tools/capture/capture.h"

#include <algorithm>
#include <filesystem>
#include <cerrno>
#include <cstring>

#include "platform/common/player.h"
#include "platform/offline/offline.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

namespace {

// ---- The run ----
constexpr uint64_t kPassSlackFrames = kMusicSampleRate / 50;  // 20 ms of audio: one tick at 125 bpm

struct Run {
    Options options;
    std::FILE* hashes = nullptr;           // --hashes, open
    WavWriter wav;                         // --wav
    std::vector<SheetCell> sheet;          // one cell per timeline entry
    std::vector<int64_t> entryFirstFrame;  // first frame of each entry; -1 while it has not shown
    int64_t sheetDelay = 20;               // frames into an entry that its thumbnail shows
    std::string failure;                   // first runtime failure
    bool boxesShown = false;               // the show's message boxes went to standard error
    bool stopRequested = false;            // a key press has been posted
    bool neverEnds = false;                // no song and no limit: stop at once and exit 2
    bool passEnded = false;                // the song played once through without the show's end rule ending it
    uint64_t passFrames = 0;               // audio frames of one pass of the song (0: no song plays)
    int64_t framesDone = 0;                // frames flipped, and made ahead before them
    int64_t firstShown = -1;               // number of the first frame flipped; -1 before it
};

Run run;  // the one run of this process

// Ends the show the way a viewer does: a key press, read by the loop's next pass.
void requestStop()
{
    if (run.stopRequested)
        return;
    run.stopRequested = true;
    messagePost(WindowMessage{WindowMessageKind::keyDown, 'q', 0});
}

void fail(const std::string& message)
{
    if (run.failure.empty())
        run.failure = message;
    requestStop();
}

void showBoxes()
{
    if (run.boxesShown)
        return;
    run.boxesShown = true;
    for (const OfflineMessageBox& box : offlineMessageBoxes)
        std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
}

void onFlip(int64_t frame, const uint8_t* pixels, int32_t pitch, const HardwareColour* palette)
{
    run.framesDone = frame + 1;
    if (interruptSignal() != 0) {
        requestStop();
        return;
    }
    // With --from the frames before the start were made ahead, unflipped: numbers go on from theirs.
    if (run.firstShown < 0) {
        run.firstShown = frame;
        showBoxes();
        if (playHandle == 0 && !run.options.frames && !run.options.untilKey) {
            run.neverEnds = true;
            requestStop();
            return;
        }
        // The song was read by the show's own loader; its length sets the progress display's goal.
        run.passFrames = static_cast<uint64_t>(playerSongSeconds() * kMusicSampleRate + 0.5);
        double expected = std::max(0.0, playerSongSeconds() * run.options.fps - static_cast<double>(frame));
        if (run.options.frames)
            expected = expected > 0 ? std::min<double>(expected, *run.options.frames) : *run.options.frames;
        progressExpect(expected);
    }
    std::string error;
    if (run.hashes != nullptr && frame % run.options.hashEvery == 0)
        std::fprintf(run.hashes, "%lld %04x %d %u %016llx\n", static_cast<long long>(frame), songKey, timelineIndex,
                     paletteState, static_cast<unsigned long long>(offlineFrameHash(pixels, pitch, palette)));
    if (!run.options.pngDir.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame%06lld.png", static_cast<long long>(frame));
        if (!writeIndexedPng(run.options.pngDir + name, pixels, pitch, palette, run.options.scale, error))
            fail(error);
    }
    if (!videoFrame(pixels, pitch, palette, error))
        fail(error);
    if (!run.options.sheetPath.empty()) {
        const int entry = timelineIndex;
        if (run.entryFirstFrame[entry] < 0) {
            run.entryFirstFrame[entry] = frame;
            char label[64];
            std::snprintf(label, sizeof label, "%d:%d  %s", kTimeline[entry].startKey >> 8,
                          kTimeline[entry].startKey & 0xFF, kTimeline[entry].name);
            run.sheet[entry].label = label;
        }
        if (frame - run.entryFirstFrame[entry] <= run.sheetDelay)
            convertFrame(pixels, pitch, palette, 1, run.sheet[entry].rgb);
    }
    if (run.options.untilKey && songKey >= *run.options.untilKey)
        requestStop();
    if (run.options.frames && run.options.fromKey && frame - run.firstShown + 1 >= *run.options.frames)
        requestStop();
    // The show ends when the song comes back to its start. A song that goes on elsewhere (a restart
    // position, a jump back to a later order, one order on its own) never does; it ends here
    // once it has played through as libopenmpt counts it. The slack keeps the show's own end first
    // for a song that does come back, whose return libopenmpt may place a little after its count.
    if (!quitRequested && run.passFrames > 0 && playerFramesRendered() >= run.passFrames + kPassSlackFrames) {
        run.passEnded = true;
        requestStop();
    }
    progressShow(frame, false);
}

void onAudio(const int16_t* samples, uint32_t frames)
{
    wavWrite(run.wav, samples, frames);
    videoAudio(samples, frames);
}

// Opens the outputs, runs the show, closes the outputs; the process's exit code.
int capture()
{
    const Options& o = run.options;
    std::string error;

    if (!o.pngDir.empty()) {
        std::error_code made;
        std::filesystem::create_directory(o.pngDir, made);  // an existing one is taken as it is
        if (made) {
            std::fprintf(stderr, "quell-capture: cannot make %s: %s\n", o.pngDir.c_str(), made.message().c_str());
            return 1;
        }
    }
    if (!o.hashesPath.empty() && (run.hashes = std::fopen(o.hashesPath.c_str(), "w")) == nullptr) {
        std::fprintf(stderr, "quell-capture: cannot write %s: %s\n", o.hashesPath.c_str(), std::strerror(errno));
        return 1;
    }
    if ((!o.wavPath.empty() && !wavOpen(run.wav, o.wavPath, error)) ||
        (!o.videoPath.empty() && !videoStart(o.videoPath, o.scale, o.fps, error))) {
        std::fprintf(stderr, "quell-capture: %s\n", error.c_str());
        return 1;
    }
    run.sheet.resize(kTimelineLength);
    run.entryFirstFrame.assign(kTimelineLength, -1);
    run.sheetDelay = o.fps / 3;

    OfflineSettings settings;
    settings.moduleFile = o.module.c_str();
    settings.framesPerSecond = o.fps;
    // From a start part-way the count of frames begins there; onFlip keeps it.
    settings.stopAfterFrames = o.frames && !o.fromKey ? *o.frames : -1;
    settings.stopKind = OfflineStopKind::keyPress;
    settings.onFlip = onFlip;
    // Without --wav or --video nobody hears the song, and the offline backend renders it cheaply.
    if (!o.wavPath.empty() || !o.videoPath.empty())
        settings.onAudio = onAudio;
    offlineReset(settings);

    showStartKey = o.fromKey ? *o.fromKey : 0;
    progressStart(o.quiet);
    const int showExit = demoMain();
    const double wall = progressSeconds();
    showBoxes();
    if (run.framesDone > 0)
        progressShow(run.framesDone - 1, true);

    bool ok = true;
    if (run.hashes != nullptr && std::fclose(run.hashes) != 0)
        ok = false, error = "cannot finish " + o.hashesPath;
    run.hashes = nullptr;
    if (!wavClose(run.wav, error))
        ok = false;
    const bool keepVideo = ok && run.failure.empty() && !run.neverEnds && showExit == 0 && interruptSignal() == 0;
    if (!videoFinish(keepVideo, error) && keepVideo)
        ok = false;
    if (ok && !o.sheetPath.empty() && !run.neverEnds && interruptSignal() == 0 &&
        !writeSheet(o.sheetPath, run.sheet, error))
        ok = false;

    if (interruptSignal() != 0) {
        std::fprintf(stderr, "quell-capture: stopped by %s after %lld frames\n", interruptName(),
                     static_cast<long long>(run.framesDone));
        return 1;
    }
    if (run.passEnded)
        std::fprintf(stderr, "quell-capture: the song ended without returning to its start; stopping after one pass\n");
    if (startMissed) {
        std::fprintf(stderr, "quell-capture: --from %d:%d: the song %s\n", showStartKey >> 8, showStartKey & 0xFF,
                     playHandle == 0 ? "did not play" : "does not reach that position");
        return 2;
    }
    if (run.neverEnds) {
        std::fprintf(stderr, "quell-capture: the song did not play, so the show would never end; "
                             "give --frames N or --until POS:ROW\n");
        return 2;
    }
    if (!run.failure.empty()) {
        std::fprintf(stderr, "quell-capture: %s\n", run.failure.c_str());
        return 1;
    }
    if (!ok) {
        std::fprintf(stderr, "quell-capture: %s\n", error.c_str());
        return 1;
    }
    if (showExit != 0) {
        std::fprintf(stderr, "quell-capture: the show ended with exit code %d\n", showExit);
        return 1;
    }
    const int64_t written = run.firstShown < 0 ? 0 : run.framesDone - run.firstShown;
    const double shown = static_cast<double>(run.framesDone) / o.fps;
    std::fprintf(stderr, "quell-capture: %lld frames, %.2f s of show in %.2f s wall time, real-time factor %.1f\n",
                 static_cast<long long>(written), shown, wall, wall > 0 ? shown / wall : 0.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    run.options = parseOptions(argc, argv);
    interruptInstall();
    int code = 1;
    std::string error;
    try {
        code = capture();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quell-capture: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "quell-capture: stopped by an unknown failure\n");
    }
    // Whatever the way out, no temporary file of the video stays.
    videoFinish(false, error);
    return code;
}
